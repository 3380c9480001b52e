// Placeholder handlers: not carried over yet, so each reports a failure.
#include "import/handlers.h"

int ImportAuditingEvent() { return -1; }
int ImportClientEvent() { return -1; }
int ImportFilecabEvent() { return -1; }
int ImportJobEvent() { return -1; }
int ImportMainlineEvent() { return -1; }
int ImportMemoEvent() { return -1; }
int ImportMyplanEvent() { return -1; }
int ImportPortalEvent() { return -1; }
int ImportTaskEvent() { return -1; }
int ImportTelexEvent() { return -1; }
int ImportWeiboEvent() { return -1; }
int ImportWorklogEvent() { return -1; }
int ImportZfDocEvent() { return -1; }
