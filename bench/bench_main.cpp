// ll_bench: how fast the import copies a history and how much memory it
// takes, against the same copy done by SQLite's own INSERT..SELECT.
//
//   ll_bench [--sizes 10000,100000,1000000] [--repeat R] [--dir DIR] [--keep]
//            [--encoding utf16|utf8] [--plain-ids]
//
// --encoding makes both files UTF-16 (as the bundled schemas do) or UTF-8;
// --plain-ids gives the new tables an untyped id column without an index.
// For each size it generates a sample history (chat, group and room messages
// most), then imports it and copies it the limit's way, each step in a fresh
// child process on a fresh copy of the files, R times (the fastest of each
// counts: other work on the machine only ever slows a run down), and prints
// one table: rows per second, peak resident memory of each step, and the
// ratio of the two times.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Runs one step on a fresh copy of the generated files; the fastest of
// repeat runs (with its own peak memory and failures).
StepResult BestOf(const std::string& step, const std::string& dir, int repeat) {
  namespace fs = std::filesystem;
  StepResult best;
  for (int run = 0; run < repeat; ++run) {
    const std::string userDir = dir + "/" + step + "-run";
    fs::remove_all(userDir);
    fs::copy(dir + "/" + step, userDir);
    const ChildReport report = RunChild({"--step", step, userDir});
    StepResult result{std::stod(report.at("seconds")), std::stol(report.at("peak_kb")),
                      std::stoll(report.at("failed"))};
    if (run == 0 || result.seconds < best.seconds) best = result;
    fs::remove_all(userDir);
  }
  return best;
}

Measurement Measure(const std::string& dir, long long size, int repeat, const FileKind& kind) {
  Measurement m;
  const ChildReport generated = RunChild({"--step", "generate", dir, std::to_string(size),
                                          kind.utf8 ? "utf8" : "utf16", kind.plainIds ? "plain" : "keyed"});
  m.rows = std::stoll(generated.at("rows"));
  m.messages = std::stoll(generated.at("messages"));
  const StepResult imported = BestOf("import", dir, repeat);
  m.importSeconds = imported.seconds;
  m.importPeakKb = imported.peakKb;
  m.importFailed = imported.failed;
  const StepResult limit = BestOf("limit", dir, repeat);
  m.limitSeconds = limit.seconds;
  m.limitPeakKb = limit.peakKb;
  m.limitFailed = limit.failed;
  return m;
}

void PrintTable(const std::vector<Measurement>& results, const FileKind& kind) {
  std::printf("files: %s\n\n", FileKindName(kind).c_str());
  std::printf("| rows | import s | import rows/s | import peak MiB | limit s | limit rows/s | limit peak MiB "
              "| import / limit |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Measurement& m : results) {
    const double rows = static_cast<double>(m.rows);
    std::printf("| %lld | %.2f | %.0f | %.1f | %.2f | %.0f | %.1f | %.2f |\n", m.rows, m.importSeconds,
                rows / m.importSeconds, static_cast<double>(m.importPeakKb) / 1024.0, m.limitSeconds,
                rows / m.limitSeconds, static_cast<double>(m.limitPeakKb) / 1024.0,
                m.importSeconds / m.limitSeconds);
  }
  if (results.size() >= 2) {
    const Measurement& first = results.front();
    const Measurement& last = results.back();
    std::printf("\nimport peak memory at %lld rows / at %lld rows: %.2f\n", last.rows, first.rows,
                static_cast<double>(last.importPeakKb) / static_cast<double>(first.importPeakKb));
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
    } else {
      std::cerr << "usage: ll_bench [--sizes N,N,...] [--repeat R] [--dir DIR] [--keep] "
                   "[--encoding utf16|utf8] [--plain-ids]\n";
      return 2;
    }
  }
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

  std::vector<Measurement> results;
  bool allCopied = true;
  try {
    for (const long long size : options.sizes) {
      const std::string dir = options.dir + "/rows-" + std::to_string(size);
      fs::remove_all(dir);
      fs::create_directories(dir);
      results.push_back(Measure(dir, size, options.repeat, options.kind));
      if (results.back().importFailed != 0 || results.back().limitFailed != 0) allCopied = false;
      if (!options.keep) fs::remove_all(dir);
    }
  } catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
  }
  if (madeDir && !options.keep) fs::remove_all(options.dir);

  PrintTable(results, options.kind);
  if (!allCopied) {
    std::cerr << "some tables were not copied (see the failed counts)\n";
    return 1;
  }
  return 0;
}
