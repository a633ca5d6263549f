#pragma once
#include <cstdint>

namespace SolitaireSeed {

class TimeTool {
 public:
  // Current Unix time in whole seconds.
  static std::int64_t GetCurrentLocalTimestamp();
  // The local calendar date of `timestamp` (Unix seconds) is today's local date.
  static bool IsToday(std::int64_t timestamp);
};

}  // namespace SolitaireSeed
