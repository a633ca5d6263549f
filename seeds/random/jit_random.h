// A bit-exact copy of LuaJIT 2.1's math.random / math.randomseed: L'Ecuyer's
// four-component Tausworthe generator (TW223) seeded from a double, so that a
// number gives the same sequence here as in a script. This code is compiled
// without fused multiply-add: every double operation rounds on its own.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace SolitaireSeed {

struct RandomState {
  std::int32_t valid = 0;
  std::uint64_t gen[4] = {0, 0, 0, 0};
};

// The bits of a double read as an unsigned word and back, no conversion.
union U64double {
  std::uint64_t u64;
  double d;
};

// One argument of random(): null (counts as 0), a 32-bit integer (which keeps
// integer results while LJ_DUALNUM is on), any other number, or a text that
// must read as a number.
using JitArg = std::variant<std::monostate, std::int32_t, std::int64_t, double, float, bool, std::string>;

class JitRandom {
 public:
  // When true, 32-bit integer arguments give 32-bit integer results.
  static inline bool LJ_DUALNUM = true;

  JitRandom() = default;

  void randomseed(double d);

  // [0, 1)
  double random();
  // [1, m] / [m, n]; arguments after the second are ignored. A text argument
  // that is not a number throws FormatError.
  double random(std::span<const JitArg> args);
  double random(const std::vector<JitArg>& args) { return random(std::span<const JitArg>(args)); }
  // A missing argument list (nullptr) throws ArgumentError.
  double random(const std::vector<JitArg>* args);
  double random(std::int32_t m);
  double random(double m);
  double random(std::int32_t m, std::int32_t n);
  double random(double m, double n);

  const RandomState& State() const { return rs; }

  // One generator step: the bit pattern of a double in [1, 2). Inline: a deal
  // takes 62 of them.
  static std::uint64_t lj_math_random_step(RandomState* state) {
    std::uint64_t r = 0;
    Tw223Gen<63, 31, 18>(state->gen[0], r);
    Tw223Gen<58, 19, 28>(state->gen[1], r);
    Tw223Gen<55, 24, 7>(state->gen[2], r);
    Tw223Gen<47, 21, 8>(state->gen[3], r);
    return (r & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
  }

 private:
  // Component update with parameters k, q, s; the new word is also XORed into r.
  template <int k, int q, int s>
  static void Tw223Gen(std::uint64_t& state, std::uint64_t& r) {
    std::uint64_t z = state;
    z = (((z << q) ^ z) >> (k - s)) ^ ((z & (~std::uint64_t(0) << (64 - k))) << s);
    r ^= z;
    state = z;
  }

  double Draw();  // seeds with 0.0 if needed, then one step minus 1.0
  static double Finish(double value, bool isInt);

  RandomState rs;
};

}  // namespace SolitaireSeed
