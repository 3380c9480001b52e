#include "import/id_numbering.h"

#include <string>
#include <utility>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/session.h"

namespace {

struct KnownLargestId {
  std::u16string table;
  std::int64_t largest;
};

// A run numbers a handful of tables: a short list beats a map.
std::vector<KnownLargestId> known;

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

}  // namespace

int LargestTargetId(const char16_t* table, std::int64_t& largest) {
  largest = 0;
  if (table == nullptr) return -1;
  if (const KnownLargestId* entry = Find(table)) {
    // A table that is gone fails the copy as asking would; looking that up
    // reads only the schema, never the table.
    if (!StillThere(table)) return -1;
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
