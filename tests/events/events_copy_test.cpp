// The event copy procedure: job_event's index rule, the group rule, NULLs,
// quotes, id bases, refused rows and tables that fail or are missing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/convert.h"
#include "import/handlers.h"
#include "tests/support/test_db.h"

namespace {

class EventCopy : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateBundledDatabases();
    SetMillisecondCounter(1);
  }

  // One job_event row; times carry milliseconds so they stay as they are.
  void addJob(int id, const std::string& jobid, const std::string& gtype, const std::string& name,
              const std::string& subject, const std::string& msg) {
    execSource("insert into job_event(id, mid, gid, gtype, jobtype, jobid, name, act, subject,"
               " u_creator, u_manager, status, u_from, u_tos, dept_tos, title_tos, u_single_tos,"
               " rtime, mtime, strurl, msg) values(" +
               std::to_string(id) + ", " + std::to_string(100 + id) + ", 'g', " + gtype + ", 1, " +
               jobid + ", " + name + ", 0, " + subject +
               ", '', '', 0, 'alice', 'bob', '', '', '',"
               " '2013-05-01 10:00:00.100', '2013-05-01 10:00:00.200', '', " + msg + ")");
  }

  void addTelex(int id, const std::string& msg) {
    execSource("insert into telex_event(id, mid, smsid, mobile_from, status, u_from, u_tos,"
               " dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, msg) values(" +
               std::to_string(id) + ", " + std::to_string(100 + id) +
               ", 's', 'm', 0, 'alice', 'bob', '', '', '', '2013-05-01 10:00:00.100',"
               " '2013-05-01 10:00:00.200', '', '" + msg + "')");
  }

  void addWeibo(int id, const std::string& gid, const std::string& gtype, const std::string& name) {
    execSource("insert into weibo_event(id, mid, gid, gtype, weiboid, name, u_creator, buildtime,"
               " act, status, u_from, u_tos, dept_tos, title_tos, u_single_tos, rtime, mtime,"
               " strurl, msg) values(" +
               std::to_string(id) + ", " + std::to_string(100 + id) + ", " + gid + ", " + gtype +
               ", 'w', " + name + ", '', '', '', 0, 'alice', 'bob', '', '', '',"
               " '2013-05-01 10:00:00.100', '2013-05-01 10:00:00.200', '', 'hi')");
  }

  // The index columns that tell the rows apart.
  std::vector<Row> index() {
    return target("select id, msg_id, group_id, group_type, type, msg from msg_index order by id");
  }
};

// Without a job id ("" or "0", whole texts) and in group type "9": type 15
// with subject and msg; otherwise type 14 with name, subject and msg.
TEST_F(EventCopy, JobEventChoosesIndexTypeByJobIdAndGroupType) {
  addJob(1, "''", "'9'", "'N'", "'S'", "'m'");
  addJob(2, "'0'", "'9'", "'N'", "'S'", "'m'");
  addJob(3, "'0'", "''", "'N'", "'S'", "'m'");
  addJob(4, "'12'", "'9'", "'N'", "'S'", "'m'");
  addJob(5, "'00'", "'9'", "'N'", "'S'", "'m'");
  addJob(6, "NULL", "'9'", "'N'", "'S'", "'m'");
  addJob(7, "'0'", "'09'", "'N'", "'S'", "'m'");

  ASSERT_EQ(ImportJobEvent(), 0);

  EXPECT_EQ(index(), (std::vector<Row>{
                         {"1", "1", "g", "9", "15", "S | m"},
                         {"2", "2", "g", "9", "15", "S | m"},
                         {"3", "3", "103", "", "14", "N | S | m"},
                         {"4", "4", "g", "9", "14", "N | S | m"},
                         {"5", "5", "g", "9", "14", "N | S | m"},
                         {"6", "6", "g", "9", "15", "S | m"},
                         {"7", "7", "g", "09", "14", "N | S | m"},
                     }));
}

// An empty or NULL gtype files the index row under the mid text with no
// group type; the event row still holds gid and gtype as read.
TEST_F(EventCopy, GroupRowWithoutGroupTypeIsIndexedUnderItsMid) {
  addWeibo(1, "'g8'", "''", "'a'");
  addWeibo(2, "'g8'", "NULL", "'b'");
  addWeibo(3, "'g8'", "'7'", "'c'");

  ASSERT_EQ(ImportWeiboEvent(), 0);

  EXPECT_EQ(target("select id, mid, gid, gtype from weibo_event order by id"),
            (std::vector<Row>{{"1", "101", "g8", ""}, {"2", "102", "g8", ""}, {"3", "103", "g8", "7"}}));
  EXPECT_EQ(index(), (std::vector<Row>{{"1", "1", "101", "", "22", "a | hi"},
                                       {"2", "2", "102", "", "22", "b | hi"},
                                       {"3", "3", "g8", "7", "22", "c | hi"}}));
}

// NULL mid writes "0" (as text) and files the index row under "0"; NULL
// texts are empty, NULL integers 0; an empty time stays empty and uses no
// counter value, a time with milliseconds stays as it is.
TEST_F(EventCopy, NullFieldsAreWrittenAsEmptyTextsAndZeros) {
  execSource("insert into filecab_event(id, mtime) values(1, '2013-05-01 10:00:00.250')");

  ASSERT_EQ(ImportFilecabEvent(), 0);

  EXPECT_EQ(target("select * from filecab_event"),
            (std::vector<Row>{{"1", "0", "", "0", "", "", "", "0", "", "", "", "", "", "",
                               "2013-05-01 10:00:00.250", "", ""}}));
  EXPECT_EQ(target("select typeof(mid) from filecab_event"), (std::vector<Row>{{"text"}}));
  EXPECT_EQ(target("select * from msg_index"),
            (std::vector<Row>{{"1", "1", "", "0", "", "17", "", "", "2013-05-01 10:00:00.250", " | "}}));
  EXPECT_EQ(MillisecondCounter(), 1);
}

