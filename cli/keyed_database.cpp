#include "cli/keyed_database.h"

#include "Common/Extend/SQLite3Utils/Sqlite.h"

KeyedDatabase::KeyedDatabase(const std::string& path, const std::string& key, bool create) : path_(path) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  const int opened = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (opened != SQLITE_OK) {
    const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open " + path + ": " + reason);
  }
  sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
  // The key is only tried on the first read.
  try {
    exec("select count(*) from sqlite_master");
  } catch (const DatabaseError&) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot read " + path + ": not a database, or the passphrase does not match");
  }
}

KeyedDatabase::~KeyedDatabase() { sqlite3_close(db_); }

void KeyedDatabase::check(int result, int expected, const char* what) const {
  if (result != expected) throw DatabaseError(path_ + ": " + what + ": " + sqlite3_errmsg(db_));
}

void KeyedDatabase::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string reason = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DatabaseError(path_ + ": " + reason);
  }
}

bool KeyedDatabase::hasTable(const std::string& table) {
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db_, "select count(*) from sqlite_master where type = 'table' and name = ?", -1,
                           &statement, nullptr),
        SQLITE_OK, "looking up a table");
  sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0;
  sqlite3_finalize(statement);
  return found;
}

std::optional<long long> KeyedDatabase::countRows(const std::string& table) {
  if (!hasTable(table)) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db_, ("select count(*) from " + QuoteIdentifier(table)).c_str(), -1, &statement,
                           nullptr),
        SQLITE_OK, "counting rows");
  const long long count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
  sqlite3_finalize(statement);
  return count;
}

std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}
