// Each event member on a small fixture: the values of its new row in column
// order and its index row, written out value by value.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/convert.h"
#include "import/handlers.h"
#include "tests/support/test_db.h"

namespace {

// Every fixture row: rtime and mtime without milliseconds get the counter
// values 1 and 2 in that order.
constexpr const char* kR = "2013-05-01 10:20:30.001";
// The old mtime is read second in the row, so it takes counter value 2 and gains ".002"; each
// expected index row carries this same mtime, so the index time is the event's mtime after the
// milliseconds are added.
constexpr const char* kM = "2013-05-01 10:20:31.002";

// One member's test data. The handler returns 0 when the table is copied. Both expected lists are
// compared in "order by id" and hold every value in its text form, with "NULL" standing for a
// NULL.
struct MemberCase {
  const char* table;
  int (*handler)();
  // May hold several statements separated by semicolons; the zf_doc_event entry uses this to
  // insert two rows.
  const char* oldRows;  // inserted into the old table
  // Compared with "select *", so the values follow the target table's column order. The id is 1
  // because the target starts empty and new ids follow its largest one. zf_doc_event is the
  // exception: it keeps the old ids.
  std::vector<Row> events;
  // The expected msg_index rows, one for each event row, with the index ids starting at 1. Members
  // without a group, such as filecab_event, file the index row under the mid text "101" and leave
  // the group type empty. The type number differs for each member, for example 19 for
  // auditing_event and 9 for telex_event.
  std::vector<Row> index;
};

// Defined in the same namespace as MemberCase, so gtest finds it by argument-dependent lookup.
// Failure messages then show the table name instead of the struct's raw bytes.
void PrintTo(const MemberCase& memberCase, std::ostream* out) { *out << memberCase.table; }

// Thirteen members, each filling every column with its own value, so a value copied into the wrong
// column shows up in the comparison.
const MemberCase kCases[] = {
    {"auditing_event", ImportAuditingEvent,
     "insert into auditing_event(id, mid, auditingid, act, result, orig_request, status, u_from,"
     " u_tos, dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, msg) values(9, 101, 'au7',"
     " 'approve', 'passed', 'req9', 3, 'alice', 'bob', 'd1', 't1', 's1', '2013-05-01 10:20:30',"
     " '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "au7", "approve", "passed", "req9", "3", "alice", "bob", "d1", "t1", "s1", kR, kM,
       "http://u", "hello"}},
     {{"1", "1", "alice", "101", "", "19", "alice", "bob", kM, "hello"}}},

    {"client_event", ImportClientEvent,
     "insert into client_event(id, mid, gid, gtype, clientid, name, act, status, u_from, u_tos,"
     " dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, msg) values(9, 101, 'g1', 'gt1',"
     " 'c5', 'Client', 'open', 3, 'alice', 'bob', 'd1', 't1', 's1', '2013-05-01 10:20:30',"
     " '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "g1", "gt1", "c5", "Client", "open", "3", "alice", "bob", "d1", "t1", "s1", kR, kM,
       "http://u", "hello"}},
     {{"1", "1", "alice", "g1", "gt1", "23", "alice", "bob", kM, "Client | hello"}}},

    {"filecab_event", ImportFilecabEvent,
     "insert into filecab_event(id, mid, cabid, act, cabname, folder, file, status, u_from, u_tos,"
     " dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, msg) values(9, 101, 'cab1', 4,"
     " 'Cabinet', 'docs', 'a.txt', 3, 'alice', 'bob', 'd1', 't1', 's1', '2013-05-01 10:20:30',"
     " '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "cab1", "4", "Cabinet", "docs", "a.txt", "3", "alice", "bob", "d1", "t1", "s1", kR,
       kM, "http://u", "hello"}},
     {{"1", "1", "alice", "101", "", "17", "alice", "bob", kM, "Cabinet | hello"}}},

    {"job_event", ImportJobEvent,
     "insert into job_event(id, mid, gid, gtype, jobtype, jobid, name, act, subject, u_creator,"
     " u_manager, status, u_from, u_tos, dept_tos, title_tos, u_single_tos, rtime, mtime, strurl,"
     " msg) values(9, 101, 'g2', '1', 6, 'j8', 'Build', 2, 'Nightly', 'cre', 'man', 3, 'alice',"
     " 'bob', 'd1', 't1', 's1', '2013-05-01 10:20:30', '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "g2", "1", "6", "j8", "Build", "2", "Nightly", "cre", "man", "3", "alice", "bob",
       "d1", "t1", "s1", kR, kM, "http://u", "hello"}},
     {{"1", "1", "alice", "g2", "1", "14", "alice", "bob", kM, "Build | Nightly | hello"}}},

    {"mainline_event", ImportMainlineEvent,
     "insert into mainline_event(id, mid, gid, gtype, mainlineid, name, act, subject, u_creator,"
     " buildtime, status, u_from, u_tos, dept_tos, title_tos, u_single_tos, rtime, mtime, strurl,"
     " msg) values(9, 101, 'g3', '2', 'ml1', 'Line', 'move', 'Sub', 'cre', 'bt', 3, 'alice', 'bob',"
     " 'd1', 't1', 's1', '2013-05-01 10:20:30', '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "g3", "2", "ml1", "Line", "move", "Sub", "cre", "bt", "3", "alice", "bob", "d1",
       "t1", "s1", kR, kM, "http://u", "hello"}},
     {{"1", "1", "alice", "g3", "2", "20", "alice", "bob", kM, "Line | Sub | hello"}}},

    // comment stands between strurl and msg.
    {"memo_event", ImportMemoEvent,
     "insert into memo_event(id, mid, gid, gtype, memoid, u_creator, buildtime, act, type, status,"
     " u_from, u_tos, dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, comment, msg)"
     " values(9, 101, 'g4', '3', 'me1', 'cre', 'bt', 'add', 'note', 3, 'alice', 'bob', 'd1', 't1',"
     " 's1', '2013-05-01 10:20:30', '2013-05-01 10:20:31', 'http://u', 'remark', 'hello')",
     {{"1", "101", "g4", "3", "me1", "cre", "bt", "add", "note", "3", "alice", "bob", "d1", "t1", "s1",
       kR, kM, "http://u", "remark", "hello"}},
     {{"1", "1", "alice", "g4", "3", "18", "alice", "bob", kM, "remark | hello"}}},

    // The index text leaves out the title.
    {"myplan_event", ImportMyplanEvent,
     "insert into myplan_event(id, mid, gid, gtype, planid, act, title, plantime, status, u_from,"
     " u_tos, dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, msg) values(9, 101, 'g5',"
     " '4', 'p1', 1, 'Title', '2013-06-01', 3, 'alice', 'bob', 'd1', 't1', 's1',"
     " '2013-05-01 10:20:30', '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "g5", "4", "p1", "1", "Title", "2013-06-01", "3", "alice", "bob", "d1", "t1", "s1",
       kR, kM, "http://u", "hello"}},
     {{"1", "1", "alice", "g5", "4", "7", "alice", "bob", kM, "2013-06-01 | hello"}}},

    {"portal_event", ImportPortalEvent,
     "insert into portal_event(id, mid, gid, gtype, eid, type, name, title, status, u_from, u_tos,"
     " dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, msg) values(9, 101, 'g6', '5', 'e1',"
     " 8, 'Portal', 'News', 3, 'alice', 'bob', 'd1', 't1', 's1', '2013-05-01 10:20:30',"
     " '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "g6", "5", "e1", "8", "Portal", "News", "3", "alice", "bob", "d1", "t1", "s1", kR,
       kM, "http://u", "hello"}},
     {{"1", "1", "alice", "g6", "5", "4", "alice", "bob", kM, "News | hello"}}},

    {"task_event", ImportTaskEvent,
     "insert into task_event(id, mid, gid, gtype, eid, name, num, title, subject, status, u_from,"
     " u_tos, dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, msg) values(9, 101, 'g7',"
     " '6', 'e2', 'Task', 'n3', 'TT', 'Sub', 3, 'alice', 'bob', 'd1', 't1', 's1',"
     " '2013-05-01 10:20:30', '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "g7", "6", "e2", "Task", "n3", "TT", "Sub", "3", "alice", "bob", "d1", "t1", "s1",
       kR, kM, "http://u", "hello"}},
     {{"1", "1", "alice", "g7", "6", "5", "alice", "bob", kM, "Task|Sub|hello"}}},

    {"telex_event", ImportTelexEvent,
     "insert into telex_event(id, mid, smsid, mobile_from, status, u_from, u_tos, dept_tos,"
     " title_tos, u_single_tos, rtime, mtime, strurl, msg) values(9, 101, 'sms1', '13800', 3,"
     " 'alice', 'bob', 'd1', 't1', 's1', '2013-05-01 10:20:30', '2013-05-01 10:20:31', 'http://u',"
     " 'hello')",
     {{"1", "101", "sms1", "13800", "3", "alice", "bob", "d1", "t1", "s1", kR, kM, "http://u",
       "hello"}},
     {{"1", "1", "alice", "101", "", "9", "alice", "bob", kM, "hello"}}},

    {"weibo_event", ImportWeiboEvent,
     "insert into weibo_event(id, mid, gid, gtype, weiboid, name, u_creator, buildtime, act,"
     " status, u_from, u_tos, dept_tos, title_tos, u_single_tos, rtime, mtime, strurl, msg)"
     " values(9, 101, 'g8', '7', 'w1', 'Post', 'cre', 'bt', 'like', 3, 'alice', 'bob', 'd1', 't1',"
     " 's1', '2013-05-01 10:20:30', '2013-05-01 10:20:31', 'http://u', 'hello')",
     {{"1", "101", "g8", "7", "w1", "Post", "cre", "bt", "like", "3", "alice", "bob", "d1", "t1", "s1",
       kR, kM, "http://u", "hello"}},
     {{"1", "1", "alice", "g8", "7", "22", "alice", "bob", kM, "Post | hello"}}},

    // strval in the place of strurl (the old table has no strurl at all).
    {"worklog_event", ImportWorklogEvent,
     "insert into worklog_event(id, mid, gid, gtype, logid, act, logtime, status, u_from, u_tos,"
     " dept_tos, title_tos, u_single_tos, rtime, mtime, strval, msg) values(9, 101, 'g9', '8', 'l1',"
     " 2, 'lt', 3, 'alice', 'bob', 'd1', 't1', 's1', '2013-05-01 10:20:30', '2013-05-01 10:20:31',"
     " 'sv', 'hello')",
     {{"1", "101", "g9", "8", "l1", "2", "lt", "3", "alice", "bob", "d1", "t1", "s1", kR, kM, "sv",
       "hello"}},
     {{"1", "1", "alice", "g9", "8", "8", "alice", "bob", kM, "hello"}}},

    // Keeps the old ids, 64-bit ones too, in the order the source returns them.
    {"zf_doc_event", ImportZfDocEvent,
     "insert into zf_doc_event(id, mid, status, u_from, u_tos, dept_tos, title_tos, u_single_tos,"
     " rtime, mtime, strurl, msg) values(5000000000, 101, 3, 'alice', 'bob', 'd1', 't1', 's1',"
     " '2013-05-01 10:20:30', '2013-05-01 10:20:31', 'http://u', 'hello');"
     "insert into zf_doc_event(id, mid, status, u_from, u_tos, dept_tos, title_tos, u_single_tos,"
     " rtime, mtime, strurl, msg) values(-7, 102, 0, 'carol', 'dan', '', '', '',"
     " '2013-05-02 08:00:00.500', '2013-05-02 08:00:01.750', '', 'second')",
     {{"-7", "102", "0", "carol", "dan", "", "", "", "2013-05-02 08:00:00.500",
       "2013-05-02 08:00:01.750", "", "second"},
      {"5000000000", "101", "3", "alice", "bob", "d1", "t1", "s1", kR, kM, "http://u", "hello"}},
     {{"1", "-7", "carol", "102", "", "16", "carol", "dan", "2013-05-02 08:00:01.750", "second"},
      {"2", "5000000000", "alice", "101", "", "16", "alice", "bob", kM, "hello"}}},
};

