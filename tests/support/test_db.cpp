/*
 * Helpers that tests use to build and inspect keyed SQLite files and to share one fixture setup.
 * TempDir gives each fixture its own directory. OpenKeyed is the single way in for ExecSqlWithKey,
 * ExecSql and QueryRows, and QueryNumber reads through QueryRows. Printable turns every column
 * into a string so whole rows compare with ==. ImportFixture points the fake host at its directory
 * before a test, closes the module's connections after it, and resets the fake host at both ends
 * so no counter or setting carries into the next test.
 */
#include "tests/support/test_db.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/session.h"
#include "schema/schema_text.h"
#include "tests/support/fake_host.h"

TempDir::TempDir() {
  // mkdtemp writes the random suffix over the XXXXXX in place, so the buffer must stay writable
  // and keep exactly that ending.
  std::string pattern = (std::filesystem::temp_directory_path() / "ledgerline-test-XXXXXX").string();
  // Without a directory no test in the process can run, so this aborts instead of reporting a
  // failure.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports failure in ignored instead of throwing, so a file still held
  // open cannot make the destructor throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// Opens, and creates if missing, the file at path, and applies key before any statement touches
// the data. A failed open can still return a handle, which is closed here. The result is null only
// after that failure.
sqlite3* OpenKeyed(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  // An empty key skips sqlite3_key entirely, so the file is read and written unencrypted.
  if (!key.empty()) sqlite3_key(db, key.data(), static_cast<int>(key.size()));
  return db;
}

}  // namespace

// INTEGER, FLOAT and TEXT all take the default branch: sqlite3_column_text gives numbers as
// decimal text, so 5000000000 compares as "5000000000".
std::string Printable(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const int length = sqlite3_column_bytes(statement, column);
      std::ostringstream out;
      out << "x'";
      static const char* digits = "0123456789ABCDEF";
      // High nibble, then low nibble: the bytes 0x01 0xAB print as x'01AB', and an empty blob
      // prints as x''.
      for (int i = 0; i < length; ++i) out << digits[bytes[i] >> 4] << digits[bytes[i] & 15];
      out << "'";
      return out.str();
    }
    default: {
      const auto* text = sqlite3_column_text(statement, column);
      // The length comes from sqlite3_column_bytes, called after the text conversion, so it counts
      // the converted text and keeps any zero byte in it.
      return std::string(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
  }
}

void ExecSqlWithKey(const std::string& path, const std::string& key, const std::string& sql) {
  sqlite3* db = OpenKeyed(path, key);
  if (db == nullptr) return;
  char* error = nullptr;
  // On failure SQLite allocates error, which must go back through sqlite3_free.
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << "SQL failed on " << path << ": " << (error ? error : "?") << "\n" << sql;
    sqlite3_free(error);
  }
  sqlite3_close(db);
}

void ExecSql(const std::string& path, const std::string& sql) {
  ExecSqlWithKey(path, ImportPassphrase(), sql);
}

// An open or prepare failure fails the test and returns the rows gathered so far, which is none.
std::vector<Row> QueryRows(const std::string& path, const std::string& sql) {
  std::vector<Row> rows;
  sqlite3* db = OpenKeyed(path, ImportPassphrase());
  if (db == nullptr) return rows;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "query failed on " << path << ": " << sqlite3_errmsg(db) << "\n" << sql;
    sqlite3_close(db);
    return rows;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    Row row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) row.push_back(Printable(statement, i));
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// No row, no column or a NULL value (max(id) over an empty table) all give 0. Any other value goes
// to std::stoll.
long long QueryNumber(const std::string& path, const std::string& sql) {
  const std::vector<Row> rows = QueryRows(path, sql);
  if (rows.empty() || rows[0].empty() || rows[0][0] == "NULL") return 0;
  return std::stoll(rows[0][0]);
}

// The four entries are every old/new combination of the two encodings.
const EncodingPair kEncodingPairs[4] = {{HistoryEncoding::kUtf8, HistoryEncoding::kUtf8},
                                        {HistoryEncoding::kUtf8, HistoryEncoding::kUtf16},
                                        {HistoryEncoding::kUtf16, HistoryEncoding::kUtf8},
                                        {HistoryEncoding::kUtf16, HistoryEncoding::kUtf16}};

const char* EncodingPragmaName(HistoryEncoding encoding) {
  // Any value other than kUtf8 maps to the little-endian UTF-16 name.
  return encoding == HistoryEncoding::kUtf8 ? "UTF-8" : "UTF-16le";
}

std::string EncodingPairName(const ::testing::TestParamInfo<EncodingPair>& pair) {
  const auto name = [](HistoryEncoding encoding) { return encoding == HistoryEncoding::kUtf8 ? "Utf8" : "Utf16"; };
  return std::string(name(pair.param.oldFile)) + "_to_" + name(pair.param.newFile);
}

void PrintTo(const EncodingPair& pair, std::ostream* out) {
  *out << "old file " << EncodingPragmaName(pair.oldFile) << ", new file " << EncodingPragmaName(pair.newFile);
}

// The reset comes first, so the user directory is set on a fake host that has defaults again.
void ImportFixture::SetUp() {
  fake_host::Reset();
  fake_host::SetUserDir(dir_.path());
}

// GoogleTest calls TearDown before the fixture is destroyed, so the connections close before dir_
// removes the files beneath them.
void ImportFixture::TearDown() {
  CloseSourceDb();
  CloseTargetDb();
  fake_host::Reset();
}

// An empty schema still runs "select 1;", so both files get opened and keyed even then.
void ImportFixture::CreateDatabases(const std::string& oldSql, const std::string& newSql) {
  ExecSql(sourcePath(), oldSql.empty() ? "select 1;" : oldSql);
  ExecSql(targetPath(), newSql.empty() ? "select 1;" : newSql);
}

void ImportFixture::CreateBundledDatabases() { CreateDatabases(OldSchemaSql(), NewSchemaSql()); }
