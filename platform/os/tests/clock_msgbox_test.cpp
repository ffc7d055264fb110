/*
 * Checks the clock functions against the C library's own clocks, and the message box through
 * captured standard error and an installed handler. The installed handler outlives a single test,
 * so the box tests rely on none being set when they start, and the last one puts null back.
 * RecordBox writes to the global list because a handler is a plain function pointer and can carry
 * no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/msgbox.h"

namespace {

namespace os = trevik::os;

TEST(OsClock, LocalTimeTextHasTheFixedForm) {
  char text[26];
  // The fill shows that the newline and the closing zero were really written, not left over.
  memset(text, '#', sizeof text);
  time_t before = time(nullptr);
  os::LocalTimeText(text);
  EXPECT_EQ(text[24], '\n');
  EXPECT_EQ(text[25], '\0');
  std::string line(text, 24);
  std::regex form("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                  "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");
  EXPECT_TRUE(std::regex_match(line, form)) << line;
  tm local{};
  localtime_r(&before, &local);
  // The year starts at index 20, as in "Thu Jan  1 00:00:00 1970".
  EXPECT_EQ(std::stoi(line.substr(20)), local.tm_year + 1900);
}

TEST(OsClock, ClocksAgreeAndMove) {
  uint32_t seconds = os::SecondsSince1970();
  // One second of slack, since time() is asked later and may have ticked over in between.
  EXPECT_GE(seconds, static_cast<uint32_t>(time(nullptr)) - 1);
  EXPECT_LE(seconds, static_cast<uint32_t>(time(nullptr)));

  int64_t start = os::MonotonicMicros();
  os::SleepUntilMicros(start + 2000);
  EXPECT_GE(os::MonotonicMicros(), start + 2000);
  // A moment already past returns at once (and so does a nonsense one).
  os::SleepUntilMicros(start);
  os::SleepUntilMicros(-5);
  EXPECT_GE(os::MonotonicMicros(), start);
}

// Think times are differences of this clock: it must be the steady one, which a change of
// the system time (by hand or by NTP) cannot set back.
TEST(OsClock, MillisecondClockIsTheSteadyClock) {
  timespec steady;
  clock_gettime(CLOCK_MONOTONIC, &steady);
  uint32_t expected = static_cast<uint32_t>(static_cast<uint64_t>(steady.tv_sec) * 1000u +
                                            static_cast<uint64_t>(steady.tv_nsec / 1000000));
  uint32_t got = os::MillisecondClock();
  // Unsigned subtraction stays right when the 32-bit count wraps: 5 - 4294967290 gives 11. A clock
  // behind the expected value gives a huge difference and fails.
  EXPECT_LE(got - expected, 1000u) << got << " vs " << expected;
}

std::vector<std::string> shown;
void RecordBox(const char* text, const char* caption) {
  shown.push_back(std::string(caption) + "|" + text);
}

TEST(OsMessageBox, StandardErrorLine) {
  struct Case {
    const char* text;
    const char* caption;
    const char* line;
  };
  // A box must stay on one line: the inner newline becomes a space, the closing one is dropped,
  // and null counts as empty text.
  const Case cases[] = {
      {"Could not load solo.so", "Trevik", "[Trevik] Could not load solo.so\n"},
      {"two\nlines\n", "Vosk", "[Vosk] two lines\n"},
      {nullptr, nullptr, "[] \n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(os::MessageBox(c.text, c.caption), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

TEST(OsMessageBox, HandlerReplacesTheLine) {
  shown.clear();
  EXPECT_EQ(os::SetMessageBoxHandler(RecordBox), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(os::MessageBox("value changed", "Vistrel"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shown, std::vector<std::string>{"Vistrel|value changed"});

  EXPECT_EQ(os::SetMessageBoxHandler(nullptr), RecordBox);
  testing::internal::CaptureStderr();
  os::MessageBox("back", "Trevik");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Trevik] back\n");
  // Still one entry, so the second box did not reach RecordBox.
  EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
