// Placeholder handlers: not carried over yet, so each reports a failure.
#include "import/handlers.h"

int ImportGroupFile() { return -1; }
int ImportGroupInfo() { return -1; }
int ImportGroupRoom() { return -1; }
int ImportGroupUser() { return -1; }
int ImportMucRoom() { return -1; }
