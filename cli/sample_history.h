// A made-up chat history for demonstrations, tests and benchmarks. Every
// table of an old history database is filled generically from its schema
// (PRAGMA table_info): each column gets values that fit its name and
// declared type, so the generator keeps up as the schema grows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "schema/schema_text.h"

// The signed-in user of the sample: most conversations are theirs.
constexpr const char* kSampleUserId = "u1000";

struct SampleHistory {
  std::vector<std::pair<std::string, long long>> rowsPerTable;  // in name order
  long long totalRows = 0;
};

// Fills the keyed file at path (keyed with the import passphrase) with about
// `rows` rows in all: chat, group and room messages most, every table at
// least one row. Creates the bundled old schema first, its texts in the given
// encoding, when the file holds no tables. One transaction per table. The
// same seed gives the same history.
SampleHistory GenerateSampleHistory(const std::string& path, long long rows, unsigned seed,
                                    HistoryEncoding encoding = HistoryEncoding::kUtf16);
