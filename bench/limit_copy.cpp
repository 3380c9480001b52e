#include "bench/limit_copy.h"

#include <iostream>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/keyed_database.h"
#include "import/registry.h"
#include "import/session.h"

namespace {

// The time text as the import normalises it: texts with milliseconds stay,
// the others get the canonical form with a millisecond suffix.
#define LIMIT_TIME(c)                                                                  \
  "case when ifnull(" c ", '') = '' or " c " like '%.%' then ifnull(" c                \
  ", '') else strftime('%Y-%m-%d %H:%M:%S', " c ") || '.001' end"
// The searchable text: face codes dropped when face is 1.
#define LIMIT_INDEX_TEXT "case when face = 1 then replace(ifnull(msg, ''), '/', '') else ifnull(msg, '') end"

// A table whose rows the import reshapes: its statements written out, with
// :me (the signed-in user), :base (the table's largest id before the copy),
// :rowbase (its largest rowid before) and :indexbase (msg_index's largest id).
// Ids are given, not left to the table: a new table whose id column is not
// an INTEGER PRIMARY KEY numbers nothing by itself. A row's id is :base plus
// its old rowid; its index row's id is :indexbase plus its new rowid's step.
struct ReshapedTable {
  const char* table;
  const char* rowsSql;
  const char* indexSql;
};

const ReshapedTable kReshapedTables[] = {
    {"chat_msg",
     "insert into main.chat_msg(id, type, ft_taskid, face, font, u_peer, mtime, msg, msg_text, msg_id, "
     "msg_seq, reserve1, reserve2, state, addition) "
     "select :base + ll_rowid, kind, ifnull(ft_taskid, ''), ifnull(face, 0), ifnull(font, ''), peer, "
     LIMIT_TIME("mtime")
     ", ifnull(msg, ''), case when kind in (0, 1) then " LIMIT_INDEX_TEXT " else '' end, "
     "ifnull(msg_id, ''), ifnull(msg_id, ''), '', '', ifnull(state, 0), ifnull(addition, '') "
     "from (select *, rowid as ll_rowid, case when act in (20, 21, 30, 31, 40, 41, 50) then act when type = 0 then 0 "
     "when type in (1, 2) then 1 when type = 3 then 10 when type = 4 then 11 else ifnull(type, 0) end "
     "as kind, case when lower(u_from) = lower(:me) then ifnull(u_to, '') when lower(u_to) = lower(:me) "
     "then ifnull(u_from, '') else '' end as peer from old.chat_msg)",
     "insert into main.msg_index(id, msg_id, msg_uid, group_id, group_type, type, u_from, u_tos, mtime, msg) "
     "select :indexbase + rowid - :rowbase, id, u_peer, u_peer, 'SUC', 0, case when type = 1 then u_peer else :me end, "
     "case when type = 1 then :me else u_peer end, mtime, msg_text from main.chat_msg "
     "where rowid > :rowbase and type in (0, 1)"},
    {"group_msg",
     "insert into main.group_msg(id, face, state, type, attachment_id, font, group_id, msg_id, reserve1, "
     "reserve2, u_from, u_tos, mtime, msg, msg_text, msg_invalid, reserve3) "
     "select :base + rowid, ifnull(face, 0), ifnull(state, 0), ifnull(type, 0), ifnull(attachment_id, ''), "
     "ifnull(font, ''), ifnull(group_id, ''), ifnull(msg_id, ''), '', '', ifnull(u_from, ''), "
     "ifnull(u_tos, ''), " LIMIT_TIME("mtime") ", ifnull(msg, ''), case when ifnull(type, 0) = 0 then "
     LIMIT_INDEX_TEXT " else '' end, ifnull(msg_invalid, 0), '' from old.group_msg",
     "insert into main.msg_index(id, msg_id, msg_uid, group_id, group_type, type, u_from, u_tos, mtime, msg) "
     "select :indexbase + rowid - :rowbase, id, u_from, group_id, 'GROUP', 24, u_from, u_tos, mtime, msg_text from main.group_msg "
     "where rowid > :rowbase and type = 0"},
    {"muc_msg",
     "insert into main.muc_msg(id, type, ft_taskid, face, font, u_from, u_tos, mtime, msg_id, reserve1, "
     "reserve2, msg, msg_text, state, room_id, addition) "
     "select :base + ll_rowid, kind, ifnull(ft_taskid, ''), ifnull(face, 0), ifnull(font, ''), ifnull(u_from, ''), "
     "ifnull(u_tos, ''), " LIMIT_TIME("mtime") ", ifnull(msg_id, ''), '', '', ifnull(msg, ''), "
     "case when kind = 0 then " LIMIT_INDEX_TEXT " else '' end, ifnull(state, 0), ifnull(room_id, ''), "
     "ifnull(addition, '') from (select *, rowid as ll_rowid, case act when 2 then 12 when 3 then 13 when 20 then 20 "
     "when 21 then 21 when 30 then 14 when 40 then 15 when 50 then 50 else ifnull(type, 0) end as kind "
     "from old.muc_msg)",
     "insert into main.msg_index(id, msg_id, msg_uid, group_id, group_type, type, u_from, u_tos, mtime, msg) "
     "select :indexbase + rowid - :rowbase, id, u_from, room_id, 'MUC', 1, u_from, u_tos, mtime, msg_text from main.muc_msg "
     "where rowid > :rowbase and type = 0"},
};

// The other tables that get one index row per copied row, with its type.
struct IndexedTable {
  const char* table;
  int type;
};

const IndexedTable kIndexedTables[] = {
    {"ext_msg", 2},         {"sms_msg", 10},       {"system_msg", 21},    {"auditing_event", 19},
    {"client_event", 23},   {"filecab_event", 17}, {"job_event", 14},     {"mainline_event", 20},
    {"memo_event", 18},     {"myplan_event", 7},   {"portal_event", 4},   {"task_event", 5},
    {"telex_event", 9},     {"weibo_event", 22},   {"worklog_event", 8},  {"zf_doc_event", 16},
};

struct Column {
  std::string name;
  std::string type;
};

std::vector<Column> ColumnsOf(KeyedDatabase& db, const std::string& schema, const std::string& table) {
  std::vector<Column> columns;
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "pragma " + schema + ".table_info(" + QuoteIdentifier(table) + ")";
  db.check(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK, "reading columns");
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
    columns.push_back(Column{reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), type ? type : ""});
  }
  sqlite3_finalize(statement);
  return columns;
}

