// The values the sample generator writes: one kind of value per column,
// chosen from the column's name and declared type.
#pragma once

#include <cstdint>
#include <string>

// A small deterministic random source (splitmix64).
class SampleRandom {
 public:
  explicit SampleRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // 0 .. bound-1 (bound > 0).
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }

 private:
  std::uint64_t state_;
};

enum class ValueKind {
  RowNumber,      // integer primary key: 1, 2, 3, ...
  KeyText,        // text primary key: a prefix and the row number
  Sender,         // the signed-in user when they sent the row, else the other party
  Recipient,      // the other way round
  Recipients,     // a list of users, with the signed-in user when they received the row
  User,           // any user
  Users,          // a list of users
  DeptList,       // mostly empty, else a list of departments
  TitleList,      // mostly empty, else a list of titles
  Group,
  Room,
  Company,
  Dept,
  Title,
  TaskId,         // transfer tasks, shared by the file tables so that some rows match
  UniqueText,     // a unique id text
  MessageNumber,  // a message number; some need all 64 bits
  TimeText,       // time texts, with and without milliseconds
  TimeNumber,     // seconds since the epoch
  MessageText,    // chat texts: quotes, CJK, emoji and other characters beyond the basic plane,
                  // empty texts; face codes when the row's face is 1
  Subject,
  PersonName,
  ThingName,
  FileName,
  Path,
  Url,
  Hash,
  Font,
  Version,
  Email,
  Mobile,
  Face,
  ActNumber,
  ActText,
  KindNumber,
  KindText,
  Size,
  SmallNumber,
  Real,
  Bytes,          // binary values (thumbnails)
  Words,
};

// The kind of value for a column (declared type as written in the schema).
ValueKind KindOfColumn(const std::string& name, const std::string& declaredType, bool primaryKey);

// What one row shares between its columns.
struct SampleRow {
  long long number = 0;       // 1-based within the table
  long long tableRows = 1;    // rows the table gets
  bool userSent = false;      // the signed-in user sent this row
  std::string otherUser;      // the other party of the row
  int face = 0;               // the row's face flag, once its face column is made
};

// A generated value: integer, real, text, bytes or NULL.
struct SampleValue {
  enum class Type { Null, Integer, Real, Text, Bytes } type = Type::Null;
  long long integer = 0;
  double real = 0;
  std::string text;  // UTF-8 text, or the bytes
};

SampleValue MakeSampleValue(ValueKind kind, const std::string& table, SampleRow& row, SampleRandom& random);
