// Runs this program again as a child process for one measured step, so that
// each step's peak memory is its own, and reads back what the child reports.
#pragma once

#include <map>
#include <string>
#include <vector>

// What a child printed as "key=value" words on its standard output.
using ChildReport = std::map<std::string, std::string>;

// Runs /proc/self/exe with args; throws std::runtime_error when it cannot be
// started or does not exit with 0 (its standard error passes through).
ChildReport RunChild(const std::vector<std::string>& args);

// The process's peak resident memory since its program started (VmHWM), in KiB.
long PeakResidentKb();
