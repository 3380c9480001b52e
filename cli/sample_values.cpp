/*
 * Decides what kind of value each column of a sample table gets, and makes those values.
 * KindOfColumn classifies a column first by its primary-key flag, then by the first matching name
 * rule in kKindRules, then by its declared type. MakeSampleValue turns that kind into a
 * SampleValue, drawing on SampleRandom and on the SampleRow, which carries the row number, the
 * table's row count, who sent the row and, once a Face column is made, whether faces are used.
 * Fixed pools of users, groups, rooms, departments, titles, companies and tasks keep the ids one
 * table writes in line with the keys other tables get.
 */
#include "cli/sample_values.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace {

enum class Match { Exact, Prefix, Suffix };
// Any in a rule accepts every type class; TypeClassOf itself returns Any for whatever is neither
// integer nor text.
enum class TypeClass { Any, Integer, Text };

// Which kind of value a column gets, by its name: the first rule that holds.
struct KindRule {
  const char* name;
  Match match;
  TypeClass type;
  ValueKind kind;
};

// Order matters because the first match wins: dept_id meets its exact rule before the dept_
// prefix, a text dept_name becomes DeptList before the name suffix rule is reached, and a text
// column ending in id becomes UniqueText only when no earlier exact rule such as group_id applies.
// The integer time rule comes before the Any one, so text and untyped time columns get TimeText.
constexpr KindRule kKindRules[] = {
    {"u_from", Match::Exact, TypeClass::Text, ValueKind::Sender},
    {"u_operator", Match::Exact, TypeClass::Text, ValueKind::Sender},
    {"u_creator", Match::Exact, TypeClass::Text, ValueKind::Sender},
    {"owner", Match::Exact, TypeClass::Text, ValueKind::Sender},
    {"owner_jid", Match::Exact, TypeClass::Text, ValueKind::Sender},
    {"u_to", Match::Exact, TypeClass::Text, ValueKind::Recipient},
    {"u_tos", Match::Exact, TypeClass::Text, ValueKind::Recipients},
    {"u_single_", Match::Prefix, TypeClass::Text, ValueKind::Recipients},
    {"member", Match::Exact, TypeClass::Text, ValueKind::Users},
    {"admin", Match::Exact, TypeClass::Text, ValueKind::User},
    {"u_manager", Match::Exact, TypeClass::Text, ValueKind::User},
    {"user_id", Match::Exact, TypeClass::Text, ValueKind::User},
    {"uid", Match::Exact, TypeClass::Text, ValueKind::User},
    {"dept_id", Match::Exact, TypeClass::Text, ValueKind::Dept},
    {"pid", Match::Exact, TypeClass::Text, ValueKind::Dept},
    {"dept_", Match::Prefix, TypeClass::Text, ValueKind::DeptList},
    {"title_id", Match::Exact, TypeClass::Text, ValueKind::Title},
    {"title_", Match::Prefix, TypeClass::Text, ValueKind::TitleList},
    {"group_id", Match::Exact, TypeClass::Text, ValueKind::Group},
    {"gid", Match::Exact, TypeClass::Text, ValueKind::Group},
    {"room_id", Match::Exact, TypeClass::Text, ValueKind::Room},
    {"company_id", Match::Exact, TypeClass::Text, ValueKind::Company},
    {"org_id", Match::Exact, TypeClass::Text, ValueKind::Company},
    {"cid", Match::Exact, TypeClass::Text, ValueKind::Company},
    {"task_id", Match::Exact, TypeClass::Text, ValueKind::TaskId},
    {"ft_taskid", Match::Exact, TypeClass::Text, ValueKind::TaskId},
    {"mid", Match::Suffix, TypeClass::Integer, ValueKind::MessageNumber},
    {"id", Match::Suffix, TypeClass::Integer, ValueKind::MessageNumber},
    {"id", Match::Suffix, TypeClass::Text, ValueKind::UniqueText},
    {"time", Match::Suffix, TypeClass::Integer, ValueKind::TimeNumber},
    {"time", Match::Suffix, TypeClass::Any, ValueKind::TimeText},
    {"stamp", Match::Suffix, TypeClass::Any, ValueKind::TimeText},
    {"lastmod", Match::Exact, TypeClass::Any, ValueKind::TimeText},
    {"startt", Match::Exact, TypeClass::Any, ValueKind::TimeText},
    {"endt", Match::Exact, TypeClass::Any, ValueKind::TimeText},
    {"msg", Match::Suffix, TypeClass::Text, ValueKind::MessageText},
    {"comment", Match::Exact, TypeClass::Text, ValueKind::MessageText},
    {"notice", Match::Exact, TypeClass::Text, ValueKind::MessageText},
    {"fnote", Match::Exact, TypeClass::Text, ValueKind::MessageText},
    {"orig_request", Match::Exact, TypeClass::Text, ValueKind::MessageText},
    {"subject", Match::Suffix, TypeClass::Text, ValueKind::Subject},
    {"title", Match::Exact, TypeClass::Text, ValueKind::Subject},
    {"fullname", Match::Exact, TypeClass::Text, ValueKind::PersonName},
    {"owner_name", Match::Exact, TypeClass::Text, ValueKind::PersonName},
    {"filename", Match::Suffix, TypeClass::Text, ValueKind::FileName},
    {"file", Match::Exact, TypeClass::Text, ValueKind::FileName},
    {"name", Match::Suffix, TypeClass::Text, ValueKind::ThingName},
    {"folder", Match::Exact, TypeClass::Text, ValueKind::ThingName},
    {"filepathname", Match::Exact, TypeClass::Text, ValueKind::Path},
    {"_dir", Match::Suffix, TypeClass::Text, ValueKind::Path},
    {"path", Match::Exact, TypeClass::Text, ValueKind::Path},
    {"fs_node", Match::Exact, TypeClass::Text, ValueKind::Path},
    {"address", Match::Exact, TypeClass::Text, ValueKind::Path},
    {"strurl", Match::Exact, TypeClass::Text, ValueKind::Url},
    {"hash", Match::Exact, TypeClass::Text, ValueKind::Hash},
    {"font", Match::Suffix, TypeClass::Text, ValueKind::Font},
    {"ver", Match::Exact, TypeClass::Text, ValueKind::Version},
    {"_version", Match::Suffix, TypeClass::Text, ValueKind::Version},
    {"email", Match::Exact, TypeClass::Text, ValueKind::Email},
    {"mobile", Match::Prefix, TypeClass::Text, ValueKind::Mobile},
    {"face", Match::Suffix, TypeClass::Integer, ValueKind::Face},
    {"act", Match::Exact, TypeClass::Integer, ValueKind::ActNumber},
    {"act", Match::Exact, TypeClass::Text, ValueKind::ActText},
    {"type", Match::Exact, TypeClass::Integer, ValueKind::KindNumber},
    {"type", Match::Suffix, TypeClass::Text, ValueKind::KindText},
    {"size", Match::Suffix, TypeClass::Integer, ValueKind::Size},
    {"_len", Match::Suffix, TypeClass::Integer, ValueKind::Size},
};

