// Ctrl-C and termination requests: the process ends by the signal it got,
// after writing the notice set at that moment (and only that one).
#include "platform/Interrupts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace {

struct InterruptCase {
  int signalNumber;
  const char* notice;        // null: none set
  const char* expectedText;  // a regular expression over standard error
};

class InterruptsTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptsTest, EndsByTheSignalAfterTheNotice) {
  const InterruptCase& c = GetParam();
  EXPECT_EXIT(
      {
        InstallInterruptHandler();
        InstallInterruptHandler();  // a second installation changes nothing
        SetInterruptNotice("an earlier notice that was replaced\n");
        SetInterruptNotice(c.notice);
        ::raise(c.signalNumber);
        ::_exit(0);  // not reached
      },
      ::testing::KilledBySignal(c.signalNumber), c.expectedText);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptsTest,
    ::testing::Values(InterruptCase{SIGINT, "\ninterrupted; run again to continue\n", "^\ninterrupted; run again to continue\n$"},
                      InterruptCase{SIGTERM, "terminated; run again\n", "^terminated; run again\n$"},
                      InterruptCase{SIGINT, nullptr, "^$"}, InterruptCase{SIGTERM, nullptr, "^$"}));

TEST(InterruptsUninstalledTest, WithoutTheHandlerTheSignalEndsTheProcessSilently) {
  EXPECT_EXIT(
      {
        SetInterruptNotice("never written\n");
        ::raise(SIGTERM);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^$");
}

}  // namespace
