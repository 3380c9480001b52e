// Row progress of a run, written by the worker and read by the dialog on a
// timer: the rows done of the table being copied (published every few
// thousand rows, never per row) and of the whole run, and an estimate of the
// time left. The old tables' row counts come from CountOldTableRows; sums
// are held at the largest 64-bit value rather than overflow.
#pragma once

#include <cstdint>
#include <string>

struct RowProgress {
  std::int64_t tableDone = 0;
  std::int64_t tableRows = 0;  // 0: no table is being copied
  std::int64_t runDone = 0;    // rows of finished tables and of the current one
  std::int64_t runRows = 0;
  double runSeconds = 0;       // since the run began
};

// Worker: a run begins with `runRows` rows to copy in all; the rows planned
// for each table are forgotten.
void StartRunProgress(std::int64_t runRows);
// Worker: the run counted `rows` rows in the old table, so that its copy
// need not count them again.
void PlanTableRows(const std::u16string& table, std::int64_t rows);
// Worker: the rows planned for the old table (once; -1 when none were).
std::int64_t TakePlannedTableRows(const std::u16string& table);
// Worker: a table of about `tableRows` rows begins.
void StartTableProgress(std::int64_t tableRows);
// Worker: `done` rows of the current table are copied.
void PublishTableProgress(std::int64_t done);
// Worker: the current table is over (copied or rolled back).
void FinishTableProgress();

// Any thread: the numbers as last published.
RowProgress CurrentRowProgress();

// Seconds left for the run at the pace so far; negative when not known yet.
double EstimatedSecondsLeft(const RowProgress& progress);
// "12000/70000 rows, 0:42 left" while a table is copied; empty otherwise.
std::u16string RowProgressText(const RowProgress& progress);

// How many rows of the current table pass between two publications.
constexpr std::int64_t kRowsPerProgressStep = 4096;