// Apostrophes are stored once, as read, in the event row and the index text.
TEST_F(EventCopy, ApostrophesAreStoredAsRead) {
  addJob(1, "'j1'", "'1'", "'O''Brien''s plan'", "'it''s due'", "'don''t'");
  addWeibo(2, "'g'", "'7'", "'Bob''s post'");

  ASSERT_EQ(ImportJobEvent(), 0);
  ASSERT_EQ(ImportWeiboEvent(), 0);

  EXPECT_EQ(target("select name, subject, msg from job_event"),
            (std::vector<Row>{{"O'Brien's plan", "it's due", "don't"}}));
  EXPECT_EQ(target("select name from weibo_event"), (std::vector<Row>{{"Bob's post"}}));
  EXPECT_EQ(target("select msg from msg_index order by id"),
            (std::vector<Row>{{"O'Brien's plan | it's due | don't"}, {"Bob's post | hi"}}));
}

// Each member takes the ids after the target's largest: its own table for
// the event ids, msg_index for the index ids, which the next member continues.
TEST_F(EventCopy, IdsFollowTheTargetAndContinueFromMemberToMember) {
  execTarget("insert into job_event(id) values(7); insert into msg_index(id) values(40);");
  addJob(1, "'j1'", "'1'", "'N'", "'S'", "'m'");
  addJob(2, "'j2'", "'1'", "'N'", "'S'", "'m'");
  addTelex(3, "t");

  ASSERT_EQ(ImportJobEvent(), 0);
  ASSERT_EQ(ImportTelexEvent(), 0);

  EXPECT_EQ(target("select id, mid from job_event order by id"),
            (std::vector<Row>{{"7", "NULL"}, {"8", "101"}, {"9", "102"}}));
  EXPECT_EQ(target("select id, msg_id, type from msg_index where id > 40 order by id"),
            (std::vector<Row>{{"41", "8", "14"}, {"42", "9", "14"}, {"43", "1", "9"}}));
}

// An old table without a column its member reads leaves nothing of that
// table behind; the tables before and after it are not touched.
TEST_F(EventCopy, MissingOldColumnRollsBackOnlyThatTable) {
  addTelex(1, "first");
  execSource("drop table task_event;"
             "create table task_event(id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT,"
             " eid TEXT, name TEXT, title TEXT, subject TEXT, status INTEGER, u_from TEXT,"
             " u_tos TEXT, dept_tos TEXT, title_tos TEXT, u_single_tos TEXT, rtime TEXT,"
             " mtime TEXT, strurl TEXT, msg TEXT);"
             "insert into task_event(id, mid, name, msg) values(1, 5, 'T', 'x');");
  addWeibo(2, "'g'", "'7'", "'w'");

  EXPECT_EQ(ImportTelexEvent(), 0);
  EXPECT_EQ(ImportTaskEvent(), -1);
  EXPECT_EQ(ImportWeiboEvent(), 0);

  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from task_event"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from telex_event"), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from weibo_event"), 1);
  EXPECT_EQ(target("select id, type, msg from msg_index order by id"),
            (std::vector<Row>{{"1", "9", "first"}, {"2", "22", "w | hi"}}));
}

// zf_doc_event keeps old ids: one the target already holds is refused, and
// that row gets no index row and uses no index id.
TEST_F(EventCopy, RefusedRowIsSkippedWithItsIndexRow) {
  execTarget("insert into zf_doc_event(id, msg) values(2, 'there before')");
  execSource("insert into zf_doc_event(id, mid, msg) values(1, 11, 'a');"
             "insert into zf_doc_event(id, mid, msg) values(2, 12, 'b');"
             "insert into zf_doc_event(id, mid, msg) values(3, 13, 'c');");

  ASSERT_EQ(ImportZfDocEvent(), 0);

  EXPECT_EQ(target("select id, mid, msg from zf_doc_event order by id"),
            (std::vector<Row>{{"1", "11", "a"}, {"2", "NULL", "there before"}, {"3", "13", "c"}}));
  EXPECT_EQ(target("select id, msg_id, group_id, msg from msg_index order by id"),
            (std::vector<Row>{{"1", "1", "11", "a"}, {"2", "3", "13", "c"}}));
}

TEST_F(EventCopy, EmptyOldTableCommitsNothing) {
  EXPECT_EQ(ImportMemoEvent(), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from memo_event"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 0);
}

TEST_F(EventCopy, SourceWithoutTheTableWritesNothing) {
  execSource("drop table portal_event");
  EXPECT_EQ(ImportPortalEvent(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from portal_event"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 0);
}

// Without the target table nothing is written, neither into the target nor
// into the old file that shares a table of the same name.
TEST_F(EventCopy, TargetWithoutTheTableWritesNothing) {
  execSource("insert into myplan_event(id, mid, rtime) values(1, 5, '2013-05-01 10:00:00')");
  execTarget("drop table myplan_event");
  EXPECT_EQ(ImportMyplanEvent(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 0);
  EXPECT_EQ(source("select id, mid, rtime from myplan_event"),
            (std::vector<Row>{{"1", "5", "2013-05-01 10:00:00"}}));
}

}  // namespace
