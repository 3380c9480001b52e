// The message tables together: index ids running on from table to table,
// the columns each table requires, and the kind each value is stored as.
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "import/db_failure.h"
#include "tests/messages/messages_fixture.h"

namespace {

using MessagesTogether = MessagesTest;

// One old message table as the tests drive it: its source name, the import function that copies
// it, and the columns that function reads. The tests expect 0 from the function when the table
// went in and -1 when it failed.
struct Table {
  const char* name;
  int (*handler)();
  // Every old column the handler reads.
  std::vector<std::string> columns;
};

// Built once on first call and handed out by reference. This order is the order
// IndexIdsRunOnFromTableToTable runs the imports in, and so decides which table's rows take the
// lower index ids: chat_msg gets 11, ext_msg 12, group_msg 13 and so on, while ext_msg_nc adds no
// index row of its own.
const std::vector<Table>& AllTables() {
  static const std::vector<Table> tables = {
      {"chat_msg",
       ImportChatMsg,
       {"type", "act", "u_from", "u_to", "mtime", "face", "msg", "addition", "msg_id", "font",
        "ft_taskid", "state"}},
      {"ext_msg",
       ImportExtMsg,
       {"mid",         "re_mid",     "stamp",        "re_stamp",  "mtime",    "msg",
        "re_msg",      "subject",    "re_subject",   "re_font",   "font",     "u_single_buddy",
        "title_buddy", "dept_buddy", "u_single_tos", "title_tos", "dept_tos", "u_tos",
        "u_from",      "re_face",    "face",         "status",    "nc",       "multi",
        "source",      "category",   "type"}},
      {"ext_msg_nc", ImportExtMsgNc, {"mid", "re_mid", "u_tos", "status"}},
      {"group_msg",
       ImportGroupMsg,
       {"mtime", "type", "face", "msg", "u_tos", "u_from", "msg_id", "group_id", "font",
        "attachment_id", "msg_invalid", "state"}},
      {"muc_msg",
       ImportMucMsg,
       {"type", "act", "mtime", "face", "msg", "addition", "room_id", "msg_id", "u_tos", "u_from",
        "font", "ft_taskid", "state"}},
      {"sms_msg",
       ImportSmsMsg,
       {"mid", "stamp", "mtime", "rtime", "msg", "strval", "u_single_buddy", "title_buddy",
        "dept_buddy", "u_single_tos", "title_tos", "dept_tos", "u_tos", "mobile_tos", "mobile_from",
        "u_from", "u_operator", "status", "type"}},
      {"system_msg",
       ImportSystemMsg,
       {"mtime", "rtime", "msg", "strurl", "title", "type", "status"}},
  };
  return tables;
}

// An old table with the given columns (and an id) holding one row of NULLs.
std::string OldTableSql(const Table& table, const std::string& without) {
  // The source table is dropped and made again with untyped columns, leaving out the one named by
  // without. An empty without matches no listed name and keeps them all. For chat_msg without
  // "act" this gives "drop table chat_msg; create table chat_msg(id INTEGER PRIMARY KEY, type,
  // u_from, ...); insert into chat_msg default values;".
  std::string sql = std::string("drop table ") + table.name + "; create table " + table.name +
                    "(id INTEGER PRIMARY KEY";
  for (const std::string& column : table.columns)
    if (column != without) sql += ", " + column;
  return sql + "); insert into " + table.name + " default values;";
}

TEST_F(MessagesTogether, IndexIdsRunOnFromTableToTable) {
  // Each target table already holds one row at a different id. Copied rows must continue from
  // their own table's highest id (chat_msg 100 gives 101 and 102), and index rows from msg_index's
  // highest id (10 gives 11).
  execTarget(R"(insert into msg_index(id) values(10);
    insert into chat_msg(id) values(100); insert into ext_msg(id) values(400);
    insert into group_msg(id) values(200); insert into muc_msg(id) values(300);
    insert into sms_msg(id) values(500); insert into system_msg(id) values(600);)");
  execSource(R"(
    insert into chat_msg(type, u_from, u_to, msg) values(0, 'me', 'bob', 'c1'), (3, 'me', 'bob', 'c2');
    insert into ext_msg(mid, u_from, subject, msg) values(77, 'ann', 's', 'e1');
    insert into ext_msg_nc(mid, u_tos) values(77, 'bob');
    insert into group_msg(group_id, type, u_from, msg) values('g', 1, 'ann', 'g1'), ('g', 0, 'ann', 'g2');
    insert into muc_msg(room_id, type, act, u_from, msg) values('r', 0, 0, 'ann', 'm1');
    insert into sms_msg(mid, u_from, msg) values(88, 'ann', 's1');
    insert into system_msg(title, msg) values('t', 'y1');)");

  // Registry order.
  for (const Table& table : AllTables()) EXPECT_EQ(table.handler(), 0) << table.name;

  // There is only one index row per table. The chat row of type 3 and the group row of type 1 are
  // copied, as the next check shows, but get no index row, and ext_msg_nc adds none. msg_id points
  // at the copied row's new id, such as 101 for the first chat row, and ext_msg joins subject and
  // msg as "s | e1".
  EXPECT_EQ(target("select id, msg_id, msg_uid, group_id, group_type, type, msg from msg_index "
                   "where id > 10 order by id"),
            (Rows{{"11", "101", "bob", "bob", "SUC", "0", "c1"},
                  {"12", "401", "ann", "77", "", "2", "s | e1"},
                  {"13", "202", "ann", "g", "GROUP", "24", "g2"},
                  {"14", "301", "ann", "r", "MUC", "1", "m1"},
                  {"15", "501", "ann", "88", "", "10", "s1"},
                  {"16", "601", "", "601", "", "21", "t | y1 "}}));
  // Every source row reached its table, whether indexed or not; ext_msg_nc is checked only by its
  // count.
  EXPECT_EQ(
      target("select (select group_concat(id) from chat_msg), "
             "(select group_concat(id) from group_msg), (select group_concat(id) from muc_msg), "
             "(select group_concat(id) from ext_msg), (select group_concat(id) from sms_msg), "
             "(select group_concat(id) from system_msg), (select count(*) from ext_msg_nc)"),
      (Rows{{"100,101,102", "200,201,202", "300,301", "400,401", "500,501", "600,601", "1"}}));
}

// The source group_msg is made again without msg_invalid, one of the columns ImportGroupMsg reads.
// That import fails, while the tables before and after it go in.
TEST_F(MessagesTogether, AMissingColumnRollsBackOnlyItsTable) {
  execSource(R"(
    insert into chat_msg(type, u_from, u_to, msg) values(0, 'me', 'bob', 'c1');
    drop table group_msg;
    create table group_msg(id INTEGER PRIMARY KEY, group_id, type, u_from, u_tos, mtime, face,
                           font, msg, msg_id, attachment_id, state);
    insert into group_msg(group_id, type, u_from, msg) values('g', 0, 'ann', 'g1'), ('g', 0, 'ann', 'g2');
    insert into muc_msg(room_id, type, u_from, msg) values('r', 0, 'ann', 'm1');)");

  EXPECT_EQ(ImportChatMsg(), 0);
  EXPECT_EQ(ImportGroupMsg(), -1);
  EXPECT_EQ(ImportMucMsg(), 0);

  // Nothing of the failed table stays in the target. Both remaining index rows have msg_id 1, each
  // being the first row copied into its own empty table.
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 0);
  // The failed table's index ids are taken by the next table.
  EXPECT_EQ(target("select id, msg_id, group_type, msg from msg_index order by id"),
            (Rows{{"1", "1", "SUC", "c1"}, {"2", "1", "MUC", "m1"}}));
}

