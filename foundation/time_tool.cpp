/*
 * Turns clock readings and Unix second stamps into local calendar dates, and dates back into
 * stamps. The date keys and today's midnight start from a single local clock reading; midnight is
 * then found by handing that reading's date to the mktime conversion. Splitting a stamp goes
 * another way, by integer arithmetic on days and seconds after a fixed zone shift. No state is
 * kept between calls.
 */
#include "foundation/time_tool.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "foundation/log.h"

namespace VDX {

namespace {

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

// Floor division, so stamps before 1970 split into days correctly.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(std::int64_t z, std::int32_t& y, std::int32_t& m, std::int32_t& d) {
  // Counts from 0000-03-01, so the leap day falls at the end of the counted year. For z = 0: era
  // 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1 and, with the carry for January,
  // year 1970.
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<std::int32_t>(yoe + era * 400 + (m <= 2));
}

bool IsLeap(std::int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::int64_t TimeTool::GetTimeStamp() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::int64_t TimeTool::GetDayTime(int year, int month, int day) {
  std::tm tm{};
  // mktime normalises fields out of range, so month 13 lands in January of the next year.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;  // let the zone rules decide whether summer time applies
  return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t TimeTool::GetTodayTime() {
  std::tm now = LocalNow();
  return GetDayTime(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
}

std::string TimeTool::GetTodayKey() {
  // One reading supplies year, month and day, so the key cannot mix two dates around midnight.
  std::tm now = LocalNow();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  return buf;
}

std::string TimeTool::GetMonthKey() {
  std::tm now = LocalNow();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d", now.tm_year + 1900, now.tm_mon + 1);
  return buf;
}

DateData TimeTool::TimeStamp2Date(std::int64_t timestamp) {
  // The zone's offset on 1 January 1970, applied to every stamp.
  std::time_t epoch = 0;
  std::tm tm0{};
  localtime_r(&epoch, &tm0);
  const std::int64_t local = timestamp + static_cast<std::int64_t>(tm0.tm_gmtoff);
  // Flooring keeps secs within 0 to 86399: a local value of -1 gives day -1 and 23:59:59.
  const std::int64_t days = FloorDiv(local, 86400);
  const std::int64_t secs = local - days * 86400;
  DateData d;
  CivilFromDays(days, d.year, d.month, d.day);
  d.hour = static_cast<std::int32_t>(secs / 3600);
  d.min = static_cast<std::int32_t>(secs / 60 % 60);
  d.sec = static_cast<std::int32_t>(secs % 60);
  static const int kCumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // 1 March 2024 gives 59 + 1 + 1 = 61; the leap day counts only from March on.
  d.yday = kCumulative[d.month - 1] + d.day + (d.month > 2 && IsLeap(d.year) ? 1 : 0);
  // 1970-01-01 was a Thursday (5 when Sunday is 1).
  d.wday = static_cast<std::int32_t>(((days % 7) + 7 + 4) % 7 + 1);
  return d;
}

void TimeTool::Test() {
  Log::I("GetTimeStamp: " + std::to_string(GetTimeStamp()));
  Log::I("GetTodayTime: " + std::to_string(GetTodayTime()));
  Log::I("GetTodayKey: " + GetTodayKey());
  Log::I("GetMonthKey: " + GetMonthKey());
  DateData d = TimeStamp2Date(GetTimeStamp());
  char buf[96];
  std::snprintf(buf, sizeof buf, "TimeStamp2Date: %04d-%02d-%02d %02d:%02d:%02d yday %d wday %d", d.year, d.month,
                d.day, d.hour, d.min, d.sec, d.yday, d.wday);
  Log::I(buf);
}

}  // namespace VDX
