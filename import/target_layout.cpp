#include "import/target_layout.h"

#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "import/insert_statement.h"

namespace {

struct TableColumn {
  std::u16string name;
  bool fillsItself;  // nullable, has a default, or is the rowid's alias
};

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The columns in their order (none when there is no such table). The name is
// one of the module's own constants (word characters only, as InsertedTable
// reads it), never outside input.
std::vector<TableColumn> ColumnsOf(IDBConnection* target, const std::u16string& table) {
  std::vector<TableColumn> columns;
  IDBRecordset* rows = nullptr;
  try {
    target->execQuery((u"pragma table_info(" + table + u")").c_str(), &rows);
    // cid, name, type, notnull, dflt_value, pk
    for (; !rows->isEof(); rows->moveNext()) {
      const bool nullable = rows->getInt(3, 0) == 0;
      const bool withDefault = rows->getValue(4) != nullptr;
      const bool rowIdAlias = rows->getInt(5, 0) == 1 && SameName(rows->getString(2, u""), u"integer");
      columns.push_back(TableColumn{rows->getString(1, u""), nullable || withDefault || rowIdAlias});
    }
  } catch (...) {
    if (rows != nullptr) rows->release();
    throw;
  }
  rows->release();
  return columns;
}

std::u16string Decimal(std::size_t number) { return AsciiToUtf16(std::to_string(number)); }

[[noreturn]] void Refuse(const std::u16string& reason) { ThrowDBError(SQLITE_ERROR, reason.c_str()); }

}  // namespace

void CheckInsertLayout(IDBConnection* target, const char16_t* insertSql) {
  const std::u16string table = InsertedTable(insertSql);
  const std::vector<std::u16string> written = InsertedColumns(insertSql);
  if (written.empty()) Refuse(u"the copy of " + table + u" names no columns");
  const std::vector<TableColumn> columns = ColumnsOf(target, table);
  // As SQLite says it when the insert is compiled.
  if (columns.empty()) Refuse(u"no such table: " + table);
  for (std::size_t i = 0; i < written.size(); ++i) {
    const std::u16string place = Decimal(i + 1);
    if (i >= columns.size())
      Refuse(u"the new " + table + u" has " + Decimal(columns.size()) + u" columns; the copy writes " + written[i] +
             u" as column " + place);
    if (!SameName(columns[i].name, written[i]))
      Refuse(u"the new " + table + u" has " + columns[i].name + u" as column " + place + u" where the copy writes " +
             written[i]);
  }
  for (std::size_t i = written.size(); i < columns.size(); ++i) {
    if (!columns[i].fillsItself)
      Refuse(u"the new " + table + u" has a column " + columns[i].name + u" (NOT NULL without a default) after the " +
             Decimal(written.size()) + u" columns the copy writes");
  }
}
