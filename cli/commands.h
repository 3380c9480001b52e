// The program's commands. Each returns the exit status.
#pragma once

#include <string>

#include "cli/command_line.h"

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;  // something went wrong on the way
constexpr int kExitUsage = 2;   // bad usage, or no message.db to import

// One call of the module for the user directory: creates message.2.db from
// the bundled new schema when missing, then prints the summary.
int ImportCommand(const OptionValues& options);
// The ledger of message.db.
int StatusCommand(const OptionValues& options);
// A sample user directory, generated and then imported.
int DemoCommand(const OptionValues& options);

// Creates message.2.db (keyed) from the bundled new schema; false with the reason in error.
bool CreateTargetDatabase(const std::string& path, std::string& error);
