// SeedSystem.Init over four tables of 20,000 items each, against parsing the
// same bytes with the JSON library alone; side by side in one run (Init should
// stay within 1.5 times the bare parse). The verdict is whole process against
// whole process: this program with --init DIR (a player started, the four
// tables read from DIR and Init run over them) against Python's json.load of
// the same four files; Init should take at most half the time.
//
//   ./seeds_system_bench [--smoke]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "bench/common/verdict.h"
#include "bench/seeds_system/bench_world.h"
#include "seeds/config/seed_config_model.h"
#include "tests/support/temp_dir.h"

namespace {

int g_items = 20000;

seedbench::World& TheWorld() {
  static seedbench::World world(g_items);
  return world;
}

std::string TablePath(const std::string& dir, const std::string& name) { return dir + "/" + name + ".json"; }

// The whole file in one read, as the game's loader and Python's read() take it.
std::optional<std::string> ReadFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size > 0) text.resize(static_cast<std::size_t>(size));
    std::rewind(f);
  }
  std::size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  if (got != text.size()) return std::nullopt;
  return text;
}

// Our side as a process, as a game starts: Init asks for each table, which is
// read from its file then. Fails unless every item of the four tables was read
// (`expected` of them), so a fast run is never a run that read less.
int InitFromFiles(const std::string& dir, std::size_t expected) {
  seedbench::World world(0);
  world.ResetFacade();
  SolitaireSeed::SeedSystem::LoadTextFileFunc = [dir](const std::string& name) { return ReadFile(TablePath(dir, name)); };
  SolitaireSeed::SeedSystem::Init();
  const auto& model = SolitaireSeed::SeedSystem::ConfigModel;
  return model && model->items && model->items->size() == expected && model->itemDic.size() == expected ? 0 : 1;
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

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--init")) return InitFromFiles(argv[2], std::stoul(argv[3]));
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--smoke")) g_items = 2000;
  static vdxtest::TempDir temp("seeds-system-bench");
  return vdxbench::BenchmarkMain(argc, argv, [](bool) {
    const std::string dir = temp.path().string();
    std::vector<std::string> python = {"python3", "-c",
                                       "import json, sys\n"
                                       "for f in sys.argv[1:]:\n"
                                       "    with open(f) as h: json.load(h)\n"};
    for (const auto& [name, text] : TheWorld().tables) {
      std::ofstream(TablePath(dir, name), std::ios::binary) << text;
      python.push_back(TablePath(dir, name));
    }
    const std::string self = vdxbench::SelfPath();
    vdxbench::Comparison c;
    c.what = "SeedSystem.Init over four tables, whole process";
    c.peer = "python3 json.load of the same files";
    const std::string expected = std::to_string(4 * g_items);
    c.ours = [self, dir, expected] { return vdxbench::RunProcess({self, "--init", dir, expected}); };
    c.theirs = [python] { return vdxbench::RunProcess(python); };
    c.kind = vdxbench::Comparison::Target::FasterAtLeast;
    c.target = 2.0;
    c.rounds = 21;
    c.smokeRounds = 1;
    return std::vector<vdxbench::Comparison>{c};
  });
}
