// Placeholder handlers: not carried over yet, so each reports a failure.
#include "import/handlers.h"

int ImportChatMsg() { return -1; }
int ImportGroupMsg() { return -1; }
int ImportMucMsg() { return -1; }
int ImportExtMsg() { return -1; }
int ImportExtMsgNc() { return -1; }
int ImportSmsMsg() { return -1; }
int ImportSystemMsg() { return -1; }
