#include "import/id_numbering.h"

#include <string>
#include <utility>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/db_failure.h"
#include "import/session.h"

namespace {

struct KnownLargestId {
  std::u16string table;
  std::int64_t largest;
};

// A run numbers a handful of tables: a short list beats a map.
std::vector<KnownLargestId> known;

// The connection and the file's change counter the kept ids belong to.
std::uint64_t knownOnConnection = 0;
std::int64_t knownAtDataVersion = 0;

KnownLargestId* Find(const char16_t* table) {
  for (KnownLargestId& entry : known)
    if (entry.table == table) return &entry;
  return nullptr;
}

bool StillThere(const char16_t* table) {
  if (TargetDb == nullptr) return false;
  try {
    return TargetDb->hasTable(table);
  } catch (IDBException* e) {
    e->release();
    return false;
  }
}

// The new file's change counter as this connection sees it; false when it
// cannot be read (the reason is noted).
bool ReadDataVersion(std::int64_t& version) {
  IDBRecordset* rows = nullptr;
  try {
    TargetDb->execQuery(u"pragma data_version", &rows);
    version = rows->isEof() ? 0 : rows->getInt64(0, 0);
    rows->release();
    return true;
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    if (rows != nullptr) rows->release();
    return false;
  }
}

// Forgets the kept ids when they belong to another connection or another
// connection committed to the file since; false when that cannot be told.
bool KeptIdsStillHold() {
  if (TargetDb == nullptr) return false;
  std::int64_t version = 0;
  if (!ReadDataVersion(version)) return false;
  const std::uint64_t connection = TargetDbConnectionNumber();
  if (connection != knownOnConnection || version != knownAtDataVersion) {
    known.clear();
    knownOnConnection = connection;
    knownAtDataVersion = version;
  }
  return true;
}

}  // namespace

int QueryMaxId(const char16_t* tableName, std::int64_t& maxId) {
  maxId = 0;
  if (TargetDb == nullptr || tableName == nullptr) return -1;
  // The table name is one of the module's own constants, never outside input.
  const std::u16string sql = std::u16string(u"select max(id) as id_count_0 from ") + tableName;
  IDBRecordset* rows = nullptr;
  try {
    TargetDb->execQuery(sql.c_str(), &rows);
    if (!rows->isEof()) {
      const std::int64_t value = rows->getInt64(0, 0);
      maxId = value < 0 ? 0 : value;
    }
    rows->release();
    return 0;
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    if (rows != nullptr) rows->release();
    maxId = 0;
    return -1;
  }
}

int LargestTargetId(const char16_t* table, std::int64_t& largest) {
  largest = 0;
  if (table == nullptr || !KeptIdsStillHold()) return -1;
  if (const KnownLargestId* entry = Find(table)) {
    // A table that is gone fails the copy as asking would; looking that up
    // reads only the schema, never the table.
    if (!StillThere(table)) {
      NoteDbFailure(SQLITE_ERROR, std::u16string(u"no such table: ") + table);
      return -1;
    }
    largest = entry->largest;
    return 0;
  }
  if (QueryMaxId(table, largest) != 0) return -1;
  known.push_back(KnownLargestId{table, largest});
  return 0;
}

void NoteIdsCommitted(const char16_t* table, std::int64_t written) {
  if (table == nullptr) return;
  if (KnownLargestId* entry = Find(table))
    if (written > entry->largest) entry->largest = written;
}

void ForgetTargetIds(const char16_t* table) {
  if (table == nullptr) return;
  for (auto it = known.begin(); it != known.end(); ++it) {
    if (it->table == table) {
      known.erase(it);
      return;
    }
  }
}

void ForgetAllTargetIds() { known.clear(); }
