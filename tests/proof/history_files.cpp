/*
 * Turns keyed history files into comparable text for the proofs, one list of printed lines per
 * table. HistoryReader keeps one KeyedDatabase open and serves every query. ReadAllTables lists
 * the tables from sqlite_master and reads each in rowid order, blunting millisecond times into
 * MaskedLine lines. ReadHistoryContent and ReadOldHistory reshape that reading, and
 * FirstDifference names the first place two readings part. The remaining helpers copy, create or
 * dump the two files of a directory.
 */
#include "tests/proof/history_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "cli/keyed_database.h"
#include "cli/sample_history.h"
#include "import/session.h"
#include "schema/schema_text.h"
#include "tests/support/test_db.h"

namespace {

// "YYYY-MM-DD HH:MM:SS.mmm"
bool IsTimeWithMilliseconds(const std::string& value) {
  // 'd' positions need a digit and every other position must match exactly; sizeof minus 1 drops
  // the terminating NUL, so only values of exactly 23 characters can pass.
  static const char kShape[] = "dddd-dd-dd dd:dd:dd.ddd";
  if (value.size() != sizeof kShape - 1) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool digit = value[i] >= '0' && value[i] <= '9';
    if (kShape[i] == 'd' ? !digit : value[i] != kShape[i]) return false;
  }
  return true;
}

std::string MaskedLine(const std::vector<std::string>& row) {
  std::string line;
  for (const std::string& value : row) {
    // A value of that shape loses its dot and three digits and keeps everything up to the seconds;
    // every other value is kept whole.
    line += IsTimeWithMilliseconds(value) ? value.substr(0, value.size() - 4) : value;
    // The separator follows every value, the last included, so the first separator in a line
    // always ends its first value.
    line += '\x1F';  // between values; no generated text holds it
  }
  return line;
}

}  // namespace

HistoryReader::HistoryReader(const std::string& path)
    : db_(std::make_unique<KeyedDatabase>(path, ImportPassphrase(), false)) {}

HistoryReader::~HistoryReader() = default;

std::vector<std::vector<std::string>> HistoryReader::rows(const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* statement = nullptr;
  // Stepping stops at the first result other than SQLITE_ROW, so a query that fails part way
  // returns the rows read before the failure.
  db_->check(sqlite3_prepare_v2(db_->handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK, sql.c_str());
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) row.push_back(Printable(statement, i));
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  return rows;
}

long long HistoryReader::number(const std::string& sql) {
  try {
    const auto found = rows(sql);
    // An empty result, a row without columns and a NULL first value all give -1, the same as a
    // failed query.
    return found.empty() || found[0].empty() || found[0][0] == "NULL" ? -1 : std::stoll(found[0][0]);
  } catch (const DatabaseError&) {
    return -1;
  }
}

TableRows ReadAllTables(const std::string& path) {
  TableRows tables;
  HistoryReader reader(path);
  for (const auto& name : reader.rows("select name from sqlite_master where type = 'table' order by name")) {
    std::vector<std::string>& lines = tables[name[0]];
    // Each table name is put in double quotes so that names needing quotes still form valid SQL.
    for (const auto& row : reader.rows("select * from \"" + name[0] + "\" order by rowid"))
      lines.push_back(MaskedLine(row));
    // The record's rows arrive in the order the tables committed, which a
    // retried table changes; what it holds is what counts.
    if (name[0] == "import_record") std::sort(lines.begin(), lines.end());
  }
  return tables;
}

TableRows ReadHistoryContent(const std::string& path) {
  TableRows tables = ReadAllTables(path);
  for (auto& [table, lines] : tables) {
    // Ids numbered after another table's largest id depend on which table
    // committed first: zf_doc_file follows zf_doc_event's ids, so a retried
    // zf_doc_event leaves zf_doc_file numbered from where it stood then.
    if (table == "msg_index" || table == "zf_doc_file")
      for (std::string& line : lines) line.erase(0, line.find('\x1F') + 1);
    // Sorting after the id is removed makes two readings equal whenever they hold the same rows,
    // in any commit order.
    std::sort(lines.begin(), lines.end());
  }
  return tables;
}

TableRows ReadOldHistory(const std::string& sourcePath) {
  TableRows tables = ReadAllTables(sourcePath);
  tables.erase("export_info");
  tables.erase("export_error");
  return tables;
}

std::map<std::string, int> ReadLedgerStates(const std::string& sourcePath) {
  std::map<std::string, int> states;
  try {
    HistoryReader reader(sourcePath);
    for (const auto& row : reader.rows("select table_name, state from export_info"))
      states[row[0]] = std::stoi(row[1]);
  } catch (const DatabaseError&) {
    // No ledger, or no readable file: no states.
  }
  return states;
}

long long CountRows(const std::string& path, const std::string& table) {
  try {
    KeyedDatabase db(path, ImportPassphrase(), false);
    const auto count = db.countRows(table);
    // An empty count is reported as -1, the same as a file that cannot be opened.
    return count ? *count : -1;
  } catch (const DatabaseError&) {
    return -1;
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  // An unreadable file inserts nothing, so the result is "".
  bytes << file.rdbuf();
  return bytes.str();
}

void CopyHistory(const std::string& fromDir, const std::string& toDir) {
  namespace fs = std::filesystem;
  fs::create_directories(toDir);
  // Only these two files are copied, and files already in toDir are replaced.
  for (const char* name : {"message.db", "message.2.db"})
    fs::copy_file(fs::path(fromDir) / name, fs::path(toDir) / name, fs::copy_options::overwrite_existing);
}

void MakeSampleDirectory(const std::string& dir, long long rows) {
  std::filesystem::create_directories(dir);
  GenerateSampleHistory(dir + "/message.db", rows, 20240611);
  KeyedDatabase target(dir + "/message.2.db", ImportPassphrase(), true);
  target.exec(NewSchemaSql());
}

std::string FirstDifference(const TableRows& expected, const TableRows& actual) {
  for (const auto& [table, rows] : expected) {
    const auto found = actual.find(table);
    // Expected's tables are checked in name order and only the first mismatch is reported, with
    // row numbers counted from 1.
    if (found == actual.end()) return "table " + table + " is missing";
    const std::vector<std::string>& other = found->second;
    if (rows.size() != other.size())
      return table + ": " + std::to_string(other.size()) + " rows instead of " + std::to_string(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] != other[i])
        return table + " row " + std::to_string(i + 1) + ":\n  expected " + rows[i] + "\n  found    " + other[i];
    }
  }
  // Tables found only in actual are reported only after every expected table has matched.
  for (const auto& entry : actual)
    if (expected.count(entry.first) == 0) return "unexpected table " + entry.first;
  return "";
}