// A new chat_msg whose u_peer and mtime stand the other way round would take
// peers for times: the table fails, naming the column, and nothing is written.
TEST_F(MessagesTogether, NewTableWithColumnsSwappedFailsAndWritesNothing) {
  // The target's chat_msg is made with mtime sixth and u_peer seventh, counting id as first. The
  // import compares these places before writing and reports the first column out of place, as the
  // expected message shows.
  execTarget(
      "drop table chat_msg; create table chat_msg(id INTEGER PRIMARY KEY, type INTEGER, ft_taskid TEXT, "
      "face INTEGER, font TEXT, mtime TEXT, u_peer TEXT, msg TEXT, msg_text TEXT, msg_id TEXT, msg_seq TEXT, "
      "reserve1 TEXT, reserve2 TEXT, state INTEGER, addition TEXT);");
  execSource("insert into chat_msg(u_from, u_to, type, msg, mtime) values('Me', 'bob', 0, 'hi', '2013-05-01');");
  EXPECT_EQ(ImportChatMsg(), -1);
  EXPECT_EQ(Utf16ToUtf8(LastDbFailure().message),
            "the new chat_msg has mtime as column 6 where the copy writes u_peer");
  // The fixture's connection to the target is closed, and each count below is read through a fresh
  // open of its path.
  CloseTargetDb();
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);
  // The index is empty too: neither a message row nor an index row is written once the check
  // fails.
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 0);
}

