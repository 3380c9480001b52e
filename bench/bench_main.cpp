// ll_bench: how fast the import copies a history and how much memory it
// takes, against the same copy done by SQLite's own INSERT..SELECT.
//
//   ll_bench [--sizes 10000,100000,1000000] [--repeat R] [--dir DIR] [--keep]
//            [--encoding utf16|utf8] [--plain-ids] [--all-kinds]
//            [--end-to-end [--program PATH]]
//
// --encoding makes both files UTF-16 (as the bundled schemas do) or UTF-8;
// --plain-ids gives the new tables an untyped id column without an index;
// --all-kinds measures the four kinds in turn. For each size it generates a
// sample history (chat, group and room messages most), then imports it and
// copies it the limit's way, each step in a fresh child process on a fresh
// copy of the files, R times (the fastest of each counts: other work on the
// machine only ever slows a run down), and prints one table per kind: rows
// per second, peak resident memory of each step, and the ratio of the times.
//
// By default each step times itself inside its process: the import is
// RunImport through the session. --end-to-end times, from outside, what a
// user waits for: the program (`ledgerline import`, PATH, by default the one
// built beside the benchmark) from its start to its exit, against the limit's
// copy from its process's start to its exit.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_children.h"
#include "bench/child_process.h"

namespace {

struct Options {
  std::vector<long long> sizes{10000, 100000, 1000000};
  int repeat = 1;
  std::string dir;
  bool keep = false;
  FileKind kind;
  bool allKinds = false;
  bool endToEnd = false;
  std::string program = LL_BENCH_PROGRAM;
};

std::vector<long long> ParseSizes(const std::string& text) {
  std::vector<long long> sizes;
  std::istringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) sizes.push_back(std::stoll(part));
  return sizes;
}

struct Measurement {
  long long rows = 0;
  long long messages = 0;
  double importSeconds = 0;
  long importPeakKb = 0;
  long long importFailed = 0;
  double limitSeconds = 0;
  long limitPeakKb = 0;
  long long limitFailed = 0;
};

struct StepResult {
  double seconds = 0;
  long peakKb = 0;
  long long failed = 0;
};

// One measured run of a step on the user directory given.
using Step = std::function<StepResult(const std::string& userDir)>;

// The step as a child that times itself inside its process.
Step TimedInside(const std::string& step) {
  return [step](const std::string& userDir) {
    const ChildReport report = RunChild({"--step", step, userDir});
    return StepResult{std::stod(report.at("seconds")), std::stol(report.at("peak_kb")),
                      std::stoll(report.at("failed"))};
  };
}

// The limit's copy as a child, timed from its start to its exit.
Step LimitTimedOutside() {
  return [](const std::string& userDir) {
    ProcessRun run;
    const ChildReport report = RunChild({"--step", "limit", userDir}, &run);
    return StepResult{run.seconds, run.peakKb, std::stoll(report.at("failed"))};
  };
}

// The program's import, timed from its start to its exit; its tables not
// copied are read from the ledger afterwards.
Step ProgramTimedOutside(const std::string& program) {
  return [program](const std::string& userDir) {
    const ProcessRun run = RunProcess(program, {"import", "--user-dir", userDir, "--user", kBenchUserId});
    if (run.exitCode != 0) std::cerr << program << " exited with " << run.exitCode << ":\n" << run.output;
    long long failed = std::stoll(RunChild({"--step", "ledger", userDir}).at("failed"));
    if (run.exitCode != 0 && failed == 0) failed = 1;
    return StepResult{run.seconds, run.peakKb, failed};
  };
}

// Runs one step on a fresh copy of the generated files (dir/source); the
// fastest of repeat runs (with its own peak memory and failures).
StepResult BestOf(const Step& step, const std::string& source, const std::string& dir, int repeat) {
  namespace fs = std::filesystem;
  StepResult best;
  for (int run = 0; run < repeat; ++run) {
    const std::string userDir = dir + "/" + source + "-run";
    fs::remove_all(userDir);
    fs::copy(dir + "/" + source, userDir);
    const StepResult result = step(userDir);
    if (run == 0 || result.seconds < best.seconds) best = result;
    fs::remove_all(userDir);
  }
  return best;
}

Measurement Measure(const std::string& dir, long long size, const Options& options, const FileKind& kind) {
  Measurement m;
  const ChildReport generated = RunChild({"--step", "generate", dir, std::to_string(size),
                                          kind.utf8 ? "utf8" : "utf16", kind.plainIds ? "plain" : "keyed"});
  m.rows = std::stoll(generated.at("rows"));
  m.messages = std::stoll(generated.at("messages"));
  const StepResult imported = BestOf(options.endToEnd ? ProgramTimedOutside(options.program) : TimedInside("import"),
                                     "import", dir, options.repeat);
  m.importSeconds = imported.seconds;
  m.importPeakKb = imported.peakKb;
  m.importFailed = imported.failed;
  const StepResult limit =
      BestOf(options.endToEnd ? LimitTimedOutside() : TimedInside("limit"), "limit", dir, options.repeat);
  m.limitSeconds = limit.seconds;
  m.limitPeakKb = limit.peakKb;
  m.limitFailed = limit.failed;
  return m;
}

