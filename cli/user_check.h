// Whether the old one-to-one history belongs to the user id given: the chat
// handler decides each message's direction by that id, and an id that names
// no party gives every message an empty peer.
#pragma once

#include <string>

class KeyedDatabase;

enum class UserMatch {
  kNamed,     // some chat_msg row names the id as sender or recipient
  kNotNamed,  // chat_msg has rows and none names it
  kNoChats,   // chat_msg is missing, empty or unreadable: nothing to decide
};

// Reads chat_msg of the open message.db (changes nothing). The id is compared
// as the chat handler compares it: without regard to letter case. When the
// id is named, spelling receives it as the history spells it (the id the
// module should be given, so that what it writes matches the old rows).
UserMatch FindUserInChats(KeyedDatabase& source, const std::string& userId, std::string& spelling);
