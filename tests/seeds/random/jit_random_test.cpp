// The generator against the script runtime itself: the same seeds, the same
// calls and the same pick loop must give the same numbers inside LuaJIT.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "seeds/cards/pile_codec.h"
#include "seeds/random/jit_random.h"
#include "seeds/random/random_pile.h"
#include "seeds/util/errors.h"

using namespace SolitaireSeed;

namespace {

// For each seed in `seeds`: 3 x random(), random(52), random(6.0), random(1, 6),
// random(-10, 10), random(10, 3), random(2.5, 7.25), random(0), random(1e9),
// random(-2147483648, 2147483647), then the deal of the pick loop as card codes.
constexpr const char* kPeerScript = R"lua(
local ranks = {"1","2","3","4","5","6","7","8","9","0","J","Q","K"}
function calls(seeds)
  local out = {}
  local random, randomseed = math.random, math.randomseed
  for i = 1, #seeds do
    randomseed(seeds[i])
    local t = {}
    t[1] = random(); t[2] = random(); t[3] = random()
    t[4] = random(52); t[5] = random(6.0); t[6] = random(1, 6)
    t[7] = random(-10, 10); t[8] = random(10, 3); t[9] = random(2.5, 7.25)
    t[10] = random(0); t[11] = random(1e9); t[12] = random(-2147483648, 2147483647)
    out[i] = t
  end
  return out
end
function deals(seeds)
  local out = {}
  for i = 1, #seeds do
    local codes = {}
    for s = 0, 3 do for r = 1, 13 do codes[#codes + 1] = s .. ranks[r] end end
    math.randomseed(seeds[i])
    local picked = {}
    for k = 1, 52 do
      local j = math.random(#codes)
      picked[k] = codes[j]
      table.remove(codes, j)
    end
    out[i] = table.concat(picked)
  end
  return out
end
)lua";

class LuaPeer {
 public:
  LuaPeer() : L(luaL_newstate()) {
    luaL_openlibs(L);
    if (luaL_dostring(L, kPeerScript) != 0) throw std::runtime_error(lua_tostring(L, -1));
  }
  ~LuaPeer() { lua_close(L); }

  // Calls global `fn` with an array of seeds; leaves the result table on the stack.
  void Call(const char* fn, const std::vector<double>& seeds) {
    lua_getglobal(L, fn);
    lua_createtable(L, static_cast<int>(seeds.size()), 0);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      lua_pushnumber(L, seeds[i]);
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    if (lua_pcall(L, 1, 1, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
  }
  std::vector<std::vector<double>> Calls(const std::vector<double>& seeds) {
    Call("calls", seeds);
    std::vector<std::vector<double>> all(seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      lua_rawgeti(L, -1, static_cast<int>(i + 1));
      for (int k = 1; k <= 12; ++k) {
        lua_rawgeti(L, -1, k);
        all[i].push_back(lua_tonumber(L, -1));
        lua_pop(L, 1);
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return all;
  }
  std::vector<std::string> Deals(const std::vector<double>& seeds) {
    Call("deals", seeds);
    std::vector<std::string> all;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      lua_rawgeti(L, -1, static_cast<int>(i + 1));
      all.emplace_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return all;
  }

 private:
  lua_State* L;
};

double FromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Negative, fractional, huge, zero, subnormal and special seeds, then random
// integers, random fractions and random bit patterns.
std::vector<double> ManySeeds(std::size_t count) {
  std::vector<double> seeds = {0.0,
                               -0.0,
                               1.0,
                               2.0,
                               -1.0,
                               -5.0,
                               0.5,
                               -0.125,
                               3.141592653589793,
                               1e300,
                               -1e300,
                               9223372036854775807.0,
                               -9223372036854775808.0,
                               18446744073709551616.0,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min() / 3,
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::epsilon(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               2147483647.0,
                               -2147483648.0,
                               4294967296.0,
                               637450000000000000.0};
  std::mt19937_64 gen(20261223);
  while (seeds.size() < count) {
    switch (seeds.size() % 4) {
      case 0:
        seeds.push_back(static_cast<double>(static_cast<std::int64_t>(gen())));
        break;
      case 1:
        seeds.push_back(static_cast<double>(static_cast<std::int32_t>(gen())) / 1000.0);
        break;
      case 2: {
        double d = FromBits(gen());
        if (std::isnan(d)) d = 0.25;  // a NaN from C and from Lua need not share bits
        seeds.push_back(d);
        break;
      }
      default:
        seeds.push_back(static_cast<double>(gen() % 1000000));
        break;
    }
  }
  return seeds;
}

std::string Codes(const Pile& pile) {
  std::string s;
  for (const Card& c : pile.Cards) s += NormalCard::ToString(c);
  return s;
}

std::vector<double> HostCalls(double seed) {
  JitRandom r;
  r.randomseed(seed);
  std::vector<double> t;
  t.push_back(r.random());
  t.push_back(r.random());
  t.push_back(r.random());
  t.push_back(r.random(std::int32_t{52}));
  t.push_back(r.random(6.0));
  t.push_back(r.random(std::int32_t{1}, std::int32_t{6}));
  t.push_back(r.random(std::vector<JitArg>{std::int32_t{-10}, std::int32_t{10}}));
  t.push_back(r.random(std::int32_t{10}, std::int32_t{3}));
  t.push_back(r.random(2.5, 7.25));
  t.push_back(r.random(std::int32_t{0}));
  t.push_back(r.random(std::vector<JitArg>{1e9}));
  t.push_back(r.random(std::int32_t{-2147483647 - 1}, std::int32_t{2147483647}));
  return t;
}

// The generator's state after randomseed(d) in a runtime compiled to fuse the
// seeding step's multiply-add (one rounding instead of two), as C compilers do
// for arm64 unless told otherwise. Debian's arm64 LuaJIT is built that way.
RandomState FusedSeedState(double d) {
  RandomState rs;
  std::uint32_t r = 0x11090601;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t m = std::uint64_t{1} << (r & 255);
    r >>= 8;
    d = std::fma(d, 3.14159265358979323846, 2.7182818284590452354);
    std::uint64_t u = Bits(d);
    if (u < m) u += m;
    rs.gen[i] = u;
  }
  rs.valid = 1;
  for (int i = 0; i < 10; ++i) (void)JitRandom::lj_math_random_step(&rs);
  return rs;
}

bool SameState(const RandomState& a, const RandomState& b) {
  return std::equal(std::begin(a.gen), std::end(a.gen), std::begin(b.gen));
}

}  // namespace

TEST(JitRandomTest, WorkedExamples) {
  JitRandom r;
  r.randomseed(1.0);
  EXPECT_EQ(r.random(), 0.3238105623786367);
  EXPECT_EQ(r.random(), 0.013613396334358319);
  EXPECT_EQ(r.random(), 0.9127221110258319);

  // The first six picks of the deal of seed 1.0.
  JitRandom d;
  d.randomseed(1.0);
  const int expected[] = {17, 1, 46, 15, 6, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.random(std::int32_t{52 - i}), expected[i]) << "pick " << i;

  struct Case {
    double seed;
    const char* letters;
  } cases[] = {
      {1.0, "QAvPGFOryVewXcuoDgYbkdCiMhqLItaTZJNKmnEzfHBWxsjpUSRl"},
      {0.0, "pjdmDhQnUbFCykJzNSYicrVIgKeGtaAuBsfvLOwRETxHloXMPWZq"},
      {2.0, "ZqwumenVYQLIhDAiCUNsoMFvxHEBOlzpycWaPdjbtRgJXkfGTrKS"},
  };
  for (const Case& c : cases) EXPECT_EQ(AsciiPile::Encode(RandomPile::Decode(c.seed)), c.letters) << c.seed;
  Pile one = RandomPile::Decode(1.0);
  EXPECT_EQ(NormalCard::ToString(one.Cards[0]), "14");
  EXPECT_EQ(NormalCard::ToString(one.Cards[2]), "39");
}

TEST(JitRandomTest, MatchesLuaJitForManySeeds) {
  const std::vector<double> seeds = ManySeeds(10000);
  LuaPeer lua;
  const auto luaCalls = lua.Calls(seeds);
  const auto luaDeals = lua.Deals(seeds);
  int failures = 0;
  // Seeds whose state a fused seeding step would change, and how many of them
  // the runtime seeded that way. The generator always rounds twice. A runtime
  // that fuses must match the fused seeding exactly on those seeds, so that
  // fusion is the whole difference, and the generator on all others.
  int fusionSensitive = 0;
  int peerFused = 0;
  for (std::size_t i = 0; i < seeds.size() && failures < 10; ++i) {
    const std::vector<double> host = HostCalls(seeds[i]);
    JitRandom seeded;
    seeded.randomseed(seeds[i]);
    RandomState fused = FusedSeedState(seeds[i]);
    if (!SameState(seeded.State(), fused)) {
      ++fusionSensitive;
      const bool likeHost = Bits(host[0]) == Bits(luaCalls[i][0]) && Bits(host[1]) == Bits(luaCalls[i][1]);
      if (!likeHost) {
        ++peerFused;
        for (std::size_t k = 0; k < 3; ++k) {
          const double expected = FromBits(JitRandom::lj_math_random_step(&fused)) - 1.0;
          if (Bits(expected) != Bits(luaCalls[i][k])) {
            ADD_FAILURE() << "seed " << seeds[i] << " call " << k << ": lua " << luaCalls[i][k]
                          << " is neither the generator's " << host[k] << " nor the fused seeding's " << expected;
            ++failures;
          }
        }
        continue;
      }
    }
    for (std::size_t k = 0; k < host.size(); ++k) {
      if (Bits(host[k]) != Bits(luaCalls[i][k]) && !(host[k] == 0.0 && luaCalls[i][k] == 0.0)) {
        ADD_FAILURE() << "seed " << seeds[i] << " (bits " << std::hex << Bits(seeds[i]) << std::dec << ") call " << k
                      << ": host " << host[k] << " lua " << luaCalls[i][k];
        ++failures;
      }
    }
    const std::string deal = Codes(RandomPile::Decode(seeds[i]));
    if (deal != luaDeals[i]) {
      ADD_FAILURE() << "seed " << seeds[i] << ": deal " << deal << " lua " << luaDeals[i];
      ++failures;
    }
  }
  EXPECT_GT(fusionSensitive, 0) << "the seeds no longer tell a fusing runtime from one that rounds twice";
  EXPECT_TRUE(peerFused == 0 || peerFused == fusionSensitive)
      << "the runtime fused the seeding step for " << peerFused << " of " << fusionSensitive << " seeds";
#if defined(__x86_64__)
  // x86-64's baseline has no multiply-add: there the runtime rounds twice.
  EXPECT_EQ(peerFused, 0);
#endif
  if (peerFused > 0) {
    std::printf("note: this LuaJIT fuses the multiply-add of math.randomseed; %d of %zu seeds seed differently "
                "there than in the generator (a phone's LuaJIT must be built with -ffp-contract=off)\n",
                peerFused, seeds.size());
  }
}

TEST(JitRandomTest, UnseededGeneratorStartsAsSeededWithZero) {
  JitRandom fresh, zero;
  zero.randomseed(0.0);
  EXPECT_EQ(fresh.State().valid, 0);
  EXPECT_EQ(fresh.random(), zero.random());
  EXPECT_EQ(fresh.State().valid, 1);
}

TEST(JitRandomTest, ReseedingRestartsTheSequence) {
  JitRandom r;
  r.randomseed(7.0);
  const double first = r.random();
  r.random();
  r.randomseed(7.0);
  EXPECT_EQ(r.random(), first);
}

TEST(JitRandomTest, ArgumentRules) {
  auto seeded = [] {
    JitRandom r;
    r.randomseed(42.0);
    return r;
  };
  // random(1, 6) and random(6) take one step each and agree for the same state.
  {
    JitRandom a = seeded(), b = seeded();
    for (int i = 0; i < 100; ++i) {
      double x = a.random(std::int32_t{1}, std::int32_t{6});
      EXPECT_EQ(x, b.random(std::int32_t{6}));
      EXPECT_GE(x, 1);
      EXPECT_LE(x, 6);
      EXPECT_EQ(x, std::floor(x));
    }
  }
  // random(3, 3) is always 3.
  {
    JitRandom a = seeded();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.random(std::int32_t{3}, std::int32_t{3}), 3);
  }
  // Integer and double arguments give the same in-range values; null counts as
  // 0; a numeric text is a number; other text is an error.
  {
    JitRandom a = seeded(), b = seeded(), c = seeded(), d = seeded();
    EXPECT_EQ(a.random(std::vector<JitArg>{std::int32_t{6}}), b.random(std::vector<JitArg>{6.0}));
    EXPECT_EQ(c.random(std::vector<JitArg>{std::monostate{}}), 1);
    EXPECT_EQ(d.random(std::vector<JitArg>{std::string("6")}), seeded().random(6.0));
    EXPECT_THROW(d.random(std::vector<JitArg>{std::string("six")}), FormatError);
    EXPECT_THROW(d.random(static_cast<const std::vector<JitArg>*>(nullptr)), ArgumentError);
  }
  // Arguments after the second are ignored.
  {
    JitRandom a = seeded(), b = seeded();
    EXPECT_EQ(a.random(std::vector<JitArg>{std::int32_t{1}, std::int32_t{100}, std::int32_t{5}}),
              b.random(std::int32_t{1}, std::int32_t{100}));
  }
}

TEST(JitRandomTest, DualNumberConversionOnlyForIntegers) {
  // Only 32-bit integer arguments mark the result as an integer: a 64-bit
  // argument gives a plain double, even beyond the 32-bit range.
  JitRandom a, b;
  a.randomseed(3.0);
  b.randomseed(3.0);
  const double wide = a.random(std::vector<JitArg>{std::int32_t{1}, std::int64_t{-5000000000}});
  const double marked = b.random(std::vector<JitArg>{std::int32_t{1}, std::int32_t{-2147483647 - 1}});
  EXPECT_LT(wide, -2147483648.0);  // int64 argument: no integer mark, no conversion
  EXPECT_GE(marked, -2147483648.0);

  JitRandom::LJ_DUALNUM = false;
  JitRandom c, e;
  c.randomseed(3.0);
  e.randomseed(3.0);
  EXPECT_EQ(c.random(std::int32_t{6}), e.random(6.0));
  JitRandom::LJ_DUALNUM = true;
}

TEST(RandomPileTest, EveryDealHoldsEachCardOnce) {
  for (double seed : {0.0, 1.0, -5.0, 1e18, 0.3}) {
    Pile pile = RandomPile::Decode(seed);
    ASSERT_EQ(pile.Cards.size(), 52u);
    std::string letters = AsciiPile::Encode(pile);
    std::sort(letters.begin(), letters.end());
    std::string alphabet(AsciiCard::ascii);
    std::sort(alphabet.begin(), alphabet.end());
    EXPECT_EQ(letters, alphabet) << seed;
  }
  // Seeds that differ beyond double precision are the same double.
  EXPECT_EQ(AsciiPile::Encode(RandomPile::Decode(static_cast<double>(9007199254740993LL))),
            AsciiPile::Encode(RandomPile::Decode(static_cast<double>(9007199254740992LL))));
}
