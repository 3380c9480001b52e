// Placeholder handlers: not carried over yet, so each reports a failure.
#include "import/handlers.h"

int ImportLastMsg() { return -1; }
int ImportLastSession() { return -1; }
