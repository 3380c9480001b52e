// A small message table copied the way the message handlers do: numbered
// rows, an index row for every row of kind 0. Shared by the copy tests.
#pragma once

#include <cstdint>
#include <string>

#include "import/msgindex.h"
#include "import/table_copy.h"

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
