// The driver DLL under wine: keyed with the passphrase alone (as the module
// keys), its files have the Linux build's format, so a file written by
// Debian's sqlcipher reads here and one written here reads there (the Linux
// half of that runs in sqlcipher-linux.sh).
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "tests/support/sqlite_lookaside.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The Linux side keys with the same 24 bytes.
const char kPassphrase[] = "ledgerline-test-pass-24b";
constexpr int kPassphraseSize = 24;
static_assert(sizeof(kPassphrase) == kPassphraseSize + 1, "the client's passphrase is 24 bytes");

// The folder the two sides exchange files through (beside the fixture SQL).
fs::path Exchange() {
  const char* dir = std::getenv("LL_FILE_EXCHANGE");
  return dir ? fs::path(dir) : fs::path("file-exchange");
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// One connection opened through the UTF-16 interface and closed at the end.
class Connection {
 public:
  explicit Connection(const fs::path& path) {
    open_result_ = sqlite3_open16(path.u16string().c_str(), &db_);
  }
  ~Connection() { sqlite3_close(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int openResult() const { return open_result_; }
  int key(const char* passphrase = kPassphrase, int size = kPassphraseSize) {
    return sqlite3_key(db_, passphrase, size);
  }
  int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

  // The first column of the first row as text; "<error N>" when the
  // statement fails, "<no row>" when it returns none.
  std::string one(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    std::string value;
    if (result == SQLITE_OK) {
      result = sqlite3_step(statement);
      if (result == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        value = text ? reinterpret_cast<const char*>(text) : "<null>";
      } else if (result == SQLITE_DONE) {
        value = "<no row>";
      }
    }
    if (result != SQLITE_ROW && result != SQLITE_DONE) value = "<error " + std::to_string(result) + ">";
    sqlite3_finalize(statement);
    return value;
  }

  std::u16string oneText16(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::u16string value;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const void* text = sqlite3_column_text16(statement, 0);
      if (text) value = static_cast<const char16_t*>(text);
    }
    sqlite3_finalize(statement);
    return value;
  }

 private:
  sqlite3* db_ = nullptr;
  int open_result_ = SQLITE_ERROR;
};

// Runs the fixture's checks (one statement a line) and compares each answer
// with the expected line, as the Linux side does.
void ExpectFixtureContent(Connection& db) {
  const std::vector<std::string> checks = Lines(ReadText(Exchange() / "fixture-check.sql"));
  const std::vector<std::string> expected = Lines(ReadText(Exchange() / "fixture-expected.txt"));
  ASSERT_FALSE(checks.empty());
  ASSERT_EQ(checks.size(), expected.size());
  for (size_t i = 0; i < checks.size(); ++i) EXPECT_EQ(db.one(checks[i]), expected[i]) << checks[i];
}

TEST(SqliteDriver, IsTheEngineItWasBuiltFrom) {
  EXPECT_STREQ(sqlite3_libversion(), "3.51.3");
  EXPECT_EQ(sqlite3_threadsafe(), 1);
  Connection db(":memory:");
  ASSERT_EQ(db.openResult(), SQLITE_OK);
  EXPECT_EQ(db.one("PRAGMA cipher_version").substr(0, 6), "4.14.0");
}

// Like Debian's SQLCipher, the driver takes every buffer from malloc.
TEST(SqliteDriver, KeepsNoBuffersOfItsOwn) { EXPECT_FALSE(SqliteUsesLookaside()); }

// Without any cipher pragma, every new connection takes the Linux build's
// settings: 1024-byte pages, PBKDF2-HMAC-SHA1 in 64,000 iterations, an
// HMAC-SHA1 on every page; and the CNG provider does the work.
TEST(SqliteDriver, KeyAloneGivesTheLinuxBuildsSettings) {
  const fs::path file = Exchange() / "settings.db";
  fs::remove(file);
  Connection db(file);
  ASSERT_EQ(db.openResult(), SQLITE_OK);
  ASSERT_EQ(db.key(), SQLITE_OK);
  const struct {
    const char* pragma;
    const char* expected;
  } cases[] = {
      {"PRAGMA cipher_provider", "cng"},
      {"PRAGMA cipher_page_size", "1024"},
      {"PRAGMA kdf_iter", "64000"},
      {"PRAGMA cipher_kdf_algorithm", "PBKDF2_HMAC_SHA1"},
      {"PRAGMA cipher_hmac_algorithm", "HMAC_SHA1"},
      {"PRAGMA cipher_use_hmac", "1"},
      {"PRAGMA cipher_plaintext_header_size", "0"},
      {"PRAGMA cipher_default_page_size", "1024"},
      {"PRAGMA cipher_default_kdf_iter", "64000"},
      {"PRAGMA cipher_default_kdf_algorithm", "PBKDF2_HMAC_SHA1"},
      {"PRAGMA cipher_default_hmac_algorithm", "HMAC_SHA1"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.one(c.pragma), c.expected) << c.pragma;
}

TEST(SqliteDriver, ReadsTheFileDebiansSqlcipherWrote) {
  const fs::path file = Exchange() / "linux-written.db";
  ASSERT_TRUE(fs::exists(file)) << "the Linux side writes it first";
  Connection db(file);
  ASSERT_EQ(db.openResult(), SQLITE_OK);
  ASSERT_EQ(db.key(), SQLITE_OK);
  ExpectFixtureContent(db);
  EXPECT_EQ(db.one("PRAGMA cipher_integrity_check"), "<no row>");
  EXPECT_EQ(db.oneText16("SELECT label FROM items WHERE id = 7"), u"запись 7 記録");
}

TEST(SqliteDriver, AnotherPassphraseFindsNoDatabase) {
  Connection db(Exchange() / "linux-written.db");
  ASSERT_EQ(db.openResult(), SQLITE_OK);
  const char other[] = "ledgerline-test-pass-24c";
  ASSERT_EQ(db.key(other, kPassphraseSize), SQLITE_OK);
  EXPECT_EQ(db.one("SELECT count(*) FROM sqlite_master"), "<error 26>");  // SQLITE_NOTADB
}

// Every page carries a MAC: a changed byte in a page's ciphertext is caught.
TEST(SqliteDriver, AChangedPageIsRefused) {
  const fs::path original = Exchange() / "linux-written.db";
  const fs::path copy = Exchange() / "tampered.db";
  // (mingw's copy_file refuses to overwrite, whatever the options say)
  fs::remove(copy);
  fs::copy_file(original, copy);
  {
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(5 * 1024 + 200);
    char byte = 0;
    file.get(byte);
    file.seekp(5 * 1024 + 200);
    file.put(static_cast<char>(byte ^ 0x01));
  }
  Connection db(copy);
  ASSERT_EQ(db.openResult(), SQLITE_OK);
  ASSERT_EQ(db.key(), SQLITE_OK);
  // Reading the table's pages fails; the check names the refused page.
  const std::string sum = db.one("SELECT sum(length(note)) FROM items");
  EXPECT_EQ(sum.substr(0, 7), "<error ") << sum;
  EXPECT_NE(db.one("PRAGMA integrity_check"), "ok");
}

TEST(SqliteDriver, WritesAFileForTheLinuxSide) {
  const fs::path file = Exchange() / "windows-written.db";
  fs::remove(file);
  {
    Connection db(file);
    ASSERT_EQ(db.openResult(), SQLITE_OK);
    ASSERT_EQ(db.key(), SQLITE_OK);
    ASSERT_EQ(db.exec(ReadText(Exchange() / "fixture-data.sql")), SQLITE_OK);
  }
  // Encrypted from its first byte: no plain SQLite header, whole pages.
  const std::string bytes = ReadText(file);
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_NE(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_EQ(bytes.size() % 1024, 0u);

  Connection reopened(file);
  ASSERT_EQ(reopened.openResult(), SQLITE_OK);
  ASSERT_EQ(reopened.key(), SQLITE_OK);
  ExpectFixtureContent(reopened);
}

// Paths reach the driver as UTF-16: a folder with spaces and letters beyond
// ASCII holds a keyed file that opens again.
TEST(SqliteDriver, OpensAKeyedFileUnderANonAsciiPath) {
  const fs::path folder = Exchange() / fs::path(u"Verlauf älter 記録");
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / fs::path(u"message.db");
  {
    Connection db(file);
    ASSERT_EQ(db.openResult(), SQLITE_OK);
    ASSERT_EQ(db.key(), SQLITE_OK);
    ASSERT_EQ(db.exec("CREATE TABLE t(v TEXT); INSERT INTO t VALUES('über');"), SQLITE_OK);
  }
  EXPECT_TRUE(fs::exists(file));
  Connection reopened(file);
  ASSERT_EQ(reopened.key(), SQLITE_OK);
  EXPECT_EQ(reopened.oneText16("SELECT v FROM t"), u"über");
}

// The provider is shared by every connection of the process: two threads,
// each with its own keyed file, write and read at the same time.
TEST(SqliteDriver, TwoThreadsEncryptAtOnce) {
  std::string answers[2];
  auto work = [&answers](int index) {
    const fs::path file = Exchange() / ("thread-" + std::to_string(index) + ".db");
    fs::remove(file);
    Connection db(file);
    if (db.key() != SQLITE_OK) return;
    db.exec(
        "CREATE TABLE t(v TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
        "  INSERT INTO t SELECT printf('%0200d', i) FROM n;");
    Connection reopened(file);
    reopened.key();
    answers[index] = reopened.one("SELECT count(*) || ' ' || sum(CAST(v AS INTEGER)) FROM t");
  };
  std::thread first(work, 0);
  std::thread second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(answers[0], "2000 2001000");
  EXPECT_EQ(answers[1], "2000 2001000");
}

}  // namespace
