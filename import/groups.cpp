// Groups and rooms: row-for-row copies that keep the old ids. Times such as
// createtime and share_time are copied as they stand.
#include "import/column_copy.h"
#include "import/handlers.h"

namespace {

// Nine values in the order of the insert's nine columns, one per placeholder; moving an entry here
// means moving its column in the insert too.
constexpr ColumnValue kGroupFileValues[] = {
    TextOf(u"id"),          TextOf(u"group_id"),         TextOf(u"name"),
    Int64Of(u"size"),       TextOf(u"hash"),             TextOf(u"last_modify_time"),
    TextOf(u"share_time"),  TextOf(u"owner_jid"),        TextOf(u"owner_name"),
};
// No rowIdsAfter is given, unlike the numbered tables of files.cpp: the id is the old row's own,
// read through TextOf.
constexpr PlainTable kGroupFile{
    {u"select * from group_file", u"insert into group_file(id, group_id, name, size, hash, "
        u"last_modify_time, share_time, owner_jid, owner_name) values(?, ?, ?, ?, ?, ?, ?, ?, ?)"},
    Columns(kGroupFileValues)};

// Only rank is read as a 32-bit integer; id and ver go in as text.
constexpr ColumnValue kGroupInfoValues[] = {
    TextOf(u"id"),   TextOf(u"ver"),     TextOf(u"company_id"),
    TextOf(u"name"), TextOf(u"modules"), Int32Of(u"rank"),
};
constexpr PlainTable kGroupInfo{
    {u"select * from group_info", u"insert into group_info(id, ver, company_id, name, modules, "
        u"rank) values(?, ?, ?, ?, ?, ?)"},
    Columns(kGroupInfoValues)};

// Each value comes from the old column of the same name as its new column.
constexpr ColumnValue kGroupRoomValues[] = {
    TextOf(u"id"),          TextOf(u"number"),
    TextOf(u"name"),        TextOf(u"title"),
    TextOf(u"notice"),      TextOf(u"createtime"),
    Int32Of(u"membercount"), Int32Of(u"memberlimit"),
    TextOf(u"owner"),       TextOf(u"admin"),
    TextOf(u"member"),      TextOf(u"address"),
    Int32Of(u"setting"),    TextOf(u"last_msg_id"),
    TextOf(u"last_msg_time"), TextOf(u"file_share_version"),
    Int32Of(u"file_share_count_limit"),
};
// Seventeen values against seventeen placeholders; the counts must stay equal.
constexpr PlainTable kGroupRoom{
    {u"select * from group_room",
     u"insert into group_room(id, number, name, title, notice, createtime, membercount, "
     u"memberlimit, owner, admin, member, address, setting, last_msg_id, last_msg_time, "
     u"file_share_version, file_share_count_limit) "
     u"values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
    Columns(kGroupRoomValues)};

// The only table here whose id is read as an integer (Int32Of) rather than as text.
constexpr ColumnValue kGroupUserValues[] = {
    Int32Of(u"id"), TextOf(u"gid"), TextOf(u"uid"), Int32Of(u"rank"),
};
constexpr PlainTable kGroupUser{
    {u"select * from group_user", u"insert into group_user(id, gid, uid, rank) values(?, ?, ?, ?)"},
    Columns(kGroupUserValues)};

// Eleven values for eleven columns; state, setting and buddy are read as 32-bit integers.
constexpr ColumnValue kMucRoomValues[] = {
    TextOf(u"id"),     TextOf(u"room_id"), TextOf(u"name"),    TextOf(u"admin"),
    TextOf(u"member"), TextOf(u"startt"),  TextOf(u"endt"),    TextOf(u"subject"),
    Int32Of(u"state"), Int32Of(u"setting"), Int32Of(u"buddy"),
};
constexpr PlainTable kMucRoom{
    {u"select * from muc_room",
     u"insert into muc_room(id, room_id, name, admin, member, startt, endt, subject, state, "
     u"setting, buddy) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
    Columns(kMucRoomValues)};

}  // namespace

// Each handler returns CopyPlainTable's status as it stands; the run counts only 0 as copied.
int ImportGroupFile() { return CopyPlainTable(kGroupFile); }
int ImportGroupInfo() { return CopyPlainTable(kGroupInfo); }
int ImportGroupRoom() { return CopyPlainTable(kGroupRoom); }
int ImportGroupUser() { return CopyPlainTable(kGroupUser); }
int ImportMucRoom() { return CopyPlainTable(kMucRoom); }
