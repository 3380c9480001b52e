// File-transfer records: new ids after the target's largest, the task's kind
// code and directory text, its thumbnail bytes, and the file row made for a
// task whose old file row is missing.
#include <string>
#include <vector>

#include "import/handlers.h"
#include "tables_fixture.h"

namespace {

using FilesTest = TablesTest;

TEST_F(FilesTest, FtFileRowsFollowTheLargestIdWithLastmodNormalised) {
  // The target's largest id is 40, so the three old rows, whatever their ids, become 41, 42 and
  // 43.
  execTarget("insert into ft_file(id, task_id) values(40, 'old');");
  // A doubled quote in SQL is one quote in the value. 5000000000 does not fit 32 bits, so a
  // narrower read would change it.
  execSource(
      "insert into ft_file values(1, 't1', 'a''b.txt', 'C:\\dl\\a''b.txt', 'C:\\tmp\\x.part', "
      "5000000000, 1024, '2013-05-01 10:20:30', 'h1');"
      "insert into ft_file(id, task_id, lastmod) values(2, 't2', '2013-05-02 11:00:00.250');"
      "insert into ft_file(id, task_id, filename, filesize, trans_size, hash) "
      "values(3, 't3', 'c.txt', 1, 1, 'h3');");

  EXPECT_EQ(ImportFtFile(), 0);

  // Only t1's lastmod lacks milliseconds and gets the counter's .001. t2 already has .250 and
  // keeps it, and t3's NULL becomes ''. The other NULLs arrive as '' and 0.
  const std::vector<Row> expected = {
      {"40", "old", "", "", "", "0", "0", "", ""},
      {"41", "t1", "a'b.txt", "C:\\dl\\a'b.txt", "C:\\tmp\\x.part", "5000000000", "1024",
       "2013-05-01 10:20:30.001", "h1"},
      {"42", "t2", "", "", "", "0", "0", "2013-05-02 11:00:00.250", ""},
      {"43", "t3", "c.txt", "", "", "1", "1", "", "h3"},
  };
  EXPECT_EQ(target("select * from ft_file order by id"), expected);
  // One time text took a counter value, so the counter stands one past the 1 it holds when none is
  // used.
  EXPECT_EQ(MillisecondCounter(), 2);
}

// One old task with every column filled, quotes in its texts, values beyond 32 bits and a blob,
// and no old ft_file row.
TEST_F(FilesTest, FtRecRowInTheNewOrderWithItsFileRow) {
  execSource(
      "insert into ft_rec(id, task_id, sid, task_type, type, pack, u_from, u_tos, dept_tos, "
      "title_tos, u_single_tos, dept_buddy, title_buddy, u_single_buddy, fs_node, fs_dir, "
      "fs_filename, from_type, room_id, trans_size, file_replace, status, stamp, mtime, lastmod, "
      "filepathname, direct_dir, filename, filesize, fnote, failed_msg, img_abbr_type, "
      "img_abbr_len, img_abbr_data, hash, temp_filename) "
      "values(7, 't1', 's1', 2, 1, 3, 'u''a', 'u''b', 'd1', 'ti1', 'us1', 'db1', 'tb1', 'ub1', "
      "'n''ode', 'd''ir', 'f''s.txt', 4, 'ro''om', 6000000000, 1, 5, '2013-05-01 10:00:00', "
      "'2013-05-01 10:05:00', '2013-04-30 09:00:00', 'C:\\dl\\O''Brien.txt', 'D:\\other', "
      "'O''Brien.txt', 7000000000, 'no''te', 'fa''il', 'png', 3, x'010203', 'h1', "
      "'C:\\tmp\\t1.part');");

  EXPECT_EQ(ImportFtRec(), 0);

  // lastmod takes the first counter value, then stamp, then mtime.
  const std::vector<Row> task = {
      {"1", "t1", "s1", "31", "3", "u'a", "u'b", "d1", "ti1", "us1", "db1", "tb1", "ub1", "n'ode",
       "d'ir", "f's.txt", "4", "ro'om", "6000000000", "1", "5", "2013-05-01 10:00:00.002",
       "2013-05-01 10:05:00.003", "C:\\dl", "O'Brien.txt", "7000000000", "no'te", "0", "fa'il",
       "png", "3", "x'010203'"},
  };
  // task_type 2 with type 1 gives kind 31. The folder 'D:\other' is dropped because the full path
  // holds the name, so the directory text is C:\dl. A new column with no old source comes out 0.
  EXPECT_EQ(target("select * from ft_rec"), task);
  // The file row is built from the task, since t1 has no old one: filename, full path,
  // temp_filename, filesize, trans_size, lastmod with .001, then hash.
  const std::vector<Row> file = {
      {"1", "t1", "O'Brien.txt", "C:\\dl\\O'Brien.txt", "C:\\tmp\\t1.part", "7000000000",
       "6000000000", "2013-04-30 09:00:00.001", "h1"},
  };
  EXPECT_EQ(target("select * from ft_file"), file);
}

TEST_F(FilesTest, FileRowOnlyForTasksWithoutOneAndItsIdContinuesAfterFtFile) {
  // The target already holds file id 40 and task id 9, so new ids start at 41 and 10.
  execTarget(
      "insert into ft_file(id, task_id) values(40, 'old');"
      "insert into ft_rec(id, task_id) values(9, 'old');");
  execSource(
      "insert into ft_file(id, task_id, lastmod) values(1, 't1', '2013-05-01 10:00:00');"
      "insert into ft_rec(id, task_id, lastmod, stamp, mtime) values"
      "(1, 't1', '2013-05-02 10:00:00', '2013-05-02 10:00:01', '2013-05-02 10:00:02'),"
      "(2, 't2', '2013-05-03 10:00:00', '2013-05-03 10:00:01', '2013-05-03 10:00:02'),"
      // Spliced into the lookup, this id would match every old file row.
      "(3, 't'' or task_id like ''%', '2013-05-04 10:00:00', '', '');");

  // ImportFtFile runs first, so the file rows made for tasks number after the copied ft_file rows
  // (42 after 41).
  EXPECT_EQ(ImportFtFile(), 0);
  EXPECT_EQ(ImportFtRec(), 0);

  // t1 keeps its copied file row, and only t2 and the odd id get one made. The quote and % in the
  // odd id arrive as plain text, and no other row was matched.
  const std::vector<Row> files = {
      {"40", "old", ""},
      {"41", "t1", "2013-05-01 10:00:00.001"},
      {"42", "t2", "2013-05-03 10:00:00.005"},
      {"43", "t' or task_id like '%", "2013-05-04 10:00:00.008"},
  };
  EXPECT_EQ(target("select id, task_id, last_mod from ft_file order by id"), files);
  // Counter value .002 appears nowhere: t1's lastmod took it although t1 needed no file row. Each
  // later task then takes three values (5 to 7, then 8). The empty stamp and mtime of the odd id
  // stay '' and take none.
  const std::vector<Row> tasks = {
      {"9", "old", "", ""},
      {"10", "t1", "2013-05-02 10:00:01.003", "2013-05-02 10:00:02.004"},
      {"11", "t2", "2013-05-03 10:00:01.006", "2013-05-03 10:00:02.007"},
      {"12", "t' or task_id like '%", "", ""},
  };
  EXPECT_EQ(target("select id, task_id, stamp, mtime from ft_rec order by id"), tasks);
}

// A zero byte followed by every byte from 0x80 to 0xFF, 129 bytes in all. A copy that stops at a
// zero byte, or re-encodes bytes above 0x7F, changes this value.
std::string HexOfThumbnail() {
  static const char* digits = "0123456789ABCDEF";
  std::string hex = "00";
  for (int b = 0x80; b <= 0xFF; ++b) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

TEST_F(FilesTest, ThumbnailBytesArriveExactlyAndNullStaysNull) {
  const std::string hex = HexOfThumbnail();
  execSource("insert into ft_file(task_id) values('t1'), ('t2'), ('t3');"
             "insert into ft_rec(id, task_id, img_abbr_data) values"
             "(1, 't1', x'" + hex + "'), (2, 't2', NULL), (3, 't3', x'');");

  EXPECT_EQ(ImportFtRec(), 0);

  // A zero-length blob must stay a blob of length zero, not turn into NULL or text.
  const std::vector<Row> expected = {
      {"x'" + hex + "'", "blob"},
      {"NULL", "null"},
      {"x''", "blob"},
  };
  EXPECT_EQ(target("select img_abbr_data, typeof(img_abbr_data) from ft_rec order by id"),
            expected);
}

TEST_F(FilesTest, KindCodeFromTaskTypeAndType) {
  struct KindCase {
    int taskType;
    int type;
    const char* kind;
  };
  // task_type 0, 1, 2, 3 and 4 give bases 0, 10, 30, 20 and 40, and type 0 or 1 is added: (2, 1)
  // gives 31. Any other task_type or type gives -1.
  const KindCase cases[] = {
      {0, 0, "0"},   {0, 1, "1"},   {1, 0, "10"},  {1, 1, "11"}, {2, 0, "30"},
      {2, 1, "31"},  {3, 0, "20"},  {3, 1, "21"},  {4, 0, "40"}, {4, 1, "41"},
      {5, 0, "-1"},  {-1, 0, "-1"}, {-1, 1, "-1"}, {2, 2, "-1"}, {0, -1, "-1"},
  };
  std::string sql;
  std::vector<Row> expected;
  int id = 0;
  // Every task gets an old ft_file row, so only the kind is under test and no file row needs
  // building.
  for (const KindCase& c : cases) {
    ++id;
    sql += "insert into ft_file(task_id) values('t" + std::to_string(id) + "');";
    sql += "insert into ft_rec(id, task_id, task_type, type) values(" + std::to_string(id) +
           ", 't" + std::to_string(id) + "', " + std::to_string(c.taskType) + ", " +
           std::to_string(c.type) + ");";
    expected.push_back({std::to_string(id), c.kind});
  }
  execSource(sql);

  EXPECT_EQ(ImportFtRec(), 0);
  EXPECT_EQ(target("select id, kind from ft_rec order by id"), expected);
}

TEST_F(FilesTest, DirectoryTextIsThePathBeforeTheLastOccurrenceOfTheName) {
  struct DirectoryCase {
    const char* filepathname;  // SQL literal
    const char* directDir;     // SQL literal
    const char* filename;      // SQL literal
    const char* directory;
  };
  // Each directory text is what precedes the name's last occurrence in the full path, with the
  // separator dropped. A NULL or empty full path falls back to the folder text. An empty name, or
  // a path without the name, gives ''.
  const DirectoryCase cases[] = {
      {"'C:\\dl\\a.txt'", "NULL", "'a.txt'", "C:\\dl"},
      // A folder named like the file: the last occurrence counts.
      {"'C:\\docs\\report\\report'", "NULL", "'report'", "C:\\docs\\report"},
      {"'C:\\dl\\b.txt'", "NULL", "'a.txt'", ""},
      {"'a.txt'", "NULL", "'a.txt'", ""},
      {"'C:\\dl\\a.txt'", "'D:\\x\\a.txt'", "''", ""},
      // No full path: the download folder's text is used the same way.
      {"''", "'D:\\down\\a.txt'", "'a.txt'", "D:\\down"},
      {"NULL", "'D:\\down\\a.txt'", "'a.txt'", "D:\\down"},
      // A full path without the name gives nothing, whatever the folder says.
      {"'C:\\dl\\b.txt'", "'D:\\down\\a.txt'", "'a.txt'", ""},
      {"NULL", "NULL", "'a.txt'", ""},
      {"'C:\\dl\\it''s.txt'", "NULL", "'it''s.txt'", "C:\\dl"},
  };
  std::string sql;
  std::vector<Row> expected;
  int id = 0;
  for (const DirectoryCase& c : cases) {
    ++id;
    sql += "insert into ft_file(task_id) values('t" + std::to_string(id) + "');";
    sql += "insert into ft_rec(id, task_id, filepathname, direct_dir, filename) values(" +
           std::to_string(id) + ", 't" + std::to_string(id) + "', " + c.filepathname + ", " +
           c.directDir + ", " + c.filename + ");";
    expected.push_back({std::to_string(id), c.directory});
  }
  execSource(sql);

  EXPECT_EQ(ImportFtRec(), 0);
  EXPECT_EQ(target("select id, direct_dir from ft_rec order by id"), expected);
}

TEST_F(FilesTest, ZfDocFileIdsFollowTheDocumentEvents) {
  // The largest event id is 57, so zf_doc_file rows become 58 and 59, whatever their old ids.
  execTarget("insert into zf_doc_event(id) values(57);");
  execSource(
      "insert into zf_doc_file values(1, 5000000000, 'ft1', 'a''b.doc', -5, 'C:\\z''p');"
      "insert into zf_doc_file(id) values(2);");

  EXPECT_EQ(ImportZfDocFile(), 0);

  // Quotes, a negative value and a value beyond 32 bits arrive unchanged. The sparse row's NULLs
  // arrive as 0 and ''.
  const std::vector<Row> expected = {
      {"58", "5000000000", "ft1", "a'b.doc", "-5", "C:\\z'p"},
      {"59", "0", "", "", "0", ""},
  };
  EXPECT_EQ(target("select * from zf_doc_file order by id"), expected);
}

// Old ids are not kept: each table numbers after the target's largest id, and with none the first
// row gets 1.
TEST_F(FilesTest, EmptyTargetsNumberFromOne) {
  execSource(
      "insert into ft_file(id, task_id) values(5, 'a');"
      "insert into ft_rec(id, task_id) values(5, 'a');"
      "insert into zf_doc_file(id) values(5);");

  EXPECT_EQ(ImportFtFile(), 0);
  EXPECT_EQ(ImportFtRec(), 0);
  EXPECT_EQ(ImportZfDocFile(), 0);

  EXPECT_EQ(target("select id from ft_file"), std::vector<Row>{{"1"}});
  EXPECT_EQ(target("select id from ft_rec"), std::vector<Row>{{"1"}});
  EXPECT_EQ(target("select id from zf_doc_file"), std::vector<Row>{{"1"}});
}

}  // namespace
