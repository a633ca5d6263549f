#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "foundation/time_tool.h"

namespace {

using VDX::DateData;
using VDX::TimeTool;

// Runs the test body in a given zone (POSIX rule strings need no zone database).
class ScopedZone {
 public:
  explicit ScopedZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

void ExpectDate(const DateData& d, int y, int mo, int day, int h, int mi, int s, int yday, int wday) {
  EXPECT_EQ(d.year, y);
  EXPECT_EQ(d.month, mo);
  EXPECT_EQ(d.day, day);
  EXPECT_EQ(d.hour, h);
  EXPECT_EQ(d.min, mi);
  EXPECT_EQ(d.sec, s);
  EXPECT_EQ(d.yday, yday);
  EXPECT_EQ(d.wday, wday);
}

TEST(TimeTool, TimeStamp2DateUsesTheOffsetOfJanuary1970) {
  {
    ScopedZone zone("UTC0");
    ExpectDate(TimeTool::TimeStamp2Date(0), 1970, 1, 1, 0, 0, 0, 1, 5);            // a Thursday
    ExpectDate(TimeTool::TimeStamp2Date(3 * 86400), 1970, 1, 4, 0, 0, 0, 4, 1);    // a Sunday is 1
    ExpectDate(TimeTool::TimeStamp2Date(951782400), 2000, 2, 29, 0, 0, 0, 60, 3);  // leap day
    ExpectDate(TimeTool::TimeStamp2Date(1735689599), 2024, 12, 31, 23, 59, 59, 366, 3);
    ExpectDate(TimeTool::TimeStamp2Date(-1), 1969, 12, 31, 23, 59, 59, 365, 4);
  }
  {
    ScopedZone zone("XST-8");  // eight hours east of UTC
    ExpectDate(TimeTool::TimeStamp2Date(0), 1970, 1, 1, 8, 0, 0, 1, 5);
  }
  {
    // Central Europe: +1 in winter, +2 in summer. The summer offset is not applied.
    ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    ExpectDate(TimeTool::TimeStamp2Date(1719835200), 2024, 7, 1, 13, 0, 0, 183, 2);  // 12:00 UTC
    ExpectDate(TimeTool::TimeStamp2Date(1704110400), 2024, 1, 1, 13, 0, 0, 1, 2);
  }
}

TEST(TimeTool, DayTimesAreLocalMidnights) {
  ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(TimeTool::GetDayTime(2024, 1, 1), 1704063600);  // 23:00 UTC the day before
  EXPECT_EQ(TimeTool::GetDayTime(2024, 7, 1), 1719784800);  // 22:00 UTC in summer time
  // Today's midnight and keys agree with each other and with the clock.
  std::int64_t now = TimeTool::GetTimeStamp();
  std::int64_t today = TimeTool::GetTodayTime();
  std::string key = TimeTool::GetTodayKey();
  ASSERT_EQ(key.size(), 8u);
  int y = std::stoi(key.substr(0, 4)), m = std::stoi(key.substr(4, 2)), d = std::stoi(key.substr(6, 2));
  EXPECT_EQ(today, TimeTool::GetDayTime(y, m, d));
  EXPECT_LE(today, now);
  EXPECT_GT(today, now - 25 * 3600);
  EXPECT_EQ(TimeTool::GetMonthKey(), key.substr(0, 6));
  EXPECT_NEAR(static_cast<double>(now), static_cast<double>(std::time(nullptr)), 2.0);
}

}  // namespace
