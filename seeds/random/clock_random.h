// A general-purpose generator seeded from the clock, for choices that need no
// reproducibility (difficulty draws, picking among candidates).
#pragma once
#include <cstdint>
#include <random>

namespace SolitaireSeed {

class ClockRandom {
 public:
  ClockRandom();
  explicit ClockRandom(std::uint64_t seed) : engine_(seed) {}

  // [0, maxExclusive); 0 when maxExclusive <= 0.
  std::int32_t Next(std::int32_t maxExclusive);
  // [minValue, maxExclusive); minValue when the range is empty.
  std::int32_t Next(std::int32_t minValue, std::int32_t maxExclusive);

 private:
  std::mt19937_64 engine_;
};

}  // namespace SolitaireSeed