std::set<std::string> NamesOf(const std::vector<Column>& columns) {
  std::set<std::string> names;
  for (const Column& column : columns) names.insert(column.name);
  return names;
}

// Old tables whose rows fill a new table of another name.
struct SourceName {
  const char* table;
  const char* source;
};

constexpr SourceName kSourceNames[] = {
    {"key_value", "main_version"}, {"last_msg", "last_index"}, {"last_session", "last_index"}};

std::string SourceOf(const std::string& table) {
  for (const SourceName& name : kSourceNames)
    if (table == name.table) return name.source;
  return table;
}

// The columns both tables have, NULL read as the import reads it (0 or the
// empty text); a row the new table refuses is skipped, as the import skips it.
std::string PlainCopySql(KeyedDatabase& db, const std::string& table) {
  const std::string source = SourceOf(table);
  const std::set<std::string> oldColumns = NamesOf(ColumnsOf(db, "old", source));
  std::string names;
  std::string values;
  for (const Column& column : ColumnsOf(db, "main", table)) {
    if (oldColumns.count(column.name) == 0) continue;
    const std::string name = QuoteIdentifier(column.name);
    const bool integer = column.type.find("INT") != std::string::npos;
    names += (names.empty() ? "" : ", ") + name;
    values += (values.empty() ? "ifnull(" : ", ifnull(") + name + (integer ? ", 0)" : ", '')");
  }
  if (names.empty()) return std::string();
  return "insert or ignore into main." + QuoteIdentifier(table) + "(" + names + ") select " + values +
         " from old." + QuoteIdentifier(source);
}

// One index row per row copied into the new table, from the columns it has.
std::string IndexSql(KeyedDatabase& db, const IndexedTable& indexed) {
  const std::set<std::string> columns = NamesOf(ColumnsOf(db, "main", indexed.table));
  auto column = [&columns](const char* name, const char* otherwise) {
    return columns.count(name) != 0 ? "ifnull(" + std::string(name) + ", '')" : std::string(otherwise);
  };
  const std::string text = columns.count("subject") != 0 ? "ifnull(subject, '') || ' | ' || ifnull(msg, '')"
                                                         : column("msg", "''");
  return "insert into main.msg_index(id, msg_id, msg_uid, group_id, group_type, type, u_from, u_tos, mtime, msg) "
         "select :indexbase + rowid - :rowbase, id, " + column("u_from", "''") + ", " + column("mid", "id") + ", '', " +
         std::to_string(indexed.type) + ", " + column("u_from", "''") + ", " + column("u_tos", "''") + ", " +
         column("mtime", "''") + ", " + text + " from main." + QuoteIdentifier(indexed.table) +
         " where rowid > :rowbase";
}

