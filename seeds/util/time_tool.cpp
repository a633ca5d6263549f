/*
 * Reads the system clock and compares calendar days in the local time zone.
 */
#include "seeds/util/time_tool.h"

#include <chrono>
#include <ctime>

namespace SolitaireSeed {

std::int64_t TimeTool::GetCurrentLocalTimestamp() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool TimeTool::IsToday(std::int64_t timestamp) {
  std::time_t then = static_cast<std::time_t>(timestamp);
  std::time_t now = std::time(nullptr);
  std::tm a{}, b{};
  if (!localtime_r(&then, &a) || !localtime_r(&now, &b)) return false;
  // tm_yday restarts every January, so the year has to match as well.
  return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

}  // namespace SolitaireSeed
