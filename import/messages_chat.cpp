// chat_msg: one-to-one messages. The old kind codes are mapped onto the new
// ones, and sender and recipient are rebuilt around the signed-in user.
#include <string>

#include "hostapi/host_services.h"
#include "hostapi/import_terms.h"
#include "import/handlers.h"
#include "import/messages_copy.h"
#include "import/session.h"

namespace messages {
namespace {

// Old type codes with a new kind; any other type keeps its value and is sent.
constexpr KindRule kChatTypeRules[] = {
    {0, 0, false}, {1, 1, true}, {2, 1, true}, {3, 10, false}, {4, 11, false}};
// Act codes that replace the kind; the received ones also make the row received.
constexpr KindRule kChatActRules[] = {{20, 20, false}, {21, 21, false}, {30, 30, false},
                                      {40, 40, false}, {41, 41, false}, {31, 31, true},
                                      {50, 50, true}};

void ClassifyChat(MessageRow& row) {
  const int type = row.old().int32(u"type");
  const KindRule* typeRule = FindKindRule(ListOf(kChatTypeRules), type);
  row.kind = typeRule != nullptr ? typeRule->kind : type;
  bool received = typeRule != nullptr && typeRule->received;
  if (const KindRule* actRule = FindKindRule(ListOf(kChatActRules), row.old().int32(u"act"))) {
    row.kind = actRule->kind;
    received = received || actRule->received;
  }

  // Asked for every row, and stored as the host spells it.
  const std::u16string me = CurrentUser->GetID();
  const char16_t* from = row.old().textPtr(u"u_from");
  const char16_t* to = row.old().textPtr(u"u_to");
  if (SameUserId(me, from)) {
    row.peer = to;
  } else if (SameUserId(me, to)) {
    row.peer = from;
  }
  row.sender = received ? row.peer : me;
  row.recipient = received ? me : row.peer;

  row.indexed = row.kind == 0 || row.kind == 1;
}

constexpr const char16_t* kChatTimes[] = {u"mtime"};

constexpr Value kChatValues[] = {
    {From::kRowId},
    {From::kKind},
    {From::kText, u"ft_taskid"},
    {From::kInt, u"face"},
    {From::kText, u"font"},
    {From::kPeer},
    {From::kTime, u"mtime"},
    {From::kText, u"msg"},
    {From::kIndexText},
    {From::kText, u"msg_id"},
    {From::kText, u"msg_id"},
    {From::kEmpty},
    {From::kEmpty},
    {From::kInt, u"state"},
    {From::kText, u"addition"},
};

constexpr IndexLayout kChatIndex{0,
                                 u"SUC",
                                 {From::kPeer},
                                 {From::kPeer},
                                 {From::kSender},
                                 {From::kRecipient},
                                 {From::kIndexText}};

}  // namespace
}  // namespace messages

int ImportChatMsg() {
  using namespace messages;
  // Without the signed-in user no row's direction can be told.
  if (CurrentUser == nullptr) return -1;
  static const MessageTable table{
      {u"select * from chat_msg",
       u"insert into chat_msg(id, type, ft_taskid, face, font, u_peer, mtime, msg, msg_text, msg_id, "
       u"msg_seq, reserve1, reserve2, state, addition"
       u") values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", u"chat_msg",
       true},
      ListOf(kChatTimes),
      ListOf(kChatValues),
      &kChatIndex,
      ClassifyChat};
  return CopyMessages(table);
}
