/*
 * Checks a progress bar wrapper and the terminal progress lines built from progress values. For
 * each test, the fixture creates a bare progress-class window and attaches it to bar_ by
 * subclassing, then destroys it through bar_ afterwards. Every control test therefore starts from
 * a fresh control at its defaults. The line tests call FormatProgressBarLine,
 * FormatProgressPlainLine and Utf8Of directly, with no window at all.
 */
#include <gtest/gtest.h>

#include "platform/AfxCmn.h"
#include "platform/ProgressLine.h"

namespace {

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HWND window = CreateWindowExW(0, PROGRESS_CLASSW, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // An ASSERT here ends the test when the window cannot be attached, so no test body runs
    // against an unattached bar_.
    ASSERT_TRUE(bar_.SubclassWindow(window));
  }
  void TearDown() override { bar_.DestroyWindow(); }
  CProgressCtrl bar_;
};

TEST_F(ProgressTest, StartsAtZeroOfAHundred) {
  int low = -1, high = -1;
  bar_.GetRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  EXPECT_EQ(bar_.GetPos(), 0);
}

TEST_F(ProgressTest, FortyTwoStepsOfOneFillARangeOfFortyTwo) {
  // Each setter answers the previous value. The range message returns the old range packed as low
  // 0 and high 100, SetStep returns the old step of 10, and StepIt returns the position before its
  // step, so the loop sees 0 through 41.
  EXPECT_EQ(bar_.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 42)), MAKELPARAM(0, 100));
  EXPECT_EQ(bar_.SetPos(0), 0);
  EXPECT_EQ(bar_.SetStep(1), 10);
  for (int step = 0; step < 42; ++step) EXPECT_EQ(bar_.StepIt(), step);
  EXPECT_EQ(bar_.GetPos(), 42);
  int low = -1, high = -1;
  bar_.GetRange(low, high);
  EXPECT_EQ(high, 42);
  EXPECT_EQ(bar_.SendMessage(PBM_GETRANGE, TRUE, 0), 0);
  // Past the end the bar starts over, as the Windows control does.
  bar_.StepIt();
  EXPECT_EQ(bar_.GetPos(), 1);
}

TEST_F(ProgressTest, PositionsStayWithinTheRange) {
  // Setting a range moves the position into it: 0 becomes 10, 25 is held at 20, and 10 minus 100
  // is held at 10.
  bar_.SetRange(10, 20);
  EXPECT_EQ(bar_.GetPos(), 10);
  bar_.SetPos(25);
  EXPECT_EQ(bar_.GetPos(), 20);
  bar_.OffsetPos(-100);
  EXPECT_EQ(bar_.GetPos(), 10);
  bar_.SetRange32(0, 1000);
  bar_.SetPos(999);
  EXPECT_EQ(bar_.GetPos(), 999);
}

TEST(ProgressLineTest, LinesShowCountTimeAndItem) {
  struct Case {
    ProgressView view;
    int columns;
    const char* bar;
    const char* plain;
  };
  // Traced numbers: at 80 columns the bar has 30 cells, and 21 of 42 fills 15 of them. 75 seconds
  // prints 1:15 and 3725 prints 1:02:05. At 14 of 42 the fill rounds down, giving 2 of 7 cells at
  // 30 columns and 1 of 4 at 27. A total of 0 still formats, with an empty bar.
  const Case cases[] = {
      {{0, 42, 0, u"", 0}, 80, "[------------------------------] 0/42 0:00", "0/42 0:00"},
      {{0, 42, 21, u"group_msg", 75}, 80, "[###############---------------] 21/42 1:15 group_msg",
       "21/42 1:15 group_msg"},
      {{0, 42, 42, u"", 3725}, 80, "[##############################] 42/42 1:02:05", "42/42 1:02:05"},
      // A narrow terminal: the bar shrinks, then goes, before the count and the table name.
      {{0, 42, 14, u"chat_msg", 5}, 30, "[##-----] 14/42 0:05 chat_msg", "14/42 0:05 chat_msg"},
      {{0, 42, 14, u"chat_msg", 5}, 27, "[#---] 14/42 0:05 chat_msg", "14/42 0:05 chat_msg"},
      {{0, 42, 14, u"chat_msg", 5}, 26, "14/42 0:05 chat_msg", "14/42 0:05 chat_msg"},
      {{0, 42, 14, u"chat_msg", 5}, 15, "14/42 0:05 cha", "14/42 0:05 chat_msg"},
      {{0, 42, 42, u"chat_msg", 5}, 28, "[#####] 42/42 0:05 chat_msg", "42/42 0:05 chat_msg"},
      {{0, 42, 14, u"chat_msg", 5}, 1, "1", "14/42 0:05 chat_msg"},
      {{0, 0, 0, u"x", 0}, 80, "[------------------------------] 0/0 0:00 x", "0/0 0:00 x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatProgressBarLine(c.view, c.columns), c.bar) << c.columns << " columns";
    EXPECT_EQ(FormatProgressPlainLine(c.view), c.plain);
  }
}

TEST(ProgressLineTest, CutsByCharactersNotBytes) {
  const ProgressView view{0, 1, 1, u"會議 😀 l'été", 0};
  EXPECT_EQ(FormatProgressBarLine(view, 45), "[######################] 1/1 0:00 會議 😀 l'été");
  // At 12 columns the bar is dropped and the line is cut after whole characters, never inside the
  // bytes of one.
  EXPECT_EQ(FormatProgressBarLine(view, 12), "1/1 0:00 會議");
  EXPECT_EQ(FormatProgressPlainLine(view), "1/1 0:00 會議 😀 l'été");
}

TEST(ProgressLineTest, Utf8OfReplacesLoneSurrogates) {
  EXPECT_EQ(Utf8Of(u"a\u00e9\u4e2d\U0001F600"), "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
  // The unpaired 0xD800 is replaced rather than dropped, and the x after it still converts.
  EXPECT_EQ(Utf8Of(std::u16string(1, static_cast<char16_t>(0xD800)) + u"x"), "\xef\xbf\xbdx");
  EXPECT_EQ(Utf8Of(u""), "");
}

}  // namespace