// Adds nothing to the fixture; each parameter gets a fresh SetUp, and the test body creates the
// databases itself.
class EventMembers : public ImportFixture, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(EventMembers, CopiesRowsInColumnOrderWithOneIndexRowEach) {
  // Refers to an element of kCases; ValuesIn copied that array when the suite was instantiated.
  const MemberCase& memberCase = GetParam();
  // Must come before execSource, because the old tables the inserts target are created here along
  // with the target tables.
  CreateBundledDatabases();
  execSource(memberCase.oldRows);
  // Set after the inserts and just before the handler, so that only the handler's reads use the
  // counter. For zf_doc_event, the row with id -7 already has milliseconds and takes no counter
  // value. The 5000000000 row's plain times then get .001 and .002, which matches kR and kM.
  SetMillisecondCounter(1);

  // 0 means the table was copied and committed; the other event tests expect -1 when an old table
  // or column is missing.
  EXPECT_EQ(memberCase.handler(), 0);

  // For zf_doc_event, "order by id" puts -7 before 5000000000. The index ids 1 and 2 follow the
  // order in which the rows were read, so the -7 row, read first, has index id 1.
  EXPECT_EQ(target(std::string("select * from ") + memberCase.table + " order by id"),
            memberCase.events);
  // Whole rows in msg_index column order. The third and seventh values both show the sender, the
  // ninth the mtime, and the last the index text joined with " | ".
  EXPECT_EQ(target("select * from msg_index order by id"), memberCase.index);
}

// The test name comes from the table name. Every name in kCases is unique and made only of letters
// and underscores, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(EachMember, EventMembers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MemberCase>& param) {
                           return std::string(param.param.table);
                         });

}  // namespace
