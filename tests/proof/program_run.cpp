/*
 * Runs the built program as a child process and collects its stdout and stderr through pipes.
 * ImportRun fills in the import arguments, and RunProgram forks. In the child, ExecChild redirects
 * output, applies the environment and the file size limit, then execs. The parent polls both pipes
 * until they close and recounts stderr progress lines each turn to call onProgress and to arm and
 * send the optional kill. It then reaps the child and records how it ended.
 */
#include "tests/proof/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/sample_history.h"

const char* LedgerlineProgram() { return LEDGERLINE_PROGRAM; }

ProgramRun ImportRun(const std::string& userDir) {
  ProgramRun run;
  run.args = {"import", "--user-dir", userDir, "--user", kSampleUserId};
  return run;
}

namespace {

[[noreturn]] void ExecChild(const ProgramRun& run, int outFd, int errFd) {
  dup2(outFd, STDOUT_FILENO);
  dup2(errFd, STDERR_FILENO);
  // putenv keeps the pointer rather than a copy; the strings of run stay alive until execv copies
  // the environment.
  for (const std::string& setting : run.environment) putenv(const_cast<char*>(setting.c_str()));
  if (run.fileSizeLimit > 0) {
    // A write past the limit then fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both set, so the child cannot raise its own limit again.
    const rlimit limit{static_cast<rlim_t>(run.fileSizeLimit), static_cast<rlim_t>(run.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(LedgerlineProgram()));
  for (const std::string& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached only when execv fails; _exit skips the atexit handlers and stdio buffers copied from
  // the parent.
  _exit(127);
}

// Reads what is there on fd into text; false at its end.
bool Drain(int fd, std::string& text) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  // End of file and a read error both end the stream.
  if (got <= 0) return false;
  text.append(buffer, static_cast<std::size_t>(got));
  return true;
}

int CountProgressLines(const std::string& errors) {
  int lines = 0;
  std::size_t start = 0;
  while (start < errors.size()) {
    const std::size_t end = errors.find('\n', start);
    if (end == std::string::npos) break;
    // Only complete lines are counted: for example, a line holding "3/42 " counts unless it starts
    // with "[", and a last line without its newline waits until the newline arrives.
    if (errors.compare(start, 1, "[") != 0 && errors.find("/42 ", start) < end) ++lines;
    start = end + 1;
  }
  return lines;
}

}  // namespace

ProgramResult RunProgram(const ProgramRun& run) {
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    ExecChild(run, outPipe[1], errPipe[1]);
  }
  close(outPipe[1]);
  close(errPipe[1]);

  ProgramResult result;
  bool outOpen = true;
  bool errOpen = true;
  bool killSent = false;
  std::chrono::steady_clock::time_point killAt{};
  bool killArmed = false;
  int progressSeen = 0;
  while (outOpen || errOpen) {
    const int progress = CountProgressLines(result.errors);
    if (progress > progressSeen) {
      progressSeen = progress;
      if (run.onProgress) run.onProgress(progress);
    }
    // The kill is armed once, when enough tables are done and, for whileWriting, the watched file
    // exists; it fires extraMs later.
    if (run.kill != nullptr && !killSent && !killArmed && progress >= run.kill->afterTables &&
        (!run.kill->whileWriting || access(run.watchedFile.c_str(), F_OK) == 0)) {
      killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.kill->extraMs);
      killArmed = true;
    }
    if (killArmed && !killSent && std::chrono::steady_clock::now() >= killAt) {
      kill(child, run.kill->signalNumber);
      killSent = true;
    }
    const short outEvents = outOpen ? POLLIN : 0;
    const short errEvents = errOpen ? POLLIN : 0;
    pollfd fds[2] = {{outPipe[0], outEvents, 0}, {errPipe[0], errEvents, 0}};
    // Short waits while a kill is due or a file is watched for.
    const bool watching = run.kill != nullptr && !killSent;
    // A failed poll, such as one interrupted by a signal, simply starts the next turn.
    if (poll(fds, 2, watching ? 1 : 50) < 0) continue;
    // POLLHUP also leads to a read, so a closed pipe reads 0 and is marked closed.
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP)) != 0) outOpen = Drain(outPipe[0], result.output);
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP)) != 0) errOpen = Drain(errPipe[0], result.errors);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  // The child is reaped only after both pipes have closed.
  waitpid(child, &status, 0);
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // run.kill is set whenever killSent is true, and killed holds only if the child ended by the
  // very signal that was sent.
  result.killed = killSent && result.signal == run.kill->signalNumber;
  result.progressLines = CountProgressLines(result.errors);
  return result;
}
