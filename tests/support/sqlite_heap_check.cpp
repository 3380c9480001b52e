// Linked into every test program of the sanitizer build: the tests run only
// where SQLite takes every buffer from malloc, so that the sanitizer sees a
// text that SQLite freed while the module still held it.
#include <gtest/gtest.h>

#include "tests/support/sqlite_lookaside.h"

namespace {

class SqliteBuffersOnTheHeap : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_FALSE(SqliteUsesLookaside())
        << "this SQLite serves buffers from its lookaside pool, out of the sanitizer's sight; build it with "
           "SQLITE_DEFAULT_LOOKASIDE=0,0 (or SQLITE_OMIT_LOOKASIDE) to run the sanitizer tests";
  }
};

const ::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(new SqliteBuffersOnTheHeap);

}  // namespace
