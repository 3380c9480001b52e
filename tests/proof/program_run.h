// Runs the ledgerline program as a child process the way a user or a crash
// would meet it: with its own environment, optionally stopped by a signal at
// a chosen point of its progress, optionally unable to grow files past a size.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

// Where to stop the run: once the progress output shows afterTables tables
// done (0: counting from the start) and, when whileWriting is set, the
// watched file (a rollback journal: a write transaction is open) exists,
// wait extraMs more, then send signalNumber (SIGKILL unless told).
struct KillPoint {
  int afterTables;
  int extraMs;
  bool whileWriting = false;
  int signalNumber = SIGKILL;
};

struct ProgramRun {
  std::vector<std::string> args;
  std::vector<std::string> environment;  // "NAME=value" added to the test's own
  const KillPoint* kill = nullptr;       // null: let it finish
  std::string watchedFile;               // for kill points whileWriting
  long long fileSizeLimit = 0;           // bytes a file may reach; 0: no limit
  // Called with the count of progress lines each time it grows.
  std::function<void(int)> onProgress;
};

struct ProgramResult {
  bool exited = false;    // ended by itself (not by a signal)
  int exitCode = -1;
  int signal = 0;         // the signal that ended it
  bool killed = false;    // the test's signal ended it
  int progressLines = 0;  // "n/42 ..." lines it printed
  std::string output;     // standard output
  std::string errors;     // standard error
};

// The path of the built program.
const char* LedgerlineProgram();

ProgramResult RunProgram(const ProgramRun& run);

// "import --user-dir DIR --user u1000": the sample user, nothing else set.
ProgramRun ImportRun(const std::string& userDir);