// Text primary keys look like the ids other tables point at.
struct KeyPrefix {
  const char* table;
  const char* prefix;
  long long first;
};

// A text primary key in user_info row n becomes "u" followed by 999 + n, so row 1 is u1000, the
// sample's signed-in user, and later rows cover the u1001 upward that OtherUser and FillTable
// point at; the other tables start at 1, like the g1, r1 and d1 ids drawn from the pools below.
constexpr KeyPrefix kKeyPrefixes[] = {
    {"user_info", "u", 1000}, {"dept_info", "d", 1},   {"title_info", "t", 1},  {"company_info", "c", 1},
    {"group_info", "g", 1},   {"group_room", "g", 1},  {"muc_room", "r", 1},    {"group_file", "f", 1},
    {"corp_config", "corp.setting.", 1},
};

// User indices start at 0, UserId(0) being u1000, while ids drawn from the other pools run from 1
// to the pool size.
constexpr int kUsers = 200;
constexpr int kGroups = 50;
constexpr int kRooms = 30;
constexpr int kDepts = 40;
constexpr int kTitles = 12;
constexpr int kCompanies = 3;
constexpr int kTasks = 5000;

const char* const kPhrases[] = {
    "Don't forget the review at 3 o'clock",
    "It's done, let's ship it",
    "I'll call you back in five minutes",
    "Can you send me Anne O'Brien's report?",
    "We're out of coffee again",
    "The build's green now",
    "See you at the café on Rue de l'Église",
    "Thanks! That's exactly what I needed",
    "Meeting moved to Thursday, room 4B",
    "Who's taking the minutes today?",
    "好的，明天见",
    "会议改到下午三点",
    "请查收附件，谢谢",
    "这个版本的问题已经修复了",
    "今晚加班吗？",
    "了解しました、ありがとうございます",
    "잠시만요, 확인해 볼게요",
    "Sounds good 👍",
    "Happy birthday! 🎉🎂",
    "On my way 🚗",
    "lol 😂 that's brilliant",
    "Ça marche, à demain",
    "Grüße aus München",
    "ok",
    "?",
    "Let's use \"quotes\" and 'single quotes' here",
    "Price is 5% off, i.e. 42.50 € per seat",
    "Path is C:\\Users\\Public\\notes.txt",
    // Characters beyond the basic plane other than emoji, joined emoji, and
    // the empty text.
    "𠀋𠀌 家 𝄞 music, 𝕏 marks it",
    "family 👨‍👩‍👧 and flag 🇨🇳",
    "",
};

