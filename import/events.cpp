// The event notices: thirteen old tables of one family. Each member is
// described once as data (its columns between the shared head and tail, its
// group, its index type and index text) and one procedure copies them all,
// writing one msg_index row after every event row the target accepts.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/convert.h"
#include "import/handlers.h"
#include "import/table_copy.h"

namespace {

enum class Kind { kText, kInt32 };

struct EventColumn {
  const char16_t* name;
  Kind kind;
};

// The index type of a row and the fields its index text joins, in order.
// One field: that field alone; unused places are null.
struct EventIndex {
  int type;
  const char16_t* separator;
  const char16_t* fields[3];
};

template <std::size_t N>
constexpr std::pair<const EventColumn*, std::size_t> Columns(const EventColumn (&columns)[N]) {
  return {columns, N};
}

constexpr Kind kText = Kind::kText;
constexpr Kind kInt = Kind::kInt32;

// The texts read from the current row, for the group rule and the index text.
class RowTexts {
 public:
  void clear() { texts_.clear(); }
  // value: the row's own text of the column, valid until the row moves.
  void keep(const char16_t* column, const char16_t* value) { texts_.emplace_back(column, value); }
  // The text of a column read in this row (empty when it was not read).
  const char16_t* operator[](std::u16string_view column) const {
    for (const auto& text : texts_) {
      if (column == text.first) return text.second;
    }
    return u"";
  }

