// One GetSolitaireNor1Seed call from a script against one RandomSeed call from
// a script, side by side in one run; both go through the same bound-call path,
// so the difference is the selection and the table look-ups.
//
//   ./seeds_script_bench
#include <benchmark/benchmark.h>

#include <lua/lua.h>

#include "bench/seeds_system/bench_world.h"
#include "seeds/lua_bindings.h"

namespace {

struct Script {
  Script() {
    world.ResetFacade();
    SolitaireSeed::SeedSystem::Init();
    lua::State::AddOpener("seeds", &SolitaireSeed::RegisterSeedsLua);
    state = std::make_unique<lua::State>();
    state->DoString(R"lua(
      local S = SolitaireSeed.SeedSystem
      function nor1(n) return S.GetSolitaireNor1Seed(1, 0.25, 1, 100 + n, n % 12, false) end
      function rnd(n) return S.RandomSeed(n) end
    )lua");
  }
  // Calls the global function `fn` with one number, keeping the result.
  void Call(const char* fn, double n) {
    lua_State* L = state->L();
    lua_getglobal(L, fn);
    lua_pushnumber(L, n);
    if (lua_pcall(L, 1, 1, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
    benchmark::DoNotOptimize(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  seedbench::World world{20000};
  std::unique_ptr<lua::State> state;
};

Script& TheScript() {
  static Script s;
  return s;
}

void BM_ScriptGetSolitaireNor1Seed(benchmark::State& st) {
  auto& s = TheScript();
  double n = 1;
  for (auto _ : st) s.Call("nor1", n++);
}
BENCHMARK(BM_ScriptGetSolitaireNor1Seed);

void BM_ScriptRandomSeed(benchmark::State& st) {
  auto& s = TheScript();
  double n = 1;
  for (auto _ : st) s.Call("rnd", n++);
}
BENCHMARK(BM_ScriptRandomSeed);

}  // namespace

BENCHMARK_MAIN();
