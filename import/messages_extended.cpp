// ext_msg, ext_msg_nc, sms_msg and system_msg: copied column by column, with
// their time columns normalised and every message row indexed.
#include "import/handlers.h"
#include "import/messages_copy.h"

namespace messages {
namespace {

// The time columns of ext_msg; each one also appears as a From::kTime entry in kExtValues.
constexpr const char16_t* kExtTimes[] = {u"stamp", u"re_stamp", u"mtime"};

// One entry per placeholder of the ext_msg insert, in its column order: 28 entries for 28 columns.
// From::kRowId fills id, and each other entry reads the named old column in the form its From tag
// names. A column added here must be added to the insert at the same position, or every later
// value shifts by one.
constexpr Value kExtValues[] = {
    {From::kRowId},
    {From::kDecimal, u"mid"},
    {From::kDecimal, u"re_mid"},
    {From::kInt, u"type"},
    {From::kInt, u"category"},
    {From::kInt, u"source"},
    {From::kInt, u"multi"},
    {From::kInt, u"nc"},
    {From::kInt, u"status"},
    {From::kText, u"u_from"},
    {From::kText, u"u_tos"},
    {From::kText, u"dept_tos"},
    {From::kText, u"title_tos"},
    {From::kText, u"u_single_tos"},
    {From::kText, u"dept_buddy"},
    {From::kText, u"title_buddy"},
    {From::kText, u"u_single_buddy"},
    {From::kInt, u"face"},
    {From::kText, u"font"},
    {From::kInt, u"re_face"},
    {From::kText, u"re_font"},
    {From::kTime, u"stamp"},
    {From::kTime, u"re_stamp"},
    {From::kTime, u"mtime"},
    {From::kText, u"re_subject"},
    {From::kText, u"subject"},
    {From::kText, u"re_msg"},
    {From::kText, u"msg"},
};

// Searched as "<subject> | <message>".
constexpr IndexLayout kExtIndex{2,
                                u"",
                                {From::kText, u"u_from"},
                                {From::kDecimal, u"mid"},
                                {From::kText, u"u_from"},
                                {From::kText, u"u_tos"},
                                {From::kIndexText},
                                u"subject"};

// The recipients' states keep the old message numbers: nothing is numbered.
constexpr Value kExtNcValues[] = {
    {From::kDecimal, u"mid"},
    {From::kText, u"u_tos"},
    {From::kInt, u"status"},
    {From::kDecimal, u"re_mid"},
};

// The time columns of sms_msg; each one is matched by a From::kTime entry in kSmsValues.
constexpr const char16_t* kSmsTimes[] = {u"stamp", u"mtime", u"rtime"};

// Twenty entries for the twenty placeholders of the sms_msg insert, in the same order, with
// From::kRowId filling id.
constexpr Value kSmsValues[] = {
    {From::kRowId},
    {From::kDecimal, u"mid"},
    {From::kInt, u"type"},
    {From::kInt, u"status"},
    {From::kText, u"u_operator"},
    {From::kText, u"u_from"},
    {From::kText, u"mobile_from"},
    {From::kText, u"mobile_tos"},
    {From::kText, u"u_tos"},
    {From::kText, u"dept_tos"},
    {From::kText, u"title_tos"},
    {From::kText, u"u_single_tos"},
    {From::kText, u"dept_buddy"},
    {From::kText, u"title_buddy"},
    {From::kText, u"u_single_buddy"},
    {From::kTime, u"stamp"},
    {From::kTime, u"mtime"},
    {From::kTime, u"rtime"},
    {From::kText, u"strval"},
    {From::kText, u"msg"},
};

// Fields follow IndexRow's order: kind code 10, an empty group type, filed under u_from with mid
// as the group, and the msg column itself as the searched text, so unlike ext_msg no title is put
// in front of it.
constexpr IndexLayout kSmsIndex{10,
                                u"",
                                {From::kText, u"u_from"},
                                {From::kDecimal, u"mid"},
                                {From::kText, u"u_from"},
                                {From::kText, u"u_tos"},
                                {From::kText, u"msg"}};

// The time columns of system_msg; each one is matched by a From::kTime entry in kSystemValues.
constexpr const char16_t* kSystemTimes[] = {u"mtime", u"rtime"};

// Eight entries for the insert's eight placeholders, in its order (rtime before mtime); type is
// read as text here, where the other tables read it as an integer.
constexpr Value kSystemValues[] = {
    {From::kRowId},           {From::kText, u"type"},  {From::kText, u"title"},
    {From::kInt, u"status"},  {From::kTime, u"rtime"}, {From::kTime, u"mtime"},
    {From::kText, u"strurl"}, {From::kText, u"msg"},
};

// Filed under no user, in a group named by the row's own new id, and
// searched as "<title> | <message> " (the trailing blank is part of it).
constexpr IndexLayout kSystemIndex{21,
                                   u"",
                                   {From::kEmpty},
                                   {From::kRowIdText},
                                   {From::kEmpty},
                                   {From::kEmpty},
                                   {From::kText, u"msg"},
                                   u"title",
                                   u" "};

}  // namespace
}  // namespace messages

