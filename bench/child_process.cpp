#include "bench/child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

ChildReport ParseReport(const std::string& text) {
  ChildReport report;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) report[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return report;
}

// Starts program with args, its standard output (and, with
// withErrors, its standard error) into a pipe; reads the pipe to its end and
// waits for the process.
ProcessRun Run(const std::string& program, const std::vector<std::string>& args, bool withErrors) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe");
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot start a child process");
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    if (withErrors) dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  ProcessRun run;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
    run.output.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

ChildReport RunChild(const std::vector<std::string>& args, ProcessRun* outside) {
  const ProcessRun run = Run("/proc/self/exe", args, false);
  if (run.exitCode != 0)
    throw std::runtime_error("the child step '" + (args.size() > 1 ? args[1] : std::string()) + "' failed");
  if (outside != nullptr) *outside = run;
  return ParseReport(run.output);
}

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args) {
  return Run(program, args, true);
}

long PeakResidentKb() {
  // VmHWM belongs to the address space of the running program only, unlike
  // ru_maxrss, which also counts the image the process was forked with.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
