// group_msg and muc_msg: messages of groups and of rooms. Sender and
// recipients stay as stored; ordinary text messages are indexed.
#include "import/handlers.h"
#include "import/messages_copy.h"

namespace messages {
namespace {

// The group kind is the old type unchanged, and only kind 0 rows are indexed: type 0 gives kind 0
// and is indexed, while type 3 gives kind 3 and is not.
void ClassifyGroup(MessageRow& row) {
  row.kind = row.old().int32(u"type");
  row.indexed = row.kind == 0;
}

// Room act codes that replace the kind; any other act keeps the old type.
constexpr KindRule kRoomActRules[] = {{2, 12, false},  {3, 13, false},  {20, 20, false},
                                      {21, 21, false}, {30, 14, false}, {40, 15, false},
                                      {50, 50, false}};

// Starts from the old type, then lets a matching act rule replace it. Every rule's kind is
// nonzero, so a row whose act matches any rule is never indexed. For example, type 0 with act 30
// becomes kind 14 and is skipped, while type 0 with act 7 stays kind 0 and is indexed.
void ClassifyRoom(MessageRow& row) {
  row.kind = row.old().int32(u"type");
  if (const KindRule* rule = FindKindRule(ListOf(kRoomActRules), row.old().int32(u"act")))
    row.kind = rule->kind;
  row.indexed = row.kind == 0;
}

// The only time column of both group_msg and muc_msg.
constexpr const char16_t* kMtimeOnly[] = {u"mtime"};

// 17 entries for the 17 insert columns: kEmpty fills reserve1, reserve2 and reserve3, and
// kIndexText fills msg_text. Type is copied from the old row rather than from the row's kind.
constexpr Value kGroupValues[] = {
    {From::kRowId},
    {From::kInt, u"face"},
    {From::kInt, u"state"},
    {From::kInt, u"type"},
    {From::kText, u"attachment_id"},
    {From::kText, u"font"},
    {From::kText, u"group_id"},
    {From::kText, u"msg_id"},
    {From::kEmpty},
    {From::kEmpty},
    {From::kText, u"u_from"},
    {From::kText, u"u_tos"},
    {From::kTime, u"mtime"},
    {From::kText, u"msg"},
    {From::kIndexText},
    {From::kInt, u"msg_invalid"},
    {From::kEmpty},
};

// Fields follow IndexRow's order: kind code 24, group type GROUP, filed under u_from with group_id
// as the group, and kIndexText as the searched text.
constexpr IndexLayout kGroupIndex{24,
                                  u"GROUP",
                                  {From::kText, u"u_from"},
                                  {From::kText, u"group_id"},
                                  {From::kText, u"u_from"},
                                  {From::kText, u"u_tos"},
                                  {From::kIndexText}};

// 16 entries for the 16 insert columns; type takes the kind ClassifyRoom worked out (From::kKind),
// so a matching act rule's code is what lands in muc_msg.type.
constexpr Value kRoomValues[] = {
    {From::kRowId},
    {From::kKind},
    {From::kText, u"ft_taskid"},
    {From::kInt, u"face"},
    {From::kText, u"font"},
    {From::kText, u"u_from"},
    {From::kText, u"u_tos"},
    {From::kTime, u"mtime"},
    {From::kText, u"msg_id"},
    {From::kEmpty},
    {From::kEmpty},
    {From::kText, u"msg"},
    {From::kIndexText},
    {From::kInt, u"state"},
    {From::kText, u"room_id"},
    {From::kText, u"addition"},
};

// Built like kGroupIndex, but with kind code 1, group type MUC and room_id as the group.
constexpr IndexLayout kRoomIndex{1,
                                 u"MUC",
                                 {From::kText, u"u_from"},
                                 {From::kText, u"room_id"},
                                 {From::kText, u"u_from"},
                                 {From::kText, u"u_tos"},
                                 {From::kIndexText}};

}  // namespace
}  // namespace messages

int ImportGroupMsg() {
  using namespace messages;
  static const MessageTable table{
      {u"select * from group_msg",
       u"insert into group_msg(id, face, state, type, attachment_id, font, group_id, msg_id, reserve1, "
       u"reserve2, u_from, u_tos, mtime, msg, msg_text, msg_invalid, reserve3"
       u") values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       u"group_msg", true},
      ListOf(kMtimeOnly),
      ListOf(kGroupValues),
      &kGroupIndex,
      ClassifyGroup};
  return CopyMessages(table);
}

int ImportMucMsg() {
  using namespace messages;
  static const MessageTable table{
      {u"select * from muc_msg",
       u"insert into muc_msg(id, type, ft_taskid, face, font, u_from, u_tos, mtime, msg_id, reserve1, "
       u"reserve2, msg, msg_text, state, room_id, addition"
       u") values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", u"muc_msg",
       true},
      ListOf(kMtimeOnly),
      ListOf(kRoomValues),
      &kRoomIndex,
      ClassifyRoom};
  return CopyMessages(table);
}
