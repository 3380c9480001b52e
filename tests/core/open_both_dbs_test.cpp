// Opening both files at once: whatever each file is like, the same result
// and the same failure as the old file's open followed by the new file's,
// and nothing left open after a refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/db_failure.h"
#include "import/session.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSchema = "create table chat_msg(id INTEGER PRIMARY KEY);";
constexpr int kBusyTimeoutMs = 20;

enum class FileState { kGood, kMissing, kOtherKey, kLocked };

const char* NameOf(FileState state) {
  switch (state) {
    case FileState::kGood: return "good";
    case FileState::kMissing: return "missing";
    case FileState::kOtherKey: return "another key";
    case FileState::kLocked: return "locked";
  }
  return "?";
}

// Another connection's exclusive transaction on a file, held while it lives.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return;
    const std::string key = ImportPassphrase();
    sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
    holding_ = sqlite3_exec(db_, "begin exclusive; insert into chat_msg values(1);", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
  }
  ~HeldLock() {
    sqlite3_exec(db_, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool holding() const { return holding_; }

 private:
  sqlite3* db_ = nullptr;
  bool holding_ = false;
};

// Descriptors of this process open on the file: a connection left open
// keeps one.
int DescriptorsOn(const std::string& path) {
  const fs::path file = fs::canonical(path);
  int count = 0;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(fd.path(), error) == file) ++count;
  }
  return count;
}

bool HasLedger(const std::string& path) {
  return QueryNumber(path, "select count(*) from sqlite_master where name = 'export_info'") == 1;
}

class OpenBothDbsTest : public ImportFixture {
 protected:
  // Makes the file as the state says; a lock is held by the returned object.
  std::unique_ptr<HeldLock> makeFile(const std::string& path, FileState state) {
    fs::remove(path);
    if (state == FileState::kMissing) return nullptr;
    ExecSqlWithKey(path, state == FileState::kOtherKey ? "another passphrase" : ImportPassphrase(), kSchema);
    if (state != FileState::kLocked) return nullptr;
    auto lock = std::make_unique<HeldLock>(path);
    EXPECT_TRUE(lock->holding());
    return lock;
  }
};

TEST_F(OpenBothDbsTest, TheFirstFileThatFailsGivesTheFailureAndNothingStaysOpen) {
  constexpr int kLocked = -1;  // any busy or locked code
  const struct {
    FileState source;
    FileState target;
    int code;  // the primary code left in LastDbFailure
  } kCases[] = {
      {FileState::kGood, FileState::kMissing, SQLITE_CANTOPEN},
      {FileState::kGood, FileState::kOtherKey, SQLITE_NOTADB},
      {FileState::kGood, FileState::kLocked, kLocked},
      {FileState::kMissing, FileState::kOtherKey, SQLITE_CANTOPEN},
      {FileState::kOtherKey, FileState::kGood, SQLITE_NOTADB},
      {FileState::kOtherKey, FileState::kLocked, SQLITE_NOTADB},
      {FileState::kLocked, FileState::kGood, kLocked},
      {FileState::kLocked, FileState::kOtherKey, kLocked},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "message.db " << NameOf(c.source) << ", message.2.db " << NameOf(c.target));
    {
      const auto sourceLock = makeFile(sourcePath(), c.source);
      const auto targetLock = makeFile(targetPath(), c.target);
      ClearDbFailure();
      EXPECT_EQ(OpenBothDbs(kBusyTimeoutMs), 0);
      EXPECT_EQ(SourceDb, nullptr);
      EXPECT_EQ(TargetDb, nullptr);
      if (c.code == kLocked) {
        EXPECT_TRUE(IsLockedCode(LastDbFailure().code)) << LastDbFailure().code;
      } else {
        EXPECT_EQ(LastDbFailure().code & 0xFF, c.code) << LastDbFailure().code;
      }
    }
    // The locks are gone: any descriptor left is a connection left open.
    for (const std::string& path : {sourcePath(), targetPath()}) {
      if (fs::exists(path)) {
        EXPECT_EQ(DescriptorsOn(path), 0) << path;
      }
    }
    // The ledger is made once the old file's key is checked, whatever the new file is.
    if (c.source == FileState::kGood) {
      EXPECT_TRUE(HasLedger(sourcePath()));
    }
  }
}

TEST_F(OpenBothDbsTest, BothOpenAreHandedToThisThreadAsANewConnectionOnTheNewFile) {
  CreateDatabases(kSchema, kSchema);
  const std::uint64_t before = TargetDbConnectionNumber();
  ClearDbFailure();
  ASSERT_EQ(OpenBothDbs(kBusyTimeoutMs), 1);
  ASSERT_NE(SourceDb, nullptr);
  ASSERT_NE(TargetDb, nullptr);
  EXPECT_EQ(TargetDbConnectionNumber(), before + 1);
  EXPECT_EQ(LastDbFailure().code, 0);
  EXPECT_EQ(static_cast<CSQLite3DB*>(TargetDb)->queryScalar(u"select count(*) from chat_msg"), 0);
  EXPECT_EQ(MarkTableExported(u"chat_msg"), 1);
  // Already open: nothing opened again.
  IDBConnection* const target = TargetDb;
  EXPECT_EQ(OpenBothDbs(kBusyTimeoutMs), 1);
  EXPECT_EQ(TargetDb, target);
  EXPECT_EQ(TargetDbConnectionNumber(), before + 1);
}

// A path that cannot be named (here: too long for both files) is told
// once, in the box; the new file's is then never looked at.
TEST_F(OpenBothDbsTest, APathThatCannotBeNamedIsToldOnce) {
  fake_host::SetUserDir("/" + std::string(kDbPathChars, 'd'));
  ClearDbFailure();
  testing::internal::CaptureStderr();
  const int opened = OpenBothDbs(kBusyTimeoutMs);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(SourceDb, nullptr);
  EXPECT_EQ(TargetDb, nullptr);
  EXPECT_EQ(LastDbFailure().code, 0);
  const std::string box = "db file path name is null";
  const std::size_t first = shown.find(box);
  EXPECT_NE(first, std::string::npos) << shown;
  EXPECT_EQ(shown.find(box, first + 1), std::string::npos) << shown;
}

}  // namespace
