// What the target refuses is skipped and the copy goes on; every other
// failure takes the whole table back and reports -1.
#include <ostream>
#include <string>
#include <vector>

#include "import/handlers.h"
#include "tables_fixture.h"

namespace {

// The target already holds a row with the second old row's id (or key).
struct DuplicateCase {
  // The text PrintTo shows for the case.
  const char* name;
  // The import to run: 0 when the table went through, -1 when it failed.
  int (*handler)();
  // SQL run on the target first, holding the 'kept' row that collides with the second old row.
  const char* newRowsBefore;
  const char* oldRows;
  const char* newRows;
  std::vector<Row> expected;
};

void PrintTo(const DuplicateCase& c, std::ostream* out) { *out << c.name; }

// In every case, old row 2 (or its key) meets the target's 'kept' row. The expected rows keep
// 'kept' and still hold rows 1 and 3, so one refusal neither overwrites nor stops the copy.
// key_value reads main_version: id 3 becomes main_custom_version, 2 becomes main_un_version and 9
// becomes the empty key, so the refused row is (2, 'b'). last_msg and last_session read the old
// last_index table.
const DuplicateCase kDuplicateCases[] = {
    {"group_file", ImportGroupFile, "insert into group_file(id, name) values('f2', 'kept');",
     "insert into group_file(id, name) values('f1', 'a'), ('f2', 'b'), ('f3', 'c');",
     "select id, name from group_file order by id",
     {{"f1", "a"}, {"f2", "kept"}, {"f3", "c"}}},
    {"group_info", ImportGroupInfo, "insert into group_info(id, name) values('g2', 'kept');",
     "insert into group_info(id, name) values('g1', 'a'), ('g2', 'b'), ('g3', 'c');",
     "select id, name from group_info order by id",
     {{"g1", "a"}, {"g2", "kept"}, {"g3", "c"}}},
    {"group_room", ImportGroupRoom, "insert into group_room(id, name) values('r2', 'kept');",
     "insert into group_room(id, name) values('r1', 'a'), ('r2', 'b'), ('r3', 'c');",
     "select id, name from group_room order by id",
     {{"r1", "a"}, {"r2", "kept"}, {"r3", "c"}}},
    {"group_user", ImportGroupUser, "insert into group_user(id, uid) values(2, 'kept');",
     "insert into group_user(id, uid) values(1, 'a'), (2, 'b'), (3, 'c');",
     "select id, uid from group_user order by id",
     {{"1", "a"}, {"2", "kept"}, {"3", "c"}}},
    {"muc_room", ImportMucRoom, "insert into muc_room(id, name) values('m2', 'kept');",
     "insert into muc_room(id, name) values('m1', 'a'), ('m2', 'b'), ('m3', 'c');",
     "select id, name from muc_room order by id",
     {{"m1", "a"}, {"m2", "kept"}, {"m3", "c"}}},
    {"company_info", ImportCompanyInfo, "insert into company_info(id, code) values('c2', 'kept');",
     "insert into company_info(id, code) values('c1', 'a'), ('c2', 'b'), ('c3', 'c');",
     "select id, code from company_info order by id",
     {{"c1", "a"}, {"c2", "kept"}, {"c3", "c"}}},
    {"corp_config", ImportCorpConfig, "insert into corp_config(id, value) values('k2', 'kept');",
     "insert into corp_config(id, value) values('k1', 'a'), ('k2', 'b'), ('k3', 'c');",
     "select id, value from corp_config order by id",
     {{"k1", "a"}, {"k2", "kept"}, {"k3", "c"}}},
    {"dept_info", ImportDeptInfo, "insert into dept_info(id, name) values('d2', 'kept');",
     "insert into dept_info(id, name) values('d1', 'a'), ('d2', 'b'), ('d3', 'c');",
     "select id, name from dept_info order by id",
     {{"d1", "a"}, {"d2", "kept"}, {"d3", "c"}}},
    {"key_value", ImportKeyValue,
     "insert into key_value values('main_un_version', 'kept');",
     "insert into main_version values(3, 'a'), (2, 'b'), (9, 'c');",
     "select * from key_value order by key",
     {{"", "c"}, {"main_custom_version", "a"}, {"main_un_version", "kept"}}},
    {"org_config", ImportOrgConfig, "insert into org_config(id, cid) values(2, 'kept');",
     "insert into org_config(id, cid) values(1, 'a'), (2, 'b'), (3, 'c');",
     "select id, cid from org_config order by id",
     {{"1", "a"}, {"2", "kept"}, {"3", "c"}}},
    {"title_info", ImportTitleInfo, "insert into title_info(id, name) values('t2', 'kept');",
     "insert into title_info(id, name) values('t1', 'a'), ('t2', 'b'), ('t3', 'c');",
     "select id, name from title_info order by id",
     {{"t1", "a"}, {"t2", "kept"}, {"t3", "c"}}},
    {"user_dept_title", ImportUserDeptTitle,
     "insert into user_dept_title(id, user_id) values(2, 'kept');",
     "insert into user_dept_title(id, user_id) values(1, 'a'), (2, 'b'), (3, 'c');",
     "select id, user_id from user_dept_title order by id",
     {{"1", "a"}, {"2", "kept"}, {"3", "c"}}},
    {"user_info", ImportUserInfo, "insert into user_info(id, fullname) values('u2', 'kept');",
     "insert into user_info(id, fullname) values('u1', 'a'), ('u2', 'b'), ('u3', 'c');",
     "select id, fullname from user_info order by id",
     {{"u1", "a"}, {"u2", "kept"}, {"u3", "c"}}},
    {"window_layout", ImportWindowLayout, "insert into window_layout values(2, 'kept');",
     "insert into window_layout values(1, 'a'), (2, 'b'), (3, 'c');",
     "select * from window_layout order by id",
     {{"1", "a"}, {"2", "kept"}, {"3", "c"}}},
    {"last_msg", ImportLastMsg, "insert into last_msg(id, msg) values(2, 'kept');",
     "insert into last_index(id, msg, mtime) values(1, 'a', '2013-05-03'), (2, 'b', '2013-05-02'),"
     " (3, 'c', '2013-05-01');",
     "select id, msg from last_msg order by id",
     {{"1", "a"}, {"2", "kept"}, {"3", "c"}}},
    {"last_session", ImportLastSession, "insert into last_session(id, msg) values(2, 'kept');",
     "insert into last_index(id, type, msg, mtime) values(1, 0, 'a', '2013-05-03'),"
     " (2, 0, 'b', '2013-05-02'), (3, 0, 'c', '2013-05-01');",
     "select id, msg from last_session order by id",
     {{"1", "a"}, {"2", "kept"}, {"3", "c"}}},
};

// A TablesTest run once per DuplicateCase.
class DuplicateRows : public TablesTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateRows, RefusedRowIsSkippedAndLaterRowsArrive) {
  const DuplicateCase& c = GetParam();
  execTarget(c.newRowsBefore);
  execSource(c.oldRows);
  // A refused row still leaves the handler's result at 0.
  EXPECT_EQ(c.handler(), 0);
  EXPECT_EQ(target(c.newRows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, DuplicateRows, ::testing::ValuesIn(kDuplicateCases),
                         CaseName());

using TableFailures = TablesTest;

// The old group_room is redefined without a column that the copy reads. Two rows stand ready, and
// neither may reach the target.
TEST_F(TableFailures, MissingOldColumnCopiesNothing) {
  execSource(
      "drop table group_room;"
      "create table group_room(id TEXT, number TEXT, name TEXT, title TEXT, notice TEXT, "
      "createtime TEXT, membercount INTEGER, memberlimit INTEGER, owner TEXT, admin TEXT, "
      "member TEXT, address TEXT, setting INTEGER, last_msg_id TEXT, last_msg_time TEXT, "
      "file_share_count_limit INTEGER);"
      "insert into group_room(id) values('r1'), ('r2');");
  // The failure rolls the whole table back, so neither row is written.
  EXPECT_EQ(ImportGroupRoom(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_room"), 0);
}

// An old file with no muc_room at all counts as a failure, not as an empty copy.
TEST_F(TableFailures, MissingOldTableCopiesNothing) {
  execSource("drop table muc_room;");
  EXPECT_EQ(ImportMucRoom(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from muc_room"), 0);
}

// An old ft_rec without hash and temp_filename: fine while every task has
// its old file row, fatal for the table once one needs its file row made.
const char* const kFtRecWithoutFileColumns =
    "drop table ft_rec;"
    "create table ft_rec(id INTEGER PRIMARY KEY, task_id TEXT, sid TEXT, task_type INTEGER, "
    "type INTEGER, pack INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT, "
    "u_single_tos TEXT, dept_buddy TEXT, title_buddy TEXT, u_single_buddy TEXT, fs_node TEXT, "
    "fs_dir TEXT, fs_filename TEXT, from_type INTEGER, room_id TEXT, trans_size INTEGER, "
    "file_replace INTEGER, status INTEGER, stamp TEXT, mtime TEXT, lastmod TEXT, "
    "filepathname TEXT, direct_dir TEXT, filename TEXT, filesize INTEGER, fnote TEXT, "
    "failed_msg TEXT, img_abbr_type TEXT, img_abbr_len INTEGER, img_abbr_data BLOB);"
    "insert into ft_file(task_id) values('t1');";

// t1 has its old ft_file row, so no file row is built and the missing hash and temp_filename are
// never read. ft_file stays at 0 because ImportFtRec copies no old ft_file rows.
TEST_F(TableFailures, FtRecWithoutFileColumnsCopiesWhileNoTaskNeedsItsFileRow) {
  execSource(std::string(kFtRecWithoutFileColumns) +
             "insert into ft_rec(id, task_id) values(1, 't1');");
  EXPECT_EQ(ImportFtRec(), 0);
  EXPECT_EQ(target("select id, task_id from ft_rec"), (std::vector<Row>{{"1", "t1"}}));
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from ft_file"), 0);
}

// t2 has no old ft_file row, so its file row needs the missing columns. The whole table fails, and
// t1, which on its own copied, is gone too.
TEST_F(TableFailures, FtRecWithoutFileColumnsFailsWhenATaskNeedsItsFileRow) {
  execSource(std::string(kFtRecWithoutFileColumns) +
             "insert into ft_rec(id, task_id) values(1, 't1'), (2, 't2');");
  EXPECT_EQ(ImportFtRec(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from ft_rec"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from ft_file"), 0);
}

// abs() of the smallest 64-bit integer makes SQLite raise an integer overflow error. That is an
// error, not a constraint refusal, so it must not be skipped like one.
TEST_F(TableFailures, FtRecFailureTakesItsFileRowsBackToo) {
  // A file row the target cannot write (an error, not a refusal).
  execTarget(
      "create trigger ft_file_boom before insert on ft_file when new.task_id = 'boom' "
      "begin select abs(-9223372036854775807 - 1); end;");
  // No old ft_file rows exist, so both tasks need a file row. The file row for 'boom' hits the
  // trigger.
  execSource("insert into ft_rec(id, task_id) values(1, 't1'), (2, 'boom');");
  // The rollback removes t1's task and its file row, not only the row that failed.
  EXPECT_EQ(ImportFtRec(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from ft_rec"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from ft_file"), 0);
}

// raise(abort) refuses the insert the way a constraint does, so this task is skipped like a
// duplicate.
TEST_F(TableFailures, RefusedTaskGetsNoFileRowAndLaterTasksArrive) {
  execTarget(
      "create trigger ft_rec_refuse before insert on ft_rec when new.task_id = 'refused' "
      "begin select raise(abort, 'refused'); end;");
  execSource("insert into ft_rec(id, task_id) values(1, 't1'), (2, 'refused'), (3, 't3');");
  EXPECT_EQ(ImportFtRec(), 0);
  EXPECT_EQ(target("select id, task_id from ft_rec order by id"),
            (std::vector<Row>{{"1", "t1"}, {"3", "t3"}}));
  // Task ids 1 and 3 show that the refused row still used up id 2. File ids 1 and 2 show that it
  // got no file row and that none was numbered for it.
  EXPECT_EQ(target("select id, task_id from ft_file order by id"),
            (std::vector<Row>{{"1", "t1"}, {"2", "t3"}}));
}

// The old file has a zf_doc_event table too; its ids must not stand in.
TEST_F(TableFailures, ZfDocFileWithoutDocumentEventTableCopiesNothing) {
  // zf_doc_file ids continue after the target's zf_doc_event ids. Without that table the copy must
  // fail, and must not number from the old file's zf_doc_event.
  execTarget("drop table zf_doc_event;");
  execSource("insert into zf_doc_file(id) values(1);");
  EXPECT_EQ(ImportZfDocFile(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from zf_doc_file"), 0);
}

// The old file has a table of the same name: a table missing from the
// target must fail its copy, and the old file stays as it was.
TEST_F(TableFailures, MissingTargetTableFailsAndLeavesTheOldFileAlone) {
  execTarget("drop table group_user;");
  execSource(
      "drop table group_user;"
      "create table group_user(id INTEGER, gid TEXT, uid TEXT, rank INTEGER);"
      "insert into group_user values(1, 'g', 'a', 0), (2, 'g', 'b', 0);");
  EXPECT_EQ(ImportGroupUser(), -1);
  // Both old rows remain, so a failed copy leaves the old file unchanged.
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from group_user"), 2);
}

}  // namespace

