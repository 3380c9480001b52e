// Runs this program again as a child process for one measured step, so that
// each step's peak memory is its own, and reads back what the child reports;
// and runs another program, timed from outside as a user waits for it.
#pragma once

#include <map>
#include <string>
#include <vector>

// What a child printed as "key=value" words on its standard output.
using ChildReport = std::map<std::string, std::string>;

struct ProcessRun;

// Runs /proc/self/exe with args; throws std::runtime_error when it cannot be
// started or does not exit with 0 (its standard error passes through). With
// outside, also gives how the run looked from outside.
ChildReport RunChild(const std::vector<std::string>& args, ProcessRun* outside = nullptr);

// A finished process seen from outside: wall-clock seconds from its start to
// its exit, its peak resident memory (ru_maxrss, KiB: it includes what the
// benchmark's own image had resident when it started the process), its exit
// code (-1 when a signal ended it) and what it printed (standard output, and
// standard error where it was taken too).
struct ProcessRun {
  double seconds = 0;
  long peakKb = 0;
  int exitCode = -1;
  std::string output;
};

// Runs program with args; throws std::runtime_error when it cannot be started.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args);

// The process's peak resident memory since its program started (VmHWM), in KiB.
long PeakResidentKb();
