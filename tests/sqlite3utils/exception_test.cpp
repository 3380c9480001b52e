// The layer's error object: names of result codes, message text, reference
// counting, and how a thrown error can be caught.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "Common/Extend/SQLite3Utils/CSQLite3Exception.h"
#include "layer_test_support.h"

namespace {

struct CodeName {
  int code;
  const char* name;
};

constexpr CodeName kCodeNames[] = {
    {0, "SQLITE_OK"},          {1, "SQLITE_ERROR"},      {2, "SQLITE_INTERNAL"},
    {3, "SQLITE_PERM"},        {4, "SQLITE_ABORT"},      {5, "SQLITE_BUSY"},
    {6, "SQLITE_LOCKED"},      {7, "SQLITE_NOMEM"},      {8, "SQLITE_READONLY"},
    {9, "SQLITE_INTERRUPT"},   {10, "SQLITE_IOERR"},     {11, "SQLITE_CORRUPT"},
    {12, "SQLITE_NOTFOUND"},   {13, "SQLITE_FULL"},      {14, "SQLITE_CANTOPEN"},
    {15, "SQLITE_PROTOCOL"},   {16, "SQLITE_EMPTY"},     {17, "SQLITE_SCHEMA"},
    {18, "SQLITE_TOOBIG"},     {19, "SQLITE_CONSTRAINT"}, {20, "SQLITE_MISMATCH"},
    {21, "SQLITE_MISUSE"},     {22, "SQLITE_NOLFS"},     {23, "SQLITE_AUTH"},
    {24, "SQLITE_FORMAT"},     {25, "SQLITE_RANGE"},     {100, "SQLITE_ROW"},
    {101, "SQLITE_DONE"},      {1000, "CPPSQLITE_ERROR"},
    // Everything else, extended result codes included, has no name of its own.
    {26, "UNKNOWN_ERROR"},     {99, "UNKNOWN_ERROR"},    {102, "UNKNOWN_ERROR"},
    {999, "UNKNOWN_ERROR"},    {1001, "UNKNOWN_ERROR"},  {2067, "UNKNOWN_ERROR"},
    {-1, "UNKNOWN_ERROR"},     {INT_MIN, "UNKNOWN_ERROR"}, {INT_MAX, "UNKNOWN_ERROR"},
};

TEST(ExceptionText, EveryCodeHasItsName) {
  for (const CodeName& c : kCodeNames) {
    EXPECT_EQ(Utf16ToUtf8(CSQLite3Exception::resultCodeName(c.code)), c.name) << c.code;
  }
}

struct MessageCase {
  int code;
  const char16_t* message;
  const char* expected;
};

const MessageCase kMessages[] = {
    {1000, u"Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
    {1, nullptr, "SQLITE_ERROR[1]: "},
    {19, u"", "SQLITE_CONSTRAINT[19]: "},
    {-7, u"below zero", "UNKNOWN_ERROR[-7]: below zero"},
    {INT_MIN, u"x", "UNKNOWN_ERROR[-2147483648]: x"},
    {26, u"file is not a database", "UNKNOWN_ERROR[26]: file is not a database"},
    {1001, u"m", "UNKNOWN_ERROR[1001]: m"},
    // The message is text, not a format: its percent signs stay as they are.
    {5, u"it's \u65e5\u672c %s %d 100%", "SQLITE_BUSY[5]: it's \xe6\x97\xa5\xe6\x9c\xac %s %d 100%"},
};

TEST(ExceptionText, FormatsNameCodeAndMessage) {
  for (const MessageCase& c : kMessages) {
    auto* e = new CSQLite3Exception(c.code, c.message);
    EXPECT_EQ(Utf16ToUtf8(e->getErrorMessage()), c.expected);
    EXPECT_EQ(e->getErrorCode(), c.code);
    e->release();
  }
}

TEST(ExceptionText, KeepsALongMessageWhole) {
  const std::u16string message(300, u'q');
  auto* e = new CSQLite3Exception(1, message.c_str());
  EXPECT_EQ(std::u16string(e->getErrorMessage()), u"SQLITE_ERROR[1]: " + message);
  e->release();
}

// Notes its own deletion, which goes through the virtual destructor.
class DeletionProbe : public CSQLite3Exception {
 public:
  explicit DeletionProbe(bool& deleted) : CSQLite3Exception(5, u"busy"), deleted_(deleted) {}

 protected:
  ~DeletionProbe() override { deleted_ = true; }

 private:
  bool& deleted_;
};

TEST(ExceptionLifetime, ReleasingTheOnlyReferenceDeletes) {
  bool deleted = false;
  IBase* e = new DeletionProbe(deleted);
  EXPECT_EQ(e->release(), 0);
  EXPECT_TRUE(deleted);
}

TEST(ExceptionLifetime, AnAddedReferenceKeepsItAlive) {
  bool deleted = false;
  IDBException* e = new DeletionProbe(deleted);
  EXPECT_EQ(e->addRef(), 2);
  EXPECT_EQ(e->release(), 1);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(e->getErrorCode(), 5);
  EXPECT_EQ(e->addRef(), 2);
  EXPECT_EQ(e->release(), 1);
  EXPECT_EQ(e->release(), 0);
  EXPECT_TRUE(deleted);
}

// Throws through ThrowDBError and reports the code seen by a catch of Caught*.
template <typename Caught>
int CodeCaughtAs() {
  try {
    ThrowDBError(19, u"constraint");
  } catch (Caught* e) {
    auto* error = dynamic_cast<IDBException*>(e);
    const int code = error ? error->getErrorCode() : -1;
    e->release();
    return code;
  }
  return -1;
}

TEST(ExceptionThrow, IsCaughtAsAPointerToEachOfItsTypes) {
  EXPECT_EQ(CodeCaughtAs<IDBException>(), 19);
  EXPECT_EQ(CodeCaughtAs<IBase>(), 19);
  EXPECT_EQ(CodeCaughtAs<CSQLite3Exception>(), 19);
  try {
    ThrowDBError(CPPSQLITE_ERROR, nullptr);
  } catch (void* thrown) {
    auto* e = static_cast<CSQLite3Exception*>(thrown);
    EXPECT_EQ(Utf16ToUtf8(e->getErrorMessage()), "CPPSQLITE_ERROR[1000]: ");
    EXPECT_EQ(e->release(), 0);
  }
}

}  // namespace
