/*
 * Checks the thread layer. A started thread's handle stays unsignalled and reports STILL_ACTIVE
 * until the routine returns, then stays signalled with the routine's exit code. A closed or null
 * handle fails each call tried on it, and closing a handle does not stop its thread. Gate holds
 * each thread at a promise that the test fulfils when it chooses.
 */
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// A routine that waits at a gate, so the test decides when it ends.
struct Gate {
  std::promise<void> open;
  // Declared after open because members initialise in declaration order and this one reads open's
  // future.
  std::shared_future<void> opened = open.get_future().share();
  DWORD idSeen = 0;
};

DWORD WINAPI WaitAtGate(LPVOID parameter) {
  auto* gate = static_cast<Gate*>(parameter);
  gate->idSeen = GetCurrentThreadId();
  gate->opened.wait();
  return 7;
}

TEST(ThreadsTest, HandleIsSignalledOnlyWhenTheThreadHasEnded) {
  Gate gate;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitAtGate, &gate, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());

  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  // Releasing the gate lets WaitAtGate return 7, which GetExitCodeThread then reports.
  gate.open.set_value();
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(gate.idSeen, id);

  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(thread));
}

TEST(ThreadsTest, NoHandleIsNoWait) {
  EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  // Even a valid routine is refused when asked to start suspended.
  EXPECT_EQ(CreateThread(nullptr, 0, WaitAtGate, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
}

TEST(ThreadsTest, ClosingTheHandleLeavesTheThreadRunning) {
  Gate gate;
  std::promise<void> finished;
  struct Work {
    Gate* gate;
    std::promise<void>* finished;
  } work{&gate, &finished};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        auto* w = static_cast<Work*>(parameter);
        w->gate->opened.wait();
        w->finished->set_value();
        return 0;
      },
      &work, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  gate.open.set_value();
  finished.get_future().wait();
}

}  // namespace