const char* const kFaceCodes[] = {"/smile/", "/微笑/", "/thumbsup/", "/cry/", "/:D/"};

const char* const kSubjects[] = {
    "Quarterly plan",     "Re: budget for Q3",    "Design review",   "O'Connor's leave request",
    "出差申请",           "周报：第 12 周",       "Server upgrade ⚙️", "Team lunch 🍜",
    "Contract draft v2", "L'offre finale",       "会议纪要",        "Holiday schedule",
};

const char* const kPersonNames[] = {
    "Zhang Wei", "Anne O'Brien", "李娜", "José García", "Liu Yang", "Chloé Dubois",
    "王芳",      "D'Arcy Evans", "Kim Min-jun", "Ahmed Khan", "陈静", "Sam O'Neil",
};

const char* const kThingNames[] = {
    "Design team", "研发部", "Ops 🚀", "Marketing", "Customer's voice", "财务部",
    "Night shift", "Sales – East", "项目组 A", "Bob's projects", "Front desk", "Support 🛠",
};

const char* const kFileNames[] = {
    "report 2023 Q3.docx", "设计稿.png", "O'Neil's notes.txt", "budget.xlsx", "photo 🌅.jpg",
    "合同草案.pdf",         "slides final (2).pptx", "log.zip", "l'été.mp3", "readme.md",
};

const char* const kActTexts[] = {"create", "update", "close", "approve", "reject", "comment"};
const char* const kFonts[] = {"SimSun;10;0;0;0", "Microsoft YaHei;9;1;0;255", "Arial;11;0;1;0"};
const char* const kVersions[] = {"3.2.1", "3.2.7", "4.0.0", "4.0.12"};
const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "设置", "on", "off", "42", "l'un", "x"};
// 0 fills five of the twelve slots Pick chooses among, weighting it over the other act numbers.
const int kActNumbers[] = {0, 0, 0, 0, 0, 20, 21, 30, 31, 40, 41, 50};

template <typename T, std::size_t N>
const T& Pick(const T (&items)[N], SampleRandom& random) {
  // Returns a reference into the static array, so the picked text is copied only where a caller
  // builds a string from it.
  return items[random.below(N)];
}

bool Matches(const KindRule& rule, const std::string& name, TypeClass type) {
  if (rule.type != TypeClass::Any && rule.type != type) return false;
  const std::string pattern = rule.name;
  switch (rule.match) {
    case Match::Exact:
      return name == pattern;
    case Match::Prefix:
      // When the name is shorter than the pattern, compare sets the whole name against the pattern
      // and it does not match.
      return name.compare(0, pattern.size(), pattern) == 0;
    case Match::Suffix:
      // The length test comes first because name.size() - pattern.size() would wrap around for a
      // short name.
      return name.size() >= pattern.size() && name.compare(name.size() - pattern.size(), pattern.size(), pattern) == 0;
  }
  return false;
}