// Copies ext_msg through CopyMessages and returns its result; the table description is a
// function-local static, so it is built only once, on the first call.
int ImportExtMsg() {
  using namespace messages;
  // The insert's 28 columns must stay in step with kExtValues, entry for entry.
  static const MessageTable table{
      {u"select * from ext_msg",
       u"insert into ext_msg(id, mid, re_mid, type, category, source, multi, nc, status, u_from, u_tos, "
       u"dept_tos, title_tos, u_single_tos, dept_buddy, title_buddy, u_single_buddy, face, font, re_face, "
       u"re_font, stamp, re_stamp, mtime, re_subject, subject, re_msg, "
       u"msg) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
       u"?, ?, ?, ?, ?, ?, ?)",
       u"ext_msg", true},
      ListOf(kExtTimes),
      ListOf(kExtValues),
      &kExtIndex};
  return CopyMessages(table);
}

// Copies ext_msg_nc with no new table name, no time columns and no index layout.
int ImportExtMsgNc() {
  using namespace messages;
  // Takes the index id base like every message table (a target without an
  // index fails it), though it writes no index rows.
  static const MessageTable table{
      {u"select * from ext_msg_nc", u"insert into ext_msg_nc(mid, u_tos, status, "
          u"re_mid) values(?, ?, ?, ?)", nullptr, true},
      {},
      ListOf(kExtNcValues)};
  return CopyMessages(table);
}

// Copies sms_msg the way ext_msg is copied, with its own time columns, values and kSmsIndex.
int ImportSmsMsg() {
  using namespace messages;
  // The insert's 20 columns must stay in step with kSmsValues.
  static const MessageTable table{
      {u"select * from sms_msg",
       u"insert into sms_msg(id, mid, type, status, u_operator, u_from, mobile_from, mobile_tos, u_tos, "
       u"dept_tos, title_tos, u_single_tos, dept_buddy, title_buddy, u_single_buddy, stamp, mtime, rtime, "
       u"strval, msg) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       u"sms_msg", true},
      ListOf(kSmsTimes),
      ListOf(kSmsValues),
      &kSmsIndex};
  return CopyMessages(table);
}

// Copies system_msg with its time columns, its values and kSystemIndex.
int ImportSystemMsg() {
  using namespace messages;
  // The insert's 8 columns must stay in step with kSystemValues, rtime before mtime included.
  static const MessageTable table{
      {u"select * from system_msg", u"insert into system_msg(id, type, title, status, rtime, mtime, "
          u"strurl, msg) values(?, ?, ?, ?, ?, ?, ?, ?)",
       u"system_msg", true},
      ListOf(kSystemTimes),
      ListOf(kSystemValues),
      &kSystemIndex};
  return CopyMessages(table);
}
