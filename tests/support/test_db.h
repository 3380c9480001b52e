// Database helpers for tests: keyed files, fixtures and readable rows.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schema/schema_text.h"

// A fresh directory under the system's temp folder, removed with its files.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs UTF-8 SQL on a database file keyed with the import passphrase
// (created when missing). Fails the test on an error.
void ExecSql(const std::string& path, const std::string& sql);
// Same, with another key (empty: no key at all).
void ExecSqlWithKey(const std::string& path, const std::string& key, const std::string& sql);

// One row as printable values: NULL as "NULL", numbers in decimal, texts as
// they are, blobs as x'..' hex.
using Row = std::vector<std::string>;
// The printable form of one column of the statement's current row.
std::string Printable(struct sqlite3_stmt* statement, int column);
// The rows of a query on a keyed database file.
std::vector<Row> QueryRows(const std::string& path, const std::string& sql);
// A single number from a query (count(*), max(id), ...).
long long QueryNumber(const std::string& path, const std::string& sql);

// The encodings of the old and the new file: a test of a copy path runs on
// every pair of them.
struct EncodingPair {
  HistoryEncoding oldFile;
  HistoryEncoding newFile;
};
extern const EncodingPair kEncodingPairs[4];
// SQLite's name of an encoding, as "pragma encoding" takes it.
const char* EncodingPragmaName(HistoryEncoding encoding);
// A test name for a pair, e.g. "Utf8_to_Utf16".
std::string EncodingPairName(const ::testing::TestParamInfo<EncodingPair>& pair);
// How GoogleTest prints a pair.
void PrintTo(const EncodingPair& pair, std::ostream* out);

// A user directory with "message.db" and "message.2.db" and the fake host
// pointing at it. The databases start with the given schemas (UTF-8 SQL);
// tear-down closes the module's connections.
class ImportFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates both databases: old from oldSql, new from newSql.
  void CreateDatabases(const std::string& oldSql, const std::string& newSql);
  // Creates both databases from the bundled schemas.
  void CreateBundledDatabases();

  std::string sourcePath() const { return dir_.file("message.db"); }
  std::string targetPath() const { return dir_.file("message.2.db"); }
  void execSource(const std::string& sql) { ExecSql(sourcePath(), sql); }
  void execTarget(const std::string& sql) { ExecSql(targetPath(), sql); }
  std::vector<Row> target(const std::string& sql) { return QueryRows(targetPath(), sql); }
  std::vector<Row> source(const std::string& sql) { return QueryRows(sourcePath(), sql); }

  TempDir dir_;
};