// SQLite's type affinity rules, reduced to what the generator needs.
TypeClass TypeClassOf(const std::string& declaredType) {
  std::string type;
  // Upper-cases ASCII letters only; INT is tested first, so BIGINT, or a type holding both INT and
  // CHAR, counts as integer, as in SQLite's own order.
  for (char c : declaredType) type += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (type.find("INT") != std::string::npos) return TypeClass::Integer;
  if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
      type.find("TEXT") != std::string::npos)
    return TypeClass::Text;
  // BLOB, REAL, NUMERIC and an empty type all land in Any here; KindOfColumn tells them apart
  // afterwards.
  return TypeClass::Any;
}

std::string UserId(long long index) { return "u" + std::to_string(1000 + index); }

// Index 1 upward, so OtherUser never returns the signed-in u1000.
std::string OtherUser(SampleRandom& random) { return UserId(1 + static_cast<long long>(random.below(kUsers - 1))); }

std::string JoinUsers(SampleRandom& random, bool withSignedInUser, const std::string& first) {
  // The list leads with the signed-in user or with first, then adds up to two other users and,
  // when it led with the signed-in user, at times first at the end; a random other user may repeat
  // one already listed.
  std::string list = withSignedInUser ? UserId(0) : first;
  const auto extra = random.below(3);
  for (std::uint64_t i = 0; i < extra; ++i) list += "," + OtherUser(random);
  if (withSignedInUser && random.chance(50)) list += "," + first;
  return list;
}

std::string IdList(SampleRandom& random, const char* prefix, int pool) {
  // When chance(80) holds the list is empty and nothing more is drawn; otherwise it holds one id,
  // and at times a second one after a comma.
  if (random.chance(80)) return "";
  std::string list = prefix + std::to_string(1 + random.below(static_cast<std::uint64_t>(pool)));
  if (random.chance(30)) list += std::string(",") + prefix + std::to_string(1 + random.below(static_cast<std::uint64_t>(pool)));
  return list;
}

// Rows of a table are spread over three years in order, a few seconds apart at random.
std::time_t RowTime(const SampleRow& row, SampleRandom& random) {
  constexpr std::time_t kStart = 1609459200;  // 2021-01-01 00:00:00 UTC
  constexpr long long kSpan = 3LL * 365 * 24 * 3600;
  // Row n of N sits (n - 1)/N of the way through the span: with 4 rows the offsets are 0, 0.75,
  // 1.5 and 2.25 years, before up to 599 seconds of jitter.
  const long long offset = kSpan * (row.number - 1) / (row.tableRows > 0 ? row.tableRows : 1);
  return kStart + static_cast<std::time_t>(offset) + static_cast<std::time_t>(random.below(600));
}

std::string TimeText(const SampleRow& row, SampleRandom& random) {
  const std::time_t when = RowTime(row, random);
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[64];
  // The roll picks the form: 0 to 54 plain seconds, 55 to 89 seconds with three millisecond
  // digits, 90 to 95 the T-separated form, 96 and above the date alone.
  const auto form = random.below(100);
  if (form < 55) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  } else if (form < 90) {
    char seconds[32];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%d %H:%M:%S", &parts);
    std::snprintf(text, sizeof text, "%s.%03d", seconds, static_cast<int>(random.below(1000)));
  } else if (form < 96) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  } else {
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  }
  return text;
}

std::string MessageText(const SampleRow& row, SampleRandom& random) {
  std::string text = Pick(kPhrases, random);
  const auto more = random.below(3);
  for (std::uint64_t i = 0; i < more; ++i) {
    // row.face is set by the Face case of MakeSampleValue, so a Face column made earlier in the
    // same row decides whether face codes join the phrases.
    text += row.face == 1 && random.chance(60) ? Pick(kFaceCodes, random) : std::string(" ");
    text += Pick(kPhrases, random);
  }
  if (row.face == 1 && random.chance(50)) text += Pick(kFaceCodes, random);
  return text;
}

