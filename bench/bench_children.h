// The measured steps, each run in a child process of its own (see
// child_process.h). Each prints its report as "key=value" words.
#pragma once

#include <string>

#include "bench/schema_variant.h"

// Makes dir/import and dir/limit, each a user directory with the same
// generated old history of about `rows` rows and an empty new database, both
// files of the given kind. Reports rows (the old rows in all) and messages
// (chat, group, room).
int GenerateStep(const std::string& dir, long long rows, const FileKind& kind);
// Imports dir through the engine. Reports seconds, peak_kb and failed (tables
// whose ledger state is not "copied").
int ImportStep(const std::string& userDir);
// Copies dir with SQLite's own statements. Reports seconds, peak_kb, failed.
int LimitStep(const std::string& userDir);
// Reads the ledger of dir after a run of the program. Reports failed.
int LedgerStep(const std::string& userDir);

// The signed-in user of the sample history.
extern const char* const kBenchUserId;
