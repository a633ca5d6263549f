/*
 * Draws uniform integers from a 64-bit Mersenne Twister, with the one-argument form starting at 0.
 */
#include "seeds/random/clock_random.h"

#include <chrono>

namespace SolitaireSeed {

ClockRandom::ClockRandom()
    : engine_(static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

std::int32_t ClockRandom::Next(std::int32_t maxExclusive) { return Next(0, maxExclusive); }

std::int32_t ClockRandom::Next(std::int32_t minValue, std::int32_t maxExclusive) {
  if (maxExclusive <= minValue) return minValue;
  // The distribution includes its upper bound, hence the minus 1, computed in 64 bits.
  std::uniform_int_distribution<std::int64_t> dist(minValue, std::int64_t(maxExclusive) - 1);
  return static_cast<std::int32_t>(dist(engine_));
}

}  // namespace SolitaireSeed
