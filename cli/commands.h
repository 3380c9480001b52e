// The program's commands. Each returns the exit status.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/keyed_database.h"
#include "schema/schema_text.h"

constexpr int kExitDone = 0;        // the call completed (also when nothing was left)
constexpr int kExitFailed = 1;      // module not loadable, message.2.db not creatable (or a directory), not a
                                    // database / wrong passphrase, the progress dialog not shown
constexpr int kExitUsage = 2;       // bad usage, missing directory or message.db (or a directory in its place),
                                    // a message.db without history, refused --user or setting
constexpr int kExitIncomplete = 3;  // a table failed or is not done, or the ledger cannot be written
constexpr int kExitBusy = 4;        // another import of the directory runs, or a file stays locked

// One call of the module for the user directory: creates message.2.db from
// the bundled new schema when missing, then prints the summary.
int ImportCommand(const OptionValues& options);
// The ledger of message.db.
int StatusCommand(const OptionValues& options);
// Checks what an import left in the user directory: exit 0 when every table
// is consistent, 3 when not. Only reads.
int VerifyCommand(const OptionValues& options);
// A sample user directory, generated and then imported.
int DemoCommand(const OptionValues& options);

// Creates message.2.db (keyed) from the bundled new schema when no file of
// that name exists, and gives the schema to one that holds no table at all
// (empty, or left by a run stopped before its schema was committed). false
// with the reason in error when the file cannot be made (a file this call made
// is removed again); a file that was there and cannot be opened or written
// throws DatabaseError and stays as it was. created tells whether this call
// made the file, schemaGiven whether the schema (its texts in the given
// encoding) was written. When opened is given, it receives the connection
// that did so, still open. A file that was there is opened by openExisting
// when given (a keyed connection, or DatabaseError).
bool CreateTargetDatabase(const std::string& path, bool& created, bool& schemaGiven, std::string& error,
                          HistoryEncoding encoding = HistoryEncoding::kUtf16,
                          std::unique_ptr<KeyedDatabase>* opened = nullptr,
                          const std::function<std::unique_ptr<KeyedDatabase>()>& openExisting = nullptr);