// The largest value of a column of a new table (0 when empty): "id" reads
// the whole table when it has no index, "rowid" is the table's own key.
long long MaxOf(KeyedDatabase& db, const std::string& column, const std::string& table) {
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "select ifnull(max(" + column + "), 0) from main." + QuoteIdentifier(table);
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return 0;
  const long long value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
  sqlite3_finalize(statement);
  return value;
}

// The numbers a table's statements start from.
struct Bases {
  long long id = 0;
  long long rowid = 0;
  long long index = 0;
};

void RunBound(KeyedDatabase& db, const std::string& sql, const std::string& userId, const Bases& bases) {
  sqlite3_stmt* statement = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK, "preparing a copy");
  if (const int me = sqlite3_bind_parameter_index(statement, ":me"))
    sqlite3_bind_text(statement, me, userId.c_str(), -1, SQLITE_TRANSIENT);
  const std::pair<const char*, long long> numbers[] = {
      {":base", bases.id}, {":rowbase", bases.rowid}, {":indexbase", bases.index}};
  for (const auto& [name, value] : numbers)
    if (const int place = sqlite3_bind_parameter_index(statement, name)) sqlite3_bind_int64(statement, place, value);
  const int result = sqlite3_step(statement);
  sqlite3_finalize(statement);
  db.check(result, SQLITE_DONE, "copying");
}

// The statements of one table: its rows, then its index rows.
struct TablePlan {
  std::string rowsSql;
  std::string indexSql;
};

TablePlan PlanTable(KeyedDatabase& db, const std::string& table) {
  for (const ReshapedTable& reshaped : kReshapedTables)
    if (table == reshaped.table) return {reshaped.rowsSql, reshaped.indexSql};
  TablePlan plan{PlainCopySql(db, table), std::string()};
  for (const IndexedTable& indexed : kIndexedTables)
    if (table == indexed.table) plan.indexSql = IndexSql(db, indexed);
  return plan;
}

}  // namespace

int RunLimitCopy(const std::string& newPath, const std::string& oldPath, const std::string& userId) {
  KeyedDatabase db(newPath, ImportPassphrase(), false);
  {
    sqlite3_stmt* attach = nullptr;
    db.check(sqlite3_prepare_v2(db.handle(), "attach database ? as old key ?", -1, &attach, nullptr), SQLITE_OK,
             "preparing the attach");
    const std::string key = ImportPassphrase();
    sqlite3_bind_text(attach, 1, oldPath.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(attach, 2, key.c_str(), -1, SQLITE_TRANSIENT);
    const int result = sqlite3_step(attach);
    sqlite3_finalize(attach);
    db.check(result, SQLITE_DONE, "attaching the old file");
  }
  int failed = 0;
  // Asked once, then kept: only this copy writes msg_index.
  long long indexBase = MaxOf(db, "id", "msg_index");
  for (const ImportTableEntry& entry : kImportTables) {
    if (entry.handler == SkipTable) continue;
    const std::string table = Utf16ToUtf8(entry.name);
    try {
      const TablePlan plan = PlanTable(db, table);
      const Bases bases{MaxOf(db, "id", table), MaxOf(db, "rowid", table), indexBase};
      db.exec("begin");
      if (!plan.rowsSql.empty()) RunBound(db, plan.rowsSql, userId, bases);
      if (!plan.indexSql.empty()) RunBound(db, plan.indexSql, userId, bases);
      db.exec("commit");
      // Index ids went up to the base plus the rowids the table gained.
      if (!plan.indexSql.empty()) indexBase += MaxOf(db, "rowid", table) - bases.rowid;
    } catch (const DatabaseError& error) {
      std::cerr << "limit copy of " << table << " failed: " << error.what() << "\n";
      ++failed;
      try {
        db.exec("rollback");
      } catch (const DatabaseError&) {
      }
    }
  }
  return failed;
}
