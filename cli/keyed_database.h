// A connection on a keyed (encrypted) history file, for the program's own
// reading and writing around the module: creating files, counting rows,
// reading the ledger. Every open waits for a locked file as long as the
// module does (LEDGERLINE_BUSY_TIMEOUT_MS). Closes itself.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

// A database call failed; the text says which file and why, the kind what the
// program should make of it.
class DatabaseError : public std::runtime_error {
 public:
  enum class Kind {
    kOther,
    kLocked,       // another program holds the file past the busy timeout
    kNotDatabase,  // not a database, or the passphrase does not match
    kReadOnly,     // the file cannot be written
  };
  explicit DatabaseError(const std::string& what, Kind kind = Kind::kOther)
      : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

enum class OpenMode {
  kReadOnly,   // never writes (a hot journal left by a killed writer is still rolled back)
  kReadWrite,  // the file must exist
  kCreate,     // created when missing
};

class KeyedDatabase {
 public:
  // Opens the file and keys it. A wrong key, a file that is no database or
  // one locked past the busy timeout throws DatabaseError here.
  KeyedDatabase(const std::string& path, const std::string& key, OpenMode mode);
  // create: OpenMode::kCreate, else OpenMode::kReadWrite.
  KeyedDatabase(const std::string& path, const std::string& key, bool create);
  ~KeyedDatabase();
  KeyedDatabase(const KeyedDatabase&) = delete;
  KeyedDatabase& operator=(const KeyedDatabase&) = delete;

  // Runs SQL text without parameters (schemas, pragmas, transactions).
  void exec(const std::string& sql);
  bool hasTable(const std::string& table);
  // count(*) of the table; nothing when it does not exist.
  std::optional<long long> countRows(const std::string& table);
  // The one number a count query gives, its ? bound to values in order;
  // what names the step in the error. Throws DatabaseError.
  long long queryCount(const std::string& sql, const std::vector<int>& values = {},
                       const char* what = "counting rows");
  // True when SQLite could open the file only for reading.
  bool readOnly() const;
  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }

  // Throws DatabaseError for a result other than the expected one.
  void check(int result, int expected, const char* what) const;

 private:
  void open(OpenMode mode, const std::string& key);
  std::string path_;
  sqlite3* db_ = nullptr;
};

// The kind of failure a SQLite result code stands for.
DatabaseError::Kind ErrorKindOf(int result);

// Quotes an identifier for SQL text (names of tables read from the schema).
std::string QuoteIdentifier(const std::string& name);
