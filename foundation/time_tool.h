// Time stamps (Unix seconds) and date keys in the device's local time zone.
#pragma once
#include <cstdint>
#include <string>

namespace VDX {

struct DateData {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t min = 0;
  std::int32_t sec = 0;
  std::int32_t yday = 0;  // 1 .. 366
  std::int32_t wday = 0;  // 1 = Sunday .. 7 = Saturday
};

class TimeTool {
 public:
  static std::int64_t GetTimeStamp();
  // Local midnight at the start of the date.
  static std::int64_t GetDayTime(int year, int month, int day);
  static std::int64_t GetTodayTime();
  static std::string GetTodayKey();  // "yyyyMMdd"
  static std::string GetMonthKey();  // "yyyyMM"
  // The stamp as local date and time, using the local offset of 1 January 1970
  // for every stamp (summer time of the target date is not applied).
  static DateData TimeStamp2Date(std::int64_t timestamp);
  // Writes the results of the operations above to the log.
  static void Test();
};

}  // namespace VDX
