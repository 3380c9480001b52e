/*
 * Defines the test hook pointer, null until a test assigns one.
 */
#include "import/fault_point.h"

ImportFaultHook ImportFaultHookForTests = nullptr;
