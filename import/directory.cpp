// Placeholder handlers: not carried over yet, so each reports a failure.
#include "import/handlers.h"

int ImportCompanyInfo() { return -1; }
int ImportCorpConfig() { return -1; }
int ImportDeptInfo() { return -1; }
int ImportKeyValue() { return -1; }
int ImportOrgConfig() { return -1; }
int ImportTitleInfo() { return -1; }
int ImportUserDeptTitle() { return -1; }
int ImportUserInfo() { return -1; }
int ImportWindowLayout() { return -1; }
