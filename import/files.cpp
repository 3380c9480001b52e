// File-transfer records. New rows are numbered after the largest id already
// in the target: ft_file after its own, ft_rec after its own (and the file
// rows it adds after ft_file's), zf_doc_file after the document events'.
#include <cstdint>
#include <optional>
#include <string>

#include "Common/Extend/SQLite3Utils/IDBException.h"

#include "import/column_copy.h"
#include "import/convert.h"
#include "import/db_failure.h"
#include "import/files_ft_rec.h"
#include "import/files_old_tasks.h"
#include "import/handlers.h"
#include "import/id_numbering.h"
#include "import/session.h"

namespace {

constexpr const char16_t* kFtFileInsertSql =
    u"insert into ft_file(id, task_id, trans_name, file_pathname, temp_filename, file_size, "
    u"trans_size, last_mod, hash) values(?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr ColumnValue kFtFileValues[] = {
    NextRowId(),           TextOf(u"task_id"),     TextOf(u"filename"),
    TextOf(u"filepathname"), TextOf(u"temp_filename"), Int64Of(u"filesize"),
    Int64Of(u"trans_size"), TimeOf(u"lastmod"),    TextOf(u"hash"),
};

constexpr PlainTable kFtFile{
    {u"select * from ft_file", kFtFileInsertSql, /*rowIdsAfter=*/u"ft_file"},
    Columns(kFtFileValues)};

constexpr ColumnValue kZfDocFileValues[] = {
    NextRowId(),         Int64Of(u"zf_id"), TextOf(u"ft_taskid"),
    TextOf(u"filename"), Int32Of(u"filesize"), TextOf(u"path"),
};
constexpr PlainTable kZfDocFile{
    {u"select * from zf_doc_file", u"insert into zf_doc_file(id, zf_id, ft_taskid, filename, filesize, "
        u"path) values(?, ?, ?, ?, ?, ?)",
     /*rowIdsAfter=*/u"zf_doc_event"},
    Columns(kZfDocFileValues)};

void BindFileTaskKind(SourceRow& row, RowInsert& insert) {
  insert.int32(FileTaskKind(row.int32(u"task_type"), row.int32(u"type")));
}

// From the full path when there is one, else from the download folder.
void BindFileDirectory(SourceRow& row, RowInsert& insert) {
  std::u16string path = row.text(u"filepathname");
  if (path.empty()) path = row.text(u"direct_dir");
  insert.text(DirectoryOfFile(path, row.text(u"filename")));
}

constexpr ColumnValue kFtRecValues[] = {
    NextRowId(),
    TextOf(u"task_id"),
    TextOf(u"sid"),
    Derived(BindFileTaskKind),
    Int32Of(u"pack"),
    TextOf(u"u_from"),
    TextOf(u"u_tos"),
    TextOf(u"dept_tos"),
    TextOf(u"title_tos"),
    TextOf(u"u_single_tos"),
    TextOf(u"dept_buddy"),
    TextOf(u"title_buddy"),
    TextOf(u"u_single_buddy"),
    TextOf(u"fs_node"),
    TextOf(u"fs_dir"),
    TextOf(u"fs_filename"),
    Int32Of(u"from_type"),
    TextOf(u"room_id"),
    Int64Of(u"trans_size"),
    Int32Of(u"file_replace"),
    Int32Of(u"status"),
    TimeOf(u"stamp"),
    TimeOf(u"mtime"),
    Derived(BindFileDirectory),
    TextOf(u"filename"),
    Int64Of(u"filesize"),
    TextOf(u"fnote"),
    Constant(0),
    TextOf(u"failed_msg"),
    TextOf(u"img_abbr_type"),
    Int32Of(u"img_abbr_len"),
    BytesOf(u"img_abbr_data"),
};

// The new layout keeps a task's file data in ft_file: a task whose old
// ft_file row is missing gets one made from the task itself.
void WriteTaskFileRow(TableCopy& copy, const std::u16string& lastmod) {
  SourceRow& row = copy.row();
  RowInsert& file = copy.statement(kFtFileInsertSql);
  file.nextId()
      .textOf(row, u"task_id")
      .textOf(row, u"filename")
      .textOf(row, u"filepathname")
      .textOf(row, u"temp_filename")
      .int64(row.int64(u"filesize"))
      .int64(row.int64(u"trans_size"))
      .text(lastmod)
      .textOf(row, u"hash");
  file.run();  // refused: the task keeps its own row
}

}  // namespace

int ImportFtFile() { return CopyPlainTable(kFtFile); }

int ImportFtRec() {
  OldFileTasks oldFileTasks;

  static const TableCopySpec spec{
      u"select * from ft_rec",
      u"insert into ft_rec(id, task_id, sid, kind, pack, u_from, u_tos, dept_tos, title_tos, u_single_tos, "
      u"dept_buddy, title_buddy, u_single_buddy, fs_node, fs_dir, fs_filename, from_type, room_id, "
      u"trans_size, file_replace, status, stamp, mtime, direct_dir, filename, filesize, fnote, read_flag, "
      u"failed_msg, img_abbr_type, img_abbr_len, "
      u"img_abbr_data) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      /*rowIdsAfter=*/u"ft_rec", /*writesIndex=*/false,
      // The file rows added here continue after those of the ft_file copy.
      /*otherIdsAfter=*/u"ft_file"};
  return CopyTable(spec, [&](TableCopy& copy) {
    SourceRow& row = copy.row();
    // lastmod takes its counter value before stamp and mtime do.
    std::u16string lastmod = row.text(u"lastmod");
    NormalizeTimeText(lastmod);
    BindColumns(Columns(kFtRecValues), copy, copy.insert());
    // A refused task gets no file row either.
    if (!copy.insert().run()) return;
    // A task with an old file row has had it copied by the ft_file handler.
    if (oldFileTasks.contains(row.textPtr(u"task_id"))) return;
    WriteTaskFileRow(copy, lastmod);
  });
}

int ImportZfDocFile() { return CopyPlainTable(kZfDocFile); }
