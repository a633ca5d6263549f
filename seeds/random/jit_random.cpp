#include "seeds/random/jit_random.h"

#include <cmath>
#include <limits>

#include "seeds/util/errors.h"
#include "seeds/util/text.h"

namespace SolitaireSeed {

namespace {

// Integer results saturate at the 32-bit bounds; infinity and NaN give the
// minimum, like the hardware conversion LuaJIT relies on.
inline double ToInt32Double(double d) {
  if (std::isnan(d) || d == std::numeric_limits<double>::infinity()) return -2147483648.0;
  double t = std::trunc(d);
  if (t >= 2147483647.0) return 2147483647.0;
  if (t <= -2147483648.0) return -2147483648.0;
  return t;
}

// The number an argument stands for, and whether it is a 32-bit integer.
double ArgNumber(const JitArg& arg, bool& isInt) {
  isInt = false;
  switch (arg.index()) {
    case 0:
      return 0.0;
    case 1:
      isInt = true;
      return static_cast<double>(std::get<std::int32_t>(arg));
    case 2:
      return static_cast<double>(std::get<std::int64_t>(arg));
    case 3:
      return std::get<double>(arg);
    case 4:
      return static_cast<double>(std::get<float>(arg));
    case 5:
      return std::get<bool>(arg) ? 1.0 : 0.0;
    default: {
      const std::string& s = std::get<std::string>(arg);
      double value = 0.0;
      if (!TryParseDouble(s, value)) throw FormatError("random: argument '" + s + "' is not a number");
      return value;
    }
  }
}

}  // namespace

void JitRandom::randomseed(double d) {
  std::uint32_t r = 0x11090601;  // 64 - k of the four components, one per byte
  for (int i = 0; i < 4; ++i) {
    U64double u;
    std::uint32_t m = 1u << (r & 255);
    r >>= 8;
    // volatile keeps each product rounded before the addition, whatever the
    // optimiser would like to fuse.
    volatile double product = d * 3.14159265358979323846;
    u.d = d = product + 2.7182818284590452354;
    if (u.u64 < m) u.u64 += m;  // the k highest bits must not all be zero
    rs.gen[i] = u.u64;
  }
  rs.valid = 1;
  for (int i = 0; i < 10; ++i) (void)lj_math_random_step(&rs);
}

double JitRandom::Draw() {
  if (!rs.valid) randomseed(0.0);
  U64double u;
  u.u64 = lj_math_random_step(&rs);
  return u.d - 1.0;
}

double JitRandom::Finish(double value, bool isInt) { return (isInt && LJ_DUALNUM) ? ToInt32Double(value) : value; }

double JitRandom::random() { return Draw(); }

double JitRandom::random(std::span<const JitArg> args) {
  // The draw happens before the arguments are looked at, as in the script runtime.
  double d = Draw();
  if (args.empty()) return d;
  bool isInt = false;
  double r1 = ArgNumber(args[0], isInt);
  isInt = isInt && LJ_DUALNUM;
  if (args.size() == 1) {
    volatile double product = d * r1;
    d = std::floor(product) + 1.0;
  } else {
    bool secondInt = false;
    double r2 = ArgNumber(args[1], secondInt);
    if (!secondInt) isInt = false;
    volatile double product = d * ((r2 - r1) + 1.0);
    d = std::floor(product) + r1;
  }
  return Finish(d, isInt);
}

double JitRandom::random(const std::vector<JitArg>* args) {
  if (!args) throw ArgumentError("random: the argument list is missing");
  return random(*args);
}

double JitRandom::random(std::int32_t m) {
  double d = Draw();
  volatile double product = d * static_cast<double>(m);
  return Finish(std::floor(product) + 1.0, true);
}

double JitRandom::random(double m) {
  double d = Draw();
  volatile double product = d * m;
  return std::floor(product) + 1.0;
}

double JitRandom::random(std::int32_t m, std::int32_t n) {
  double d = Draw();
  double r1 = m, r2 = n;
  volatile double product = d * ((r2 - r1) + 1.0);
  return Finish(std::floor(product) + r1, true);
}

double JitRandom::random(double m, double n) {
  double d = Draw();
  volatile double product = d * ((n - m) + 1.0);
  return std::floor(product) + m;
}

}  // namespace SolitaireSeed
