// SeedSystem.Init over four tables of 20,000 items each, against parsing the
// same bytes with the JSON library alone; side by side in one run (Init should
// stay within 1.5 times the bare parse).
//
//   ./seeds_system_bench
#include <benchmark/benchmark.h>

#include "bench/seeds_system/bench_world.h"

namespace {

seedbench::World& TheWorld() {
  static seedbench::World world;
  return world;
}

void BM_SeedSystemInit(benchmark::State& state) {
  auto& world = TheWorld();
  for (auto _ : state) {
    state.PauseTiming();
    world.ResetFacade();
    state.ResumeTiming();
    SolitaireSeed::SeedSystem::Init();
    benchmark::DoNotOptimize(SolitaireSeed::SeedSystem::ConfigModel.get());
  }
  state.SetItemsProcessed(state.iterations() * 80000);
}
BENCHMARK(BM_SeedSystemInit)->Unit(benchmark::kMillisecond);

void BM_BareJsonParse(benchmark::State& state) {
  auto& world = TheWorld();
  for (auto _ : state) {
    for (const auto& [name, text] : world.tables) {
      auto j = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(j.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * 80000);
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