// For each table, each read column is left out of the old table in turn. The import must then fail
// and leave both the table and msg_index empty, which written checks as one sum. Afterwards the
// full table is made again, and its single row must import.
TEST_F(MessagesTogether, EveryColumnReadMustExist) {
  OpenDb source(sourcePath());
  OpenDb target(targetPath());
  for (const Table& table : AllTables()) {
    const std::string written = std::string("select (select count(*) from ") + table.name +
                                ") + (select count(*) from msg_index)";
    for (const std::string& missing : table.columns) {
      // OldTableSql drops the table first, so each pass replaces the previous pass's table instead
      // of adding to it.
      source.exec(OldTableSql(table, missing));
      EXPECT_EQ(table.handler(), -1) << table.name << " without " << missing;
      EXPECT_EQ(target.value(written), "0") << table.name << " without " << missing;
    }
    // With every column the same row goes in.
    source.exec(OldTableSql(table, ""));
    EXPECT_EQ(table.handler(), 0) << table.name;
    EXPECT_EQ(target.value(std::string("select count(*) from ") + table.name), "1") << table.name;
    // Clearing the copied row and its index row lets the next table's written sum start from 0.
    target.exec(std::string("delete from ") + table.name + "; delete from msg_index;");
  }
}

// Each target message table is replaced by an untyped copy before its import, so typeof reports
// how the import bound each value. No expected letter is n, so no column is left NULL in the copy,
// even though the source row holds only defaults.
TEST_F(MessagesTogether, ValuesKeepTheKindTheirPlaceGivesThem) {
  struct Layout {
    const char* name;
    int (*handler)();
    // i: stored as an integer, t: stored as text, one letter per column.
    const char* kinds;
  };
  const Layout layouts[] = {
      {"chat_msg", ImportChatMsg, "iititttttttttit"},
      {"group_msg", ImportGroupMsg, "iiiitttttttttttit"},
      {"muc_msg", ImportMucMsg, "iititttttttttitt"},
      {"ext_msg", ImportExtMsg, "ittiiiiiittttttttititttttttt"},
      {"ext_msg_nc", ImportExtMsgNc, "ttit"},
      {"sms_msg", ImportSmsMsg, "itiitttttttttttttttt"},
      {"system_msg", ImportSystemMsg, "ittitttt"},
  };
  OpenDb source(sourcePath());
  OpenDb target(targetPath());
  // msg_index is made untyped as well, for the check on its kinds at the end.
  target.exec(
      "drop table msg_index; create table msg_index(id INTEGER PRIMARY KEY, msg_id, msg_uid, "
      "group_id, group_type, type, u_from, u_tos, mtime, msg);");
  for (const Layout& layout : layouts) {
    const std::string name = layout.name;
    // The bundled table's columns again, without a declared type: each
    // stores its value as it was bound.
    const std::vector<Row> columns = QueryRows(targetPath(), "pragma table_info(" + name + ")");
    // There is one letter per column, in the target's own column order; chat_msg has 15 of each.
    ASSERT_EQ(columns.size(), std::string(layout.kinds).size()) << name;
    std::string create = "drop table " + name + "; create table " + name + "(";
    std::string kinds = "select ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string& columnName = columns[i][1];
      create += (i == 0 ? "" : ", ") + columnName;
      // The query joins each column's first typeof letter, so the kinds integer, integer, text
      // read as "iit".
      kinds += std::string(i == 0 ? "" : " || ") + "substr(typeof(" + columnName + "), 1, 1)";
    }
    target.exec(create + ");");
    // The source table keeps its own layout, and each pass adds one row written with defaults
    // only.
    source.exec("insert into " + name + " default values;");

    ASSERT_EQ(layout.handler(), 0) << name;
    EXPECT_EQ(target.value(kinds + " from " + name), layout.kinds) << name;
  }
  // Index rows: ids and kind codes are integers, everything else text.
  EXPECT_EQ(
      target.value("select group_concat(distinct typeof(id) || typeof(msg_id) || "
                   "typeof(msg_uid) || typeof(group_id) || typeof(group_type) || typeof(type) "
                   "|| typeof(u_from) || typeof(u_tos) || typeof(mtime) || typeof(msg)) "
                   "from msg_index"),
      "integerintegertexttexttextintegertexttexttexttext");
  // Seven tables give six index rows, because ext_msg_nc adds none, as in
  // IndexIdsRunOnFromTableToTable.
  EXPECT_EQ(target.value("select count(*) from msg_index"), "6");
}

}  // namespace
