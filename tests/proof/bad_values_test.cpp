// Old rows whose values have any type in any column (integers in text
// columns, texts in integer columns, bytes, huge texts, broken UTF-8, NULLs),
// made by a seeded random generator: the import must neither crash nor trip
// a sanitizer, and every row must arrive.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/keyed_database.h"
#include "import/convert.h"
#include "hostapi/host_services.h"
#include "import/import_run.h"
#include "import/registry.h"
#include "import/session.h"
#include "tests/proof/history_files.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

namespace {

// Each table gets 150 random rows, and each seed in kSeeds runs the whole proof once.
constexpr int kRowsPerTable = 150;
constexpr unsigned kSeeds[] = {1, 2, 3};

// The old tables filled with random values, and whether each new row comes
// from exactly one old row (ft_file also gains rows from ft_rec).
struct RandomTable {
  const char* table;
  // True requires exactly 150 new rows; false allows more for ft_file, and any count for
  // last_index.
  bool oneNewRowPerOldRow;
};

// The tables are filled in this order from one generator, so reordering or adding a table changes
// every later value for a seed.
constexpr RandomTable kRandomTables[] = {
    {"chat_msg", true},       {"group_msg", true},      {"muc_msg", true},        {"ext_msg", true},
    {"ext_msg_nc", true},     {"sms_msg", true},        {"system_msg", true},     {"auditing_event", true},
    {"client_event", true},   {"filecab_event", true},  {"job_event", true},      {"mainline_event", true},
    {"memo_event", true},     {"myplan_event", true},   {"portal_event", true},   {"task_event", true},
    {"telex_event", true},    {"weibo_event", true},    {"worklog_event", true},  {"zf_doc_event", true},
    {"ft_file", false},       {"ft_rec", true},         {"zf_doc_file", true},    {"last_index", false},
};

// Where the rows of an old table arrive.
std::string NewTableOf(const std::string& oldTable) { return oldTable == "last_index" ? "last_msg" : oldTable; }

class RandomValues {
 public:
  explicit RandomValues(unsigned seed) : random_(seed) {}

  // Binds one random value of a random type to place.
  void bind(sqlite3_stmt* statement, int place) {
    // below(12) picks 0 to 11; 11 falls to default and binds an empty text.
    switch (below(12)) {
      case 0: sqlite3_bind_null(statement, place); break;
      // Small integers from -20 to 79.
      case 1: sqlite3_bind_int64(statement, place, static_cast<std::int64_t>(below(100)) - 20); break;
      case 2: sqlite3_bind_int64(statement, place, extremeInteger()); break;
      case 3: sqlite3_bind_double(statement, place, realValue()); break;
      case 4: text(statement, place, pick(kTexts)); break;
      case 5: text(statement, place, pick(kTimes)); break;
      case 6: text(statement, place, brokenUtf8()); break;
      case 7: {
        const std::string bytes = randomBytes(below(64));
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local string may end right after
        // the break.
        sqlite3_bind_blob(statement, place, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
      }
      case 8: sqlite3_bind_zeroblob(statement, place, 0); break;
      // One time in 50 this binds a huge text; otherwise it binds two picked texts joined
      // together.
      case 9: text(statement, place, below(50) == 0 ? hugeText() : pick(kTexts) + pick(kTexts)); break;
      case 10: text(statement, place, std::to_string(below(1000000))); break;
      default: text(statement, place, ""); break;
    }
  }

 private:
  // These are member vectors, and pick returns references into them that stay valid while this
  // object lives.
  const std::vector<std::string> kTexts = {
      "hello",        "it's",        "''; drop table chat_msg; --", "/smile/ hi /wave/", "back\\slash\\",
      "\xE4\xBD\xA0\xE5\xA5\xBD",    "\xF0\x9F\x98\x80", "u1000",      "U1000",             "0",
      "-1",           "3.5",         "1e400",       " 42 ",           "\t\n",
  };
  const std::vector<std::string> kTimes = {
      "2024-01-02 03:04:05",     "2024-01-02 03:04:05.678", "1700000000", "1700000000123",
      "99999999999999999999999", "2024-13-45 99:99:99",     "1899-12-31 23:59:59", ":::", "2024-02-30",
  };

  // bound must be non-zero, and every list and range passed here is non-empty.
  std::uint64_t below(std::uint64_t bound) { return random_() % bound; }
  const std::string& pick(const std::vector<std::string>& list) { return list[below(list.size())]; }

  std::int64_t extremeInteger() {
    const std::int64_t values[] = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                   2147483647, -2147483648LL, 2147483648LL, 4294967296LL, 16756732800LL};
    return values[below(std::size(values))];
  }
  double realValue() {
    const double values[] = {0.5, -1e300, 1e300, 3.0, std::numeric_limits<double>::infinity(), -0.0};
    return values[below(std::size(values))];
  }
  std::string randomBytes(std::uint64_t count) {
    std::string bytes;
    for (std::uint64_t i = 0; i < count; ++i) bytes += static_cast<char>(below(256));
    return bytes;
  }
  // Bytes stored as text that are not UTF-8 (and a NUL inside).
  std::string brokenUtf8() {
    const std::string pieces[] = {"\x80", "\xC3", "\xED\xA0\x80", "\xFF\xFE", "\xC0\xAF", "ok", std::string(1, '\0')};
    std::string text;
    // 0 to 7 pieces, so the text may be empty. Binding by size rather than by NUL termination
    // carries an embedded NUL through.
    for (std::uint64_t i = below(8); i > 0; --i) text += pieces[below(std::size(pieces))];
    return text;
  }
  // 300000 copies of one random lowercase letter, followed by a short tail.
  std::string hugeText() { return std::string(300000, static_cast<char>('a' + below(26))) + "'/x/"; }
  void text(sqlite3_stmt* statement, int place, const std::string& value) {
    sqlite3_bind_text(statement, place, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }

  std::mt19937_64 random_;
};

struct Column {
  std::string name;
  bool rowId;
};

std::vector<Column> ColumnsOf(KeyedDatabase& db, const std::string& table) {
  std::vector<Column> columns;
  sqlite3_stmt* statement = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), ("pragma table_info(" + table + ")").c_str(), -1, &statement, nullptr),
           SQLITE_OK, "reading columns");
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
    columns.push_back({reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                       sqlite3_column_int(statement, 5) != 0 && type == "INTEGER"});
  }
  sqlite3_finalize(statement);
  return columns;
}

