/*
 * Keeps the row counts of the run and of the current table in atomics, so that other threads can
 * read a snapshot through CurrentRowProgress while the worker publishes them. StartRunProgress
 * resets everything. The worker then plans per-table estimates and takes one as each table starts.
 * It publishes done counts as rows are copied, and FinishTableProgress adds the table's estimate
 * to finishedRows. The snapshot derives run progress and an estimated time left from rows done
 * over seconds elapsed.
 */
#include "import/run_progress.h"

#include <atomic>
#include <chrono>
#include <map>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "import/old_table_rows.h"
#include "platform/DurationText.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::int64_t> tableDone{0};
std::atomic<std::int64_t> tableRows{0};
std::atomic<std::int64_t> finishedRows{0};  // rows of the tables already over
std::atomic<std::int64_t> runRows{0};
std::atomic<std::int64_t> runStart{0};  // Clock ticks

// Used by the worker alone.
std::map<std::u16string, std::int64_t> plannedRows;

std::int64_t Now() { return Clock::now().time_since_epoch().count(); }

}  // namespace

void StartRunProgress(std::int64_t rows) {
  tableDone = 0;
  tableRows = 0;
  finishedRows = 0;
  runRows = rows < 0 ? 0 : rows;
  runStart = Now();
  plannedRows.clear();
}

void PlanTableRows(const std::u16string& table, std::int64_t rows) { plannedRows[table] = rows < 0 ? 0 : rows; }

// Returns -1 when nothing was planned for the table. A found plan is erased, so a second take also
// gives -1.
std::int64_t TakePlannedTableRows(const std::u16string& table) {
  const auto found = plannedRows.find(table);
  if (found == plannedRows.end()) return -1;
  const std::int64_t rows = found->second;
  plannedRows.erase(found);
  return rows;
}

void StartTableProgress(std::int64_t rows) {
  tableDone = 0;
  tableRows = rows < 0 ? 0 : rows;
}

void PublishTableProgress(std::int64_t done) { tableDone.store(done, std::memory_order_relaxed); }

void FinishTableProgress() {
  // A table counts with its estimate, whatever it really held.
  finishedRows = SaturatingAdd(finishedRows.load(), tableRows.exchange(0));
  tableDone = 0;
}

RowProgress CurrentRowProgress() {
  RowProgress progress;
  progress.tableRows = tableRows.load(std::memory_order_relaxed);
  progress.tableDone = tableDone.load(std::memory_order_relaxed);
  // When the estimate is below the rows really copied, done is capped at the estimate: 120 done of
  // 100 shows as 100/100.
  if (progress.tableDone > progress.tableRows) progress.tableDone = progress.tableRows;
  progress.runRows = runRows.load(std::memory_order_relaxed);
  progress.runDone = SaturatingAdd(finishedRows.load(std::memory_order_relaxed), progress.tableDone);
  const std::int64_t start = runStart.load(std::memory_order_relaxed);
  // A runStart of 0 means no run has started, so elapsed time is 0 and EstimatedSecondsLeft then
  // answers -1.
  progress.runSeconds = start == 0 ? 0 : std::chrono::duration<double>(Clock::duration(Now() - start)).count();
  return progress;
}

double EstimatedSecondsLeft(const RowProgress& progress) {
  if (progress.runDone <= 0 || progress.runSeconds <= 0) return -1;
  const std::int64_t left = progress.runRows > progress.runDone ? progress.runRows - progress.runDone : 0;
  // Time per row so far times rows left: 30 s for 1000 of 4000 rows gives 30 * 3000 / 1000 = 90 s.
  return progress.runSeconds * static_cast<double>(left) / static_cast<double>(progress.runDone);
}

std::u16string RowProgressText(const RowProgress& progress) {
  if (progress.tableRows <= 0) return std::u16string();
  std::string text = std::to_string(progress.tableDone) + "/" + std::to_string(progress.tableRows) + " rows";
  const double left = EstimatedSecondsLeft(progress);
  if (left >= 0) text += ", " + FormatElapsed(static_cast<long long>(left + 0.5)) + " left";
  return AsciiToUtf16(text);
}