std::string HexText(SampleRandom& random, int digits) {
  static const char* hex = "0123456789abcdef";
  std::string text;
  // Lowercase digits; each draw picks one of the sixteen.
  for (int i = 0; i < digits; ++i) text += hex[random.below(16)];
  return text;
}

SampleValue Integer(long long value) {
  SampleValue v;
  v.type = SampleValue::Type::Integer;
  v.integer = value;
  return v;
}

SampleValue Text(std::string value) {
  SampleValue v;
  v.type = SampleValue::Type::Text;
  v.text = std::move(value);
  return v;
}

}  // namespace

std::uint64_t SampleRandom::next() {
  // Adds a fixed increment to the state, then mixes it with xor-shifts and multiplies; equal
  // starting states always give equal sequences, which the same-seed promise of
  // GenerateSampleHistory rests on.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

ValueKind KindOfColumn(const std::string& name, const std::string& declaredType, bool primaryKey) {
  const TypeClass type = TypeClassOf(declaredType);
  // A primary key is classified before any name rule: an integer key gets the row number and any
  // other key gets KeyText, whatever the column is called.
  if (primaryKey) return type == TypeClass::Integer ? ValueKind::RowNumber : ValueKind::KeyText;
  for (const KindRule& rule : kKindRules)
    if (Matches(rule, name, type)) return rule.kind;
  // Repeats TypeClassOf's upper-casing to look for BLOB and the REAL-like names that TypeClassOf
  // folds into Any.
  std::string upper;
  for (char c : declaredType) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (type == TypeClass::Integer) return ValueKind::SmallNumber;
  if (type == TypeClass::Text) return ValueKind::Words;
  // An empty declared type counts as bytes; a type such as NUMERIC that reaches here and matches
  // none of the tests ends as a small number.
  if (upper.find("BLOB") != std::string::npos || upper.empty()) return ValueKind::Bytes;
  if (upper.find("REAL") != std::string::npos || upper.find("FLOA") != std::string::npos ||
      upper.find("DOUB") != std::string::npos)
    return ValueKind::Real;
  return ValueKind::SmallNumber;
}

SampleValue MakeSampleValue(ValueKind kind, const std::string& table, SampleRow& row, SampleRandom& random) {
  switch (kind) {
    case ValueKind::RowNumber:
      return Integer(row.number);
    case ValueKind::KeyText: {
      for (const KeyPrefix& key : kKeyPrefixes)
        if (table == key.table) return Text(key.prefix + std::to_string(key.first + row.number - 1));
      return Text(table.substr(0, 1) + std::to_string(row.number));
    }
    case ValueKind::Sender:
      // Sender and Recipient mirror each other through row.userSent: when the signed-in user sent
      // the row they are the sender and otherUser the recipient, and the reverse otherwise.
      return Text(row.userSent ? UserId(0) : row.otherUser);
    case ValueKind::Recipient:
      return Text(row.userSent ? row.otherUser : UserId(0));
    case ValueKind::Recipients:
      // The list leads with the signed-in user exactly when they did not send the row.
      return Text(JoinUsers(random, !row.userSent, row.otherUser));
    case ValueKind::User:
      return Text(random.chance(20) ? UserId(0) : OtherUser(random));
    case ValueKind::Users:
      return Text(JoinUsers(random, random.chance(50), OtherUser(random)));
    case ValueKind::DeptList:
      return Text(IdList(random, "d", kDepts));
    case ValueKind::TitleList:
      return Text(IdList(random, "t", kTitles));
    case ValueKind::Group:
      return Text("g" + std::to_string(1 + random.below(kGroups)));
    case ValueKind::Room:
      return Text("r" + std::to_string(1 + random.below(kRooms)));
    case ValueKind::Company:
      return Text("c" + std::to_string(1 + random.below(kCompanies)));
    case ValueKind::Dept:
      return Text("d" + std::to_string(1 + random.below(kDepts)));
    case ValueKind::Title:
      return Text("t" + std::to_string(1 + random.below(kTitles)));
    case ValueKind::TaskId:
      return Text("ft" + std::to_string(1 + random.below(kTasks)));
    case ValueKind::UniqueText:
      return Text(HexText(random, 12) + "-" + std::to_string(row.number));
    case ValueKind::MessageNumber: {
      // Some numbers need all 64 bits: past what a double holds exactly, and
      // near the largest integer.
      const auto roll = random.below(100);
      if (roll < 10) return Integer(0);
      if (roll < 14) return Integer((1LL << 53) + 1 + row.number);
      // row.number is at least 1, so this stays below the largest value without overflow; for row
      // 1 the branch above gives 9007199254740994.
      if (roll < 18) return Integer(std::numeric_limits<long long>::max() - row.number);
      return Integer(100000 + row.number);
    }
    case ValueKind::TimeText:
      return Text(TimeText(row, random));
    case ValueKind::TimeNumber:
      return Integer(static_cast<long long>(RowTime(row, random)));
    case ValueKind::MessageText:
      return Text(MessageText(row, random));
    case ValueKind::Subject:
      return Text(Pick(kSubjects, random));
    case ValueKind::PersonName:
      return Text(Pick(kPersonNames, random));
    case ValueKind::ThingName:
      return Text(Pick(kThingNames, random));
    case ValueKind::FileName:
      return Text(Pick(kFileNames, random));
    case ValueKind::Path:
      return Text(std::string("D:\\History\\") + row.otherUser + "\\" + Pick(kFileNames, random));
    case ValueKind::Url:
      return Text("https://portal.example.com/item/" + std::to_string(random.below(100000)) + "?lang=zh-CN");
    case ValueKind::Hash:
      return Text(HexText(random, 32));
    case ValueKind::Font:
      return Text(Pick(kFonts, random));
    case ValueKind::Version:
      return Text(Pick(kVersions, random));
    case ValueKind::Email:
      return Text(OtherUser(random) + "@example.com");
    case ValueKind::Mobile:
      return Text("+86 138 " + std::to_string(1000 + random.below(9000)) + " " + std::to_string(1000 + random.below(9000)));
    case ValueKind::Face:
      // The value also stays in row.face for message columns made later in the same row.
      row.face = random.chance(30) ? 1 : 0;
      return Integer(row.face);
    case ValueKind::ActNumber:
      return Integer(Pick(kActNumbers, random));
    case ValueKind::ActText:
      return Text(Pick(kActTexts, random));
    case ValueKind::KindNumber: {
      const auto roll = random.below(100);
      // Rolls 0 to 44 give 0, 45 to 79 give 1, 80 to 84 give 2, 85 to 92 give 3, and 93 upward
      // give 4.
      return Integer(roll < 45 ? 0 : roll < 80 ? 1 : roll < 85 ? 2 : roll < 93 ? 3 : 4);
    }
    case ValueKind::KindText:
      return Text(std::to_string(random.below(3)));
    case ValueKind::Size:
      // Under 50 MiB, that is under 52428800.
      return Integer(static_cast<long long>(random.below(50u * 1024 * 1024)));
    case ValueKind::SmallNumber:
      return Integer(static_cast<long long>(random.below(4)));
    case ValueKind::Real: {
      SampleValue v;
      v.type = SampleValue::Type::Real;
      // Hundredths from 0.00 to 999.99.
      v.real = static_cast<double>(random.below(100000)) / 100.0;
      return v;
    }
    case ValueKind::Bytes: {
      SampleValue v;
      v.type = SampleValue::Type::Bytes;
      // 16 to 63 bytes of any value, kept in text, which BindValue binds as a blob.
      const auto length = 16 + random.below(48);
      for (std::uint64_t i = 0; i < length; ++i) v.text += static_cast<char>(random.below(256));
      return v;
    }
    case ValueKind::Words:
      // One word, or two separated by a space.
      return Text(std::string(Pick(kWords, random)) + (random.chance(50) ? std::string(" ") + Pick(kWords, random) : ""));
  }
  // A kind without a case above gets a default-constructed SampleValue.
  return SampleValue{};
}