 private:
  std::vector<std::pair<const char16_t*, const char16_t*>> texts_;
};

// What the copy of one row works out, kept for the next row so that the
// texts reuse their memory.
struct EventRowState {
  RowTexts texts;
  std::u16string mid;
  std::u16string rtime;
  std::u16string mtime;
  std::u16string indexText;
};

constexpr const char16_t* kSpaced = u" | ";
constexpr const char16_t* kTight = u"|";
constexpr EventIndex MsgAlone(int type) { return {type, u"", {u"msg", nullptr, nullptr}}; }

// job_event: a row without a job (no id or "0") filed in group type "9" is
// indexed as type 15 without its name; every other row as type 14.
constexpr EventIndex kJobIndex{14, kSpaced, {u"name", u"subject", u"msg"}};
constexpr EventIndex kJobWithoutJobIndex{15, kSpaced, {u"subject", u"msg", nullptr}};

const EventIndex& ChooseJobIndex(const RowTexts& row) {
  const std::u16string_view jobId = row[u"jobid"];
  const bool withoutJob = jobId.empty() || jobId == u"0";
  return withoutJob && std::u16string_view(row[u"gtype"]) == u"9" ? kJobWithoutJobIndex : kJobIndex;
}

constexpr EventColumn kAuditingColumns[] = {
    {u"auditingid", kText}, {u"act", kText}, {u"result", kText}, {u"orig_request", kText}};
constexpr EventColumn kClientColumns[] = {{u"clientid", kText}, {u"name", kText}, {u"act", kText}};
constexpr EventColumn kFilecabColumns[] = {{u"cabid", kText},  {u"act", kInt},   {u"cabname", kText},
                                           {u"folder", kText}, {u"file", kText}};
constexpr EventColumn kJobColumns[] = {{u"jobtype", kInt},   {u"jobid", kText},     {u"name", kText},
                                       {u"act", kInt},       {u"subject", kText},   {u"u_creator", kText},
                                       {u"u_manager", kText}};
constexpr EventColumn kMainlineColumns[] = {{u"mainlineid", kText}, {u"name", kText},
                                            {u"act", kText},        {u"subject", kText},
                                            {u"u_creator", kText},  {u"buildtime", kText}};
constexpr EventColumn kMemoColumns[] = {{u"memoid", kText},
                                        {u"u_creator", kText},
                                        {u"buildtime", kText},
                                        {u"act", kText},
                                        {u"type", kText}};
constexpr EventColumn kMyplanColumns[] = {
    {u"planid", kText}, {u"act", kInt}, {u"title", kText}, {u"plantime", kText}};
constexpr EventColumn kPortalColumns[] = {
    {u"eid", kText}, {u"type", kInt}, {u"name", kText}, {u"title", kText}};
constexpr EventColumn kTaskColumns[] = {
    {u"eid", kText}, {u"name", kText}, {u"num", kText}, {u"title", kText}, {u"subject", kText}};
constexpr EventColumn kTelexColumns[] = {{u"smsid", kText}, {u"mobile_from", kText}};
constexpr EventColumn kWeiboColumns[] = {{u"weiboid", kText},
                                         {u"name", kText},
                                         {u"u_creator", kText},
                                         {u"buildtime", kText},
                                         {u"act", kText}};
constexpr EventColumn kWorklogColumns[] = {{u"logid", kText}, {u"act", kInt}, {u"logtime", kText}};

constexpr bool kGroup = true;
constexpr bool kNoGroup = false;
constexpr bool kNumbered = false;
constexpr bool kKeptId = true;

// One member of the family, as the procedure below copies it.
struct EventMember {
  const char16_t* table;  // the same name in both databases
  // Value 1 is the old row's id instead of a new number (no numbering query).
  bool keepsOldId;
  // gid and gtype follow the mid text, and the index row files the event
  // under its group when gtype is not empty.
  bool carriesGroup;
  // What lies between the head and the tail, in value order.
  std::pair<const EventColumn*, std::size_t> columns;
  // The column written after mtime: "strurl", or "strval" for worklog_event.
  const char16_t* urlColumn;
  // A column between the url and msg (memo_event's "comment"), or null.
  const char16_t* beforeMsg;
  EventIndex index;
  // A member whose index depends on the row; null: always `index`.
  const EventIndex& (*chooseIndex)(const RowTexts&);
};

const EventMember kMembers[] = {
    {u"auditing_event", kNumbered, kNoGroup, Columns(kAuditingColumns), u"strurl", nullptr,
     MsgAlone(19), nullptr},
    {u"client_event", kNumbered, kGroup, Columns(kClientColumns), u"strurl", nullptr,
     {23, kSpaced, {u"name", u"msg", nullptr}}, nullptr},
    {u"filecab_event", kNumbered, kNoGroup, Columns(kFilecabColumns), u"strurl", nullptr,
     {17, kSpaced, {u"cabname", u"msg", nullptr}}, nullptr},
    {u"job_event", kNumbered, kGroup, Columns(kJobColumns), u"strurl", nullptr, kJobIndex,
     ChooseJobIndex},
    {u"mainline_event", kNumbered, kGroup, Columns(kMainlineColumns), u"strurl", nullptr,
     {20, kSpaced, {u"name", u"subject", u"msg"}}, nullptr},
    {u"memo_event", kNumbered, kGroup, Columns(kMemoColumns), u"strurl", u"comment",
     {18, kSpaced, {u"comment", u"msg", nullptr}}, nullptr},
    {u"myplan_event", kNumbered, kGroup, Columns(kMyplanColumns), u"strurl", nullptr,
     {7, kSpaced, {u"plantime", u"msg", nullptr}}, nullptr},
    {u"portal_event", kNumbered, kGroup, Columns(kPortalColumns), u"strurl", nullptr,
     {4, kSpaced, {u"title", u"msg", nullptr}}, nullptr},
    {u"task_event", kNumbered, kGroup, Columns(kTaskColumns), u"strurl", nullptr,
     {5, kTight, {u"name", u"subject", u"msg"}}, nullptr},
    {u"telex_event", kNumbered, kNoGroup, Columns(kTelexColumns), u"strurl", nullptr, MsgAlone(9),
     nullptr},
    {u"weibo_event", kNumbered, kGroup, Columns(kWeiboColumns), u"strurl", nullptr,
     {22, kSpaced, {u"name", u"msg", nullptr}}, nullptr},
    {u"worklog_event", kNumbered, kGroup, Columns(kWorklogColumns), u"strval", nullptr,
     MsgAlone(8), nullptr},
    {u"zf_doc_event", kKeptId, kNoGroup, {nullptr, 0}, u"strurl", nullptr, MsgAlone(16), nullptr},
};

// The shared tail between status and the two times.
constexpr const char16_t* kRecipientColumns[] = {u"u_from", u"u_tos", u"dept_tos", u"title_tos",
                                                  u"u_single_tos"};

const EventMember* FindMember(std::u16string_view table) {
  for (const EventMember& member : kMembers) {
    if (table == member.table) return &member;
  }
  return nullptr;
}

// The new table's columns as the copy writes them: head (id, mid text,
// group), the member's columns, tail (status, recipients, rtime, mtime, url,
// [beforeMsg], msg).
std::vector<const char16_t*> WrittenColumns(const EventMember& member) {
  std::vector<const char16_t*> names = {u"id", u"mid"};
  if (member.carriesGroup) names.insert(names.end(), {u"gid", u"gtype"});
  for (std::size_t i = 0; i < member.columns.second; ++i) names.push_back(member.columns.first[i].name);
  names.push_back(u"status");
  names.insert(names.end(), std::begin(kRecipientColumns), std::end(kRecipientColumns));
  names.insert(names.end(), {u"rtime", u"mtime", member.urlColumn});
  if (member.beforeMsg != nullptr) names.push_back(member.beforeMsg);
  names.push_back(u"msg");
  return names;
}

std::u16string InsertSql(const EventMember& member) {
  const std::vector<const char16_t*> names = WrittenColumns(member);
  std::u16string sql = u"insert into ";
  sql += member.table;
  std::u16string places;
  for (std::size_t i = 0; i < names.size(); ++i) {
    sql += i == 0 ? u"(" : u", ";
    sql += names[i];
    places += i == 0 ? u"?" : u", ?";
  }
  return sql + u") values(" + places + u")";
}

void JoinIndexText(const EventIndex& index, const RowTexts& row, std::u16string& text) {
  text.clear();
  for (std::size_t i = 0; i < std::size(index.fields) && index.fields[i] != nullptr; ++i) {
    if (i > 0) text += index.separator;
    text += row[index.fields[i]];
  }
}

// The columns whose text the index row or the group rule reads.
bool KeptForIndex(const EventMember& member, std::u16string_view column) {
  static constexpr const char16_t* kAlwaysKept[] = {u"gid", u"gtype", u"u_from", u"u_tos", u"jobid"};
  for (const char16_t* kept : kAlwaysKept)
    if (column == kept) return true;
  // A member that chooses its index per row may use either of the job indexes.
  const EventIndex* indexes[] = {&member.index, member.chooseIndex ? &kJobWithoutJobIndex : nullptr};
  for (const EventIndex* index : indexes) {
    if (index == nullptr) continue;
    for (const char16_t* field : index->fields)
      if (field != nullptr && column == field) return true;
  }
  return false;
}

// An old column the copy binds as the next value, and whether the index row
// or the group rule reads its text.
struct PlannedColumn {
  const char16_t* name;
  Kind kind;
  bool kept;
};

// The old columns of a member's row in value order: those between the mid
// text and the two times, and those after the times. Worked out once per copy.
struct EventPlan {
  std::vector<PlannedColumn> beforeTimes;
  std::vector<PlannedColumn> afterTimes;
};

EventPlan PlanColumns(const EventMember& member) {
  EventPlan plan;
  auto add = [&member](std::vector<PlannedColumn>& columns, const EventColumn& column) {
    columns.push_back({column.name, column.kind, column.kind == kText && KeptForIndex(member, column.name)});
  };
  if (member.carriesGroup) {
    add(plan.beforeTimes, {u"gid", kText});
    add(plan.beforeTimes, {u"gtype", kText});
  }
  for (std::size_t i = 0; i < member.columns.second; ++i) add(plan.beforeTimes, member.columns.first[i]);
  add(plan.beforeTimes, {u"status", kInt});
  for (const char16_t* recipients : kRecipientColumns) add(plan.beforeTimes, {recipients, kText});
  add(plan.afterTimes, {member.urlColumn, kText});
  if (member.beforeMsg != nullptr) add(plan.afterTimes, {member.beforeMsg, kText});
  add(plan.afterTimes, {u"msg", kText});
  return plan;
}

// Reads one old column and binds it as the next value, keeping the texts the
// index needs; the others travel as SQLite holds them.
void CopyColumn(TableCopy& copy, RowTexts& texts, const PlannedColumn& column) {
  if (column.kind == Kind::kInt32) {
    copy.insert().int32(copy.row().int32(column.name));
    return;
  }
  if (!column.kept) {
    copy.insert().textOf(copy.row(), column.name);
    return;
  }
  const char16_t* value = copy.row().textPtr(column.name);
  copy.insert().text(value);
  texts.keep(column.name, value);  // the row holds it until the row moves
}

void CopyEventRow(const EventMember& member, const EventPlan& plan, TableCopy& copy, EventRowState& state) {
  SourceRow& row = copy.row();
  RowTexts& texts = state.texts;
  texts.clear();
  const std::u16string& mid = state.mid;
  DecimalTextInto(row.int64(u"mid"), state.mid);
  std::u16string& rtime = state.rtime;
  rtime.assign(row.textPtr(u"rtime"));
  NormalizeTimeText(rtime);
  std::u16string& mtime = state.mtime;
  mtime.assign(row.textPtr(u"mtime"));
  NormalizeTimeText(mtime);
  const std::int64_t id = member.keepsOldId ? row.int64(u"id") : copy.nextRowId();

  copy.insert().int64(id).text(mid);
  for (const PlannedColumn& column : plan.beforeTimes) CopyColumn(copy, texts, column);
  copy.insert().text(rtime).text(mtime);
  for (const PlannedColumn& column : plan.afterTimes) CopyColumn(copy, texts, column);
  // A row the target refuses (a duplicate id) is skipped with its index row.
  if (!copy.insert().run()) return;

  const EventIndex& index = member.chooseIndex ? member.chooseIndex(texts) : member.index;
  JoinIndexText(index, texts, state.indexText);
  // Filed under its group when it names a group type, else under its mid.
  const char16_t* groupType = texts[u"gtype"];
  const bool inGroup = member.carriesGroup && *groupType != u'\0';
  const char16_t* from = texts[u"u_from"];
  copy.writeIndex(IndexRow{id, from, inGroup ? texts[u"gid"] : mid.c_str(), inGroup ? groupType : u"", index.type,
                           from, texts[u"u_tos"], mtime.c_str(), state.indexText.c_str()});
}

int CopyEventTable(std::u16string_view table) {
  const EventMember* found = FindMember(table);
  if (found == nullptr) return -1;
  const EventMember& member = *found;
  const std::u16string selectSql = std::u16string(u"select * from ") + member.table;
  const std::u16string insertSql = InsertSql(member);
  const TableCopySpec spec{selectSql.c_str(), insertSql.c_str(),
                           member.keepsOldId ? nullptr : member.table, /*writesIndex=*/true};
  const EventPlan plan = PlanColumns(member);
  EventRowState state;
  return CopyTable(spec, [&member, &plan, &state](TableCopy& copy) { CopyEventRow(member, plan, copy, state); });
}

}  // namespace

int ImportAuditingEvent() { return CopyEventTable(u"auditing_event"); }
int ImportClientEvent() { return CopyEventTable(u"client_event"); }
int ImportFilecabEvent() { return CopyEventTable(u"filecab_event"); }
int ImportJobEvent() { return CopyEventTable(u"job_event"); }
int ImportMainlineEvent() { return CopyEventTable(u"mainline_event"); }
int ImportMemoEvent() { return CopyEventTable(u"memo_event"); }
int ImportMyplanEvent() { return CopyEventTable(u"myplan_event"); }
int ImportPortalEvent() { return CopyEventTable(u"portal_event"); }
int ImportTaskEvent() { return CopyEventTable(u"task_event"); }
int ImportTelexEvent() { return CopyEventTable(u"telex_event"); }
int ImportWeiboEvent() { return CopyEventTable(u"weibo_event"); }
int ImportWorklogEvent() { return CopyEventTable(u"worklog_event"); }
int ImportZfDocEvent() { return CopyEventTable(u"zf_doc_event"); }
