// The program's reports as JSON documents (--json): the same facts as the
// text, for scripts. Every document carries "format" (its layout's version)
// and "command".
#pragma once

#include <string>

#include "cli/import_report.h"
#include "cli/verification.h"

constexpr int kJsonReportFormat = 1;

// What the call did (the facts the summary prints), its outcome and the
// tables it did not copy; exitCode is the program's status.
std::string ImportJson(const ImportFacts& facts, const std::vector<std::string>& notDone, int exitCode);
std::string StatusJson(const LedgerReading& ledger, const Refusals& refusals);
std::string VerificationJson(const Verification& verification);
