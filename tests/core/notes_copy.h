// A small message table copied the way the message handlers do: numbered
// rows, an index row for every row of kind 0. Shared by the copy tests.
#pragma once

#include <cstdint>
#include <string>

#include "import/msgindex.h"
#include "import/table_copy.h"

// An old notes table of the given rows (ids 1..rows), every seventh of kind
// 1 (no index row), each body 'b' || id.
inline std::string OldNotesSql(long long rows) {
  const std::string count = std::to_string(rows);
  return "create table notes(id, kind, body);"
         "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
         count + ") insert into notes select i, i % 7 = 0, 'b' || i from n where i <= " + count + ";";
}

inline int CopyNotes() {
  static const TableCopySpec spec{u"select * from notes", u"insert into notes(id, kind, body) values(?, ?, ?)",
                                  u"notes", true};
  return CopyTable(spec, [](TableCopy& copy) {
    SourceRow& row = copy.row();
    const int kind = row.int32(u"kind");
    const std::u16string body = row.text(u"body");
    const std::int64_t id = copy.nextRowId();
    copy.insert().int64(id).int32(kind).text(body);
    if (!copy.insert().run()) return;
    if (kind == 0) copy.writeIndex(IndexRow{id, u"u1", u"g1", u"SUC", 0, u"u1", u"u2", u"t", body.c_str()});
  });
}
