// The organisation directory and a few settings tables: row-for-row copies
// that keep the old ids.
#include "import/column_copy.h"
#include "import/handlers.h"

namespace {

// Each entry fills one place of the insert below in order, so the entries must match its columns
// and question marks one for one: eight here.
constexpr ColumnValue kCompanyInfoValues[] = {
    TextOf(u"id"),    TextOf(u"code"),  TextOf(u"ver"),  Int32Of(u"subscription"),
    TextOf(u"sname"), TextOf(u"fname"), Int32Of(u"rank"), Int32Of(u"num"),
};
// The select fetches every old column, but each row is read only for the columns the values name.
constexpr PlainTable kCompanyInfo{
    {u"select * from company_info",
     u"insert into company_info(id, code, ver, subscription, sname, fname, rank, "
     u"num) values(?, ?, ?, ?, ?, ?, ?, ?)"},
    Columns(kCompanyInfoValues)};

// type is the only integer; id and value are copied as texts, with NULL becoming the empty text.
constexpr ColumnValue kCorpConfigValues[] = {
    TextOf(u"id"), TextOf(u"value"), Int32Of(u"type"),
};
constexpr PlainTable kCorpConfig{
    {u"select * from corp_config", u"insert into corp_config(id, value, type) values(?, ?, ?)"},
    Columns(kCorpConfigValues)};

// pid and company_id are texts like id, so references between rows keep the old ids unchanged.
constexpr ColumnValue kDeptInfoValues[] = {
    TextOf(u"id"), TextOf(u"pid"), TextOf(u"company_id"), TextOf(u"name"), Int32Of(u"rank"),
};
constexpr PlainTable kDeptInfo{
    {u"select * from dept_info", u"insert into dept_info(id, pid, company_id, name, "
        u"rank) values(?, ?, ?, ?, ?)"},
    Columns(kDeptInfoValues)};

// The old version table keeps a type code where the new one keeps a key.
void BindVersionKey(SourceRow& row, RowInsert& insert) {
  // Types 2 and 3 pick a key. Every other type, including a NULL one read as 0, binds the empty
  // key, so those rows are still inserted.
  switch (row.int32(u"type")) {
    case 2:
      insert.text(u"main_un_version");
      break;
    case 3:
      insert.text(u"main_custom_version");
      break;
    default:
      insert.text(u"");
      break;
  }
}

// The old main_version table feeds the new key_value table: the derived key takes the first place
// and ver the second.
constexpr ColumnValue kKeyValueValues[] = {
    Derived(BindVersionKey), TextOf(u"ver"),
};
constexpr PlainTable kKeyValue{
    {u"select * from main_version", u"insert into key_value(key, value) values(?, ?)"},
    Columns(kKeyValueValues)};

// org_config, user_dept_title and window_layout read their id as a 32-bit integer; the other
// tables here copy it as text.
constexpr ColumnValue kOrgConfigValues[] = {
    Int32Of(u"id"),   TextOf(u"org_id"), TextOf(u"cid"),
    Int32Of(u"type"), Int32Of(u"pos"),   Int32Of(u"show_status"),
};
constexpr PlainTable kOrgConfig{
    {u"select * from org_config", u"insert into org_config(id, org_id, cid, type, pos, "
        u"show_status) values(?, ?, ?, ?, ?, ?)"},
    Columns(kOrgConfigValues)};

constexpr ColumnValue kTitleInfoValues[] = {
    TextOf(u"id"), TextOf(u"name"), TextOf(u"company_id"), Int32Of(u"rank"),
};
constexpr PlainTable kTitleInfo{
    {u"select * from title_info", u"insert into title_info(id, name, company_id, rank) values(?, ?, ?, ?)"},
    Columns(kTitleInfoValues)};

constexpr ColumnValue kUserDeptTitleValues[] = {
    Int32Of(u"id"),      TextOf(u"user_id"),  TextOf(u"company_id"),
    TextOf(u"dept_id"),  TextOf(u"title_id"), Int32Of(u"title_type"),
};
constexpr PlainTable kUserDeptTitle{
    {u"select * from user_dept_title",
     u"insert into user_dept_title(id, user_id, company_id, dept_id, title_id, "
     u"title_type) values(?, ?, ?, ?, ?, ?)"},
    Columns(kUserDeptTitleValues)};

// Nine places: three integers (status, rank, user_type) and six texts, in the order the insert
// names them.
constexpr ColumnValue kUserInfoValues[] = {
    TextOf(u"id"),     TextOf(u"company_id"), Int32Of(u"status"),
    TextOf(u"loginname"), TextOf(u"email"),   TextOf(u"mobile"),
    TextOf(u"fullname"),  Int32Of(u"rank"),   Int32Of(u"user_type"),
};
constexpr PlainTable kUserInfo{
    {u"select * from user_info", u"insert into user_info(id, company_id, status, loginname, email, mobile, "
        u"fullname, rank, user_type) values(?, ?, ?, ?, ?, ?, ?, ?, ?)"},
    Columns(kUserInfoValues)};

constexpr ColumnValue kWindowLayoutValues[] = {
    Int32Of(u"id"), TextOf(u"strval"),
};
constexpr PlainTable kWindowLayout{
    {u"select * from window_layout", u"insert into window_layout(id, strval) values(?, ?)"},
    Columns(kWindowLayoutValues)};

}  // namespace

// Each handler passes its constant description to the shared copy and returns that copy's result
// as it is.
int ImportCompanyInfo() { return CopyPlainTable(kCompanyInfo); }
int ImportCorpConfig() { return CopyPlainTable(kCorpConfig); }
int ImportDeptInfo() { return CopyPlainTable(kDeptInfo); }
int ImportKeyValue() { return CopyPlainTable(kKeyValue); }
int ImportOrgConfig() { return CopyPlainTable(kOrgConfig); }
int ImportTitleInfo() { return CopyPlainTable(kTitleInfo); }
int ImportUserDeptTitle() { return CopyPlainTable(kUserDeptTitle); }
int ImportUserInfo() { return CopyPlainTable(kUserInfo); }
int ImportWindowLayout() { return CopyPlainTable(kWindowLayout); }