// Fills the table with rows of random values; an integer key stays the row number.
void FillRandomly(KeyedDatabase& db, const std::string& table, RandomValues& values) {
  const std::vector<Column> columns = ColumnsOf(db, table);
  std::string places;
  // One placeholder per column; three columns give "?, ?, ?".
  for (std::size_t i = 0; i < columns.size(); ++i) places += i == 0 ? "?" : ", ?";
  sqlite3_stmt* insert = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), ("insert into " + table + " values(" + places + ")").c_str(), -1,
                              &insert, nullptr),
           SQLITE_OK, "preparing");
  // All 150 inserts of a table go in one transaction.
  db.exec("begin");
  for (int row = 1; row <= kRowsPerTable; ++row) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int place = static_cast<int>(i) + 1;
      // A rowid column takes only distinct integers, so it gets the row number 1 to 150 rather
      // than a random value.
      if (columns[i].rowId)
        sqlite3_bind_int(insert, place, row);
      else
        values.bind(insert, place);
    }
    db.check(sqlite3_step(insert), SQLITE_DONE, "inserting");
    // Reset keeps the old bindings, but every place is bound again for the next row.
    sqlite3_reset(insert);
  }
  db.exec("commit");
  sqlite3_finalize(insert);
}

class BadValuesProof : public ImportFixture, public ::testing::WithParamInterface<unsigned> {};

TEST_P(BadValuesProof, EveryRowArrivesWhateverItsValues) {
  CreateBundledDatabases();
  {
    // The braces end the old database object before the import opens the file.
    KeyedDatabase old(sourcePath(), ImportPassphrase(), false);
    RandomValues values(GetParam());
    // One RandomValues serves all tables, so a seed yields a single sequence across the whole
    // fill.
    for (const RandomTable& random : kRandomTables) FillRandomly(old, random.table, values);
  }
  fake_host::SetCurrentUserId(u"u1000");
  EDMA_GetCurrentUser(CurrentUser);
  RunImport(nullptr);

  // A table missing from the ledger counts as state 0, so it fails the check for 1.
  const std::map<std::string, int> ledger = ReadLedgerStates(sourcePath());
  HistoryReader reader(targetPath());
  for (const RandomTable& random : kRandomTables) {
    const std::string table = NewTableOf(random.table);
    EXPECT_EQ(ledger.count(table) ? ledger.at(table) : 0, 1) << table;
    const long long arrived = reader.number("select count(*) from " + table);
    // Tables fed one new row per old row must hold exactly 150. ft_file may hold more, and
    // last_msg may hold any number.
    if (random.oneNewRowPerOldRow)
      EXPECT_EQ(arrived, kRowsPerTable) << table;
    else
      EXPECT_GE(arrived, table == "last_msg" ? 0 : kRowsPerTable) << table;
  }
  // Every copied message and notice is indexed or not by its own rule; the
  // index holds no more rows than were copied.
  EXPECT_LE(reader.number("select count(*) from msg_index"), kRowsPerTable * 20);
  // integrity_check answers a single row reading ok for a sound file; otherwise it lists the
  // problems found.
  const auto integrity = reader.rows("pragma integrity_check");
  ASSERT_EQ(integrity.size(), 1u);
  EXPECT_EQ(integrity[0][0], "ok");
}

// Instantiates one test per seed: 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Seeds, BadValuesProof, ::testing::ValuesIn(kSeeds));

// A year the calendar conversion cannot reach fails as the conversion fails
// (the epoch), rather than overflowing when counted in milliseconds.
TEST(BadTimeTexts, YearsBeyondTheCalendarBecomeTheEpoch) {
  SetMillisecondCounter(7);
  for (const char16_t* text : {u"99999999999999999999999", u"2147483647-12-31 23:59:59", u"3001-01-01 00:00:00"}) {
    std::u16string normalised = text;
    NormalizeTimeText(normalised);
    // Only the first 19 characters, the date and time, are compared; any millisecond part after
    // them is not checked here.
    EXPECT_EQ(normalised.substr(0, 19), u"1970-01-01 00:00:00") << Utf16ToUtf8(text);
  }
  // 2400 is divisible by 400, so February 29 is a real date. It keeps its text and only gains a
  // millisecond part.
  std::u16string late = u"2400-02-29 12:00:00";
  NormalizeTimeText(late);
  EXPECT_EQ(late, u"2400-02-29 12:00:00.010");
}

}  // namespace
