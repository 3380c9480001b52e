// A connection on a keyed (encrypted) history file, for the program's own
// reading and writing around the module: creating files, counting rows,
// reading the ledger. Closes itself.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;

// A database call failed; the text says which file and why.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyedDatabase {
 public:
  // Opens (and, when create is true, creates) the file and keys it. A
  // wrong key or a file that is no database throws DatabaseError here.
  KeyedDatabase(const std::string& path, const std::string& key, bool create);
  ~KeyedDatabase();
  KeyedDatabase(const KeyedDatabase&) = delete;
  KeyedDatabase& operator=(const KeyedDatabase&) = delete;

  // Runs SQL text without parameters (schemas, pragmas, transactions).
  void exec(const std::string& sql);
  bool hasTable(const std::string& table);
  // count(*) of the table; nothing when it does not exist.
  std::optional<long long> countRows(const std::string& table);
  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }

  // Throws DatabaseError for a result other than the expected one.
  void check(int result, int expected, const char* what) const;

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

// Quotes an identifier for SQL text (names of tables read from the schema).
std::string QuoteIdentifier(const std::string& name);
