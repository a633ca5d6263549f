// A random deal on the host against the same pick loop written in Lua on
// LuaJIT, side by side in one run, and the straightforward C++ loop (generator
// steps, a memmove of the tail for each removal, no pile) for comparison. The
// verdict takes the Lua loop that works on numbers as card codes, as the C++
// does: Decode should be at least 10 times faster than it.
//
//   ./seeds_random_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <stdexcept>
#include <string>

#include "bench/common/verdict.h"
#include "seeds/random/jit_random.h"
#include "seeds/random/random_pile.h"

using namespace SolitaireSeed;

namespace {

constexpr int kBatch = 100;  // deals per benchmark iteration, on both sides

constexpr const char* kLuaDeals = R"lua(
local ranks = {"1","2","3","4","5","6","7","8","9","0","J","Q","K"}
local random, randomseed, remove = math.random, math.randomseed, table.remove
local sink
function deals(first, count)
  for seed = first, first + count - 1 do
    local codes = {}
    for s = 0, 3 do for r = 1, 13 do codes[#codes + 1] = s .. ranks[r] end end
    randomseed(seed)
    local pile = {}
    for k = 1, 52 do
      local j = random(#codes)
      pile[k] = codes[j]
      remove(codes, j)
    end
    sink = pile
  end
end
)lua";

// The same loop in Lua with the card list built from numbers, so that string
// building is not what is measured.
constexpr const char* kLuaDealsNumeric = R"lua(
local random, randomseed, remove = math.random, math.randomseed, table.remove
local sink
function deals_numeric(first, count)
  for seed = first, first + count - 1 do
    local codes = {}
    for i = 0, 51 do codes[i + 1] = i end
    randomseed(seed)
    local pile = {}
    for k = 1, 52 do
      local j = random(#codes)
      pile[k] = codes[j]
      remove(codes, j)
    end
    sink = pile
  end
end
)lua";

class Lua {
 public:
  Lua() : L(luaL_newstate()) {
    luaL_openlibs(L);
    if (luaL_dostring(L, kLuaDeals) || luaL_dostring(L, kLuaDealsNumeric)) throw std::runtime_error(lua_tostring(L, -1));
  }
  ~Lua() { lua_close(L); }
  void Run(const char* fn, double first, int count) {
    lua_getglobal(L, fn);
    lua_pushnumber(L, first);
    lua_pushinteger(L, count);
    if (lua_pcall(L, 2, 0, 0)) throw std::runtime_error(lua_tostring(L, -1));
  }
  lua_State* L;
};

void BM_RandomPileDecode(benchmark::State& state) {
  double seed = 1;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      Pile p = RandomPile::Decode(seed++);
      benchmark::DoNotOptimize(p.Cards.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RandomPileDecode);

void BM_LuaPickLoop(benchmark::State& state) {
  Lua lua;
  double seed = 1;
  for (auto _ : state) {
    lua.Run("deals", seed, kBatch);
    seed += kBatch;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LuaPickLoop);

void BM_LuaPickLoopNumeric(benchmark::State& state) {
  Lua lua;
  double seed = 1;
  for (auto _ : state) {
    lua.Run("deals_numeric", seed, kBatch);
    seed += kBatch;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LuaPickLoopNumeric);

// Seeding, 52 generator steps and tail-length removals from a byte array.
void BM_BareStepsAndRemovals(benchmark::State& state) {
  double seed = 1;
  for (auto _ : state) {
    for (int b = 0; b < kBatch; ++b) {
      RandomState rs;
      JitRandom seeder;
      seeder.randomseed(seed++);
      rs = seeder.State();
      unsigned char left[52], out[52];
      for (int i = 0; i < 52; ++i) left[i] = static_cast<unsigned char>(i);
      for (int n = 52; n > 0; --n) {
        U64double u;
        u.u64 = JitRandom::lj_math_random_step(&rs);
        int j = static_cast<int>((u.d - 1.0) * n);
        out[52 - n] = left[j];
        std::memmove(left + j, left + j + 1, static_cast<std::size_t>(n - 1 - j));
      }
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BareStepsAndRemovals);

}  // namespace

int main(int argc, char** argv) {
  return vdxbench::BenchmarkMain(argc, argv, [](bool smoke) {
    static Lua lua;
    static double seed = 1;
    const int deals = smoke ? 200 : 20000;
    vdxbench::Comparison c;
    c.what = "RandomPile.Decode";
    c.peer = "the same pick loop in LuaJIT on numbers";
    c.ours = [deals] {
      double first = seed;
      seed += deals;
      return vdxbench::Time(1, [&] {
        for (int i = 0; i < deals; ++i) {
          Pile p = RandomPile::Decode(first + i);
          benchmark::DoNotOptimize(p.Cards.data());
        }
      });
    };
    c.theirs = [deals] {
      double first = seed;
      seed += deals;
      return vdxbench::Time(1, [&] { lua.Run("deals_numeric", first, deals); });
    };
    c.kind = vdxbench::Comparison::Target::FasterAtLeast;
    c.target = 10;
    c.rounds = 21;
    c.smokeRounds = 2;
    return std::vector<vdxbench::Comparison>{c};
  });
}
