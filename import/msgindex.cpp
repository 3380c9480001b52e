/*
 * Defines the msg_index insert: ten placeholders, the id first and then IndexRow's fields in their
 * order.
 */
#include "import/msgindex.h"

const char16_t* const kMsgIndexInsertSql =
    u"insert into msg_index(id, msg_id, msg_uid, group_id, group_type, type, u_from, u_tos, "
    u"mtime, msg) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