void PrintTable(const std::vector<Measurement>& results, const FileKind& kind, bool endToEnd) {
  // The first step against the second: the import and the limit each timed
  // inside its process, or the program and SQLite's copy timed from outside.
  const char* first = endToEnd ? "program" : "import";
  const char* second = endToEnd ? "copy" : "limit";
  std::printf("files: %s%s\n\n", FileKindName(kind).c_str(),
              endToEnd ? "; end to end: the program and SQLite's copy, each a fresh process timed from its "
                         "start to its exit (peak memory: ru_maxrss)"
                       : "");
  std::printf("| rows | messages | %s s | %s rows/s | %s peak MiB | %s s | %s rows/s | %s peak MiB | %s / %s |\n",
              first, first, first, second, second, second, first, second);
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Measurement& m : results) {
    const double rows = static_cast<double>(m.rows);
    std::printf("| %lld | %lld | %.2f | %.0f | %.1f | %.2f | %.0f | %.1f | %.2f |\n", m.rows, m.messages,
                m.importSeconds, rows / m.importSeconds, static_cast<double>(m.importPeakKb) / 1024.0,
                m.limitSeconds, rows / m.limitSeconds, static_cast<double>(m.limitPeakKb) / 1024.0,
                m.importSeconds / m.limitSeconds);
  }
  if (results.size() >= 2) {
    const Measurement& smallest = results.front();
    const Measurement& largest = results.back();
    std::printf("\n%s peak memory at %lld rows / at %lld rows: %.2f\n", first, largest.rows, smallest.rows,
                static_cast<double>(largest.importPeakKb) / static_cast<double>(smallest.importPeakKb));
  }
}

int RunStep(int argc, char** argv) {
  const std::string step = argc > 2 ? argv[2] : "";
  try {
    if (step == "generate" && argc == 7) {
      const FileKind kind{std::string(argv[5]) == "utf8", std::string(argv[6]) == "plain"};
      return GenerateStep(argv[3], std::stoll(argv[4]), kind);
    }
    if (step == "import" && argc == 4) return ImportStep(argv[3]);
    if (step == "limit" && argc == 4) return LimitStep(argv[3]);
    if (step == "ledger" && argc == 4) return LedgerStep(argv[3]);
  } catch (const std::exception& error) {
    std::cerr << "step " << step << ": " << error.what() << "\n";
    return 1;
  }
  std::cerr << "unknown step\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--step") return RunStep(argc, argv);

  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc) {
      options.sizes = ParseSizes(argv[++i]);
    } else if (arg == "--repeat" && i + 1 < argc) {
      options.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--dir" && i + 1 < argc) {
      options.dir = argv[++i];
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--encoding" && i + 1 < argc && (std::string(argv[i + 1]) == "utf8" ||
                                                       std::string(argv[i + 1]) == "utf16")) {
      options.kind.utf8 = std::string(argv[++i]) == "utf8";
    } else if (arg == "--plain-ids") {
      options.kind.plainIds = true;
    } else if (arg == "--all-kinds") {
      options.allKinds = true;
    } else if (arg == "--end-to-end") {
      options.endToEnd = true;
    } else if (arg == "--program" && i + 1 < argc) {
      options.program = argv[++i];
    } else {
      std::cerr << "usage: ll_bench [--sizes N,N,...] [--repeat R] [--dir DIR] [--keep] "
                   "[--encoding utf16|utf8] [--plain-ids] [--all-kinds] [--end-to-end [--program PATH]]\n";
      return 2;
    }
  }
  const std::vector<FileKind> kinds =
      options.allKinds ? std::vector<FileKind>{{false, false}, {false, true}, {true, false}, {true, true}}
                       : std::vector<FileKind>{options.kind};
  namespace fs = std::filesystem;
  bool madeDir = false;
  if (options.dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "ledgerline-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "cannot make a work directory\n";
      return 1;
    }
    options.dir = pattern;
    madeDir = true;
  }

  std::vector<std::vector<Measurement>> results(kinds.size());
  bool allCopied = true;
  try {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      for (const long long size : options.sizes) {
        const std::string dir = options.dir + "/rows-" + std::to_string(size);
        fs::remove_all(dir);
        fs::create_directories(dir);
        results[k].push_back(Measure(dir, size, options, kinds[k]));
        if (results[k].back().importFailed != 0 || results[k].back().limitFailed != 0) allCopied = false;
        if (!options.keep) fs::remove_all(dir);
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
  }
  if (madeDir && !options.keep) fs::remove_all(options.dir);

  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (k > 0) std::printf("\n");
    PrintTable(results[k], kinds[k], options.endToEnd);
  }
  if (!allCopied) {
    std::cerr << "some tables were not copied (see the failed counts)\n";
    return 1;
  }
  return 0;
}
