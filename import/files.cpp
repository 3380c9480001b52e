// Placeholder handlers: not carried over yet, so each reports a failure.
#include "import/handlers.h"

int ImportFtFile() { return -1; }
int ImportFtRec() { return -1; }
int ImportZfDocFile() { return -1; }
