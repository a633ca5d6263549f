// 10,000 synchronous asset loads through a loader, released and swept in the
// next frame, with 1,000 to 100,000 other resources registered and held. The
// cost per resource ("ns_per_res") should stay flat across the sizes.
//
// Each size runs several times, the sizes interleaved in random order, and the
// fastest repetition of each counts (a shared machine only ever adds time). At
// the end the bench prints the cost at each size against the cost at 1,000
// registered, in that one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "resources/asset_datas.h"
#include "resources/res_loader.h"
#include "resources/res_manager.h"

namespace fs = std::filesystem;

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Every heap allocation of the process is counted, so the bench can report how
// many a load, release and sweep of one resource costs.
namespace {
std::atomic<std::uint64_t> gAllocations{0};
}
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kLoads = 10000;

struct World {
  fs::path dir;
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<VDX::ResLoader> holder;
  int registered = 0;

  // `held` resources registered and held; the package has `held + kLoads` assets,
  // or `tableSize` when that is larger.
  explicit World(int held, int tableSize = 0) : registered(held) {
    dir = fs::temp_directory_path() / ("vdx_res_bench_" + std::to_string(::getpid()) + "_" + std::to_string(held));
    fs::remove_all(dir);
    fs::create_directories(dir / "StreamingAssets");
    fs::create_directories(dir / "Resources");
    engine::BundleWriter w("bench.ab");
    VDX::PackageData pkg;
    pkg.mPackageName = "default_package";
    pkg.AddAssetUnit("bench.ab", "", VDX::ObjectAssetTypeCode::AssetBundle, std::nullopt, "");
    int assets = std::max(held + kLoads, tableSize);
    for (int i = 0; i < assets; ++i) {
      std::string n = "a" + std::to_string(i);
      w.AddAsset(n, engine::AssetKind::Text, std::string_view("payload"));
      pkg.AddAssetUnit("full/" + n, n, VDX::ObjectAssetTypeCode::TextAsset, std::vector<std::string>{"bench.ab"}, "");
    }
    w.WriteFile((dir / "StreamingAssets" / "bench.ab").string());
    VDX::AssetDatas table;
    table.AddPackage(pkg.GetSerializeData());
    table.SaveAllPackageData((dir / "Resources").string(), false);
    std::ofstream(dir / "Resources" / "resources_config.json")
        << R"({"resVersion":"1.1.1","packages":["default_package"]})";
    engine::Debug::SetStderrEnabled(false);
    engine::PlayerOptions o;
    o.gameDir = dir;
    player = std::make_unique<engine::Player>(o);
    player->Start();
    VDX::ResManager::Init();
    holder = std::make_unique<VDX::ResLoader>();
    for (int i = kLoads; i < held + kLoads; ++i) holder->LoadTextAsset("a" + std::to_string(i));
    // The held resources were new at their creation, so the next sweep looks at
    // each of them once; that belongs to registering them, not to the measured
    // loads, so it runs here rather than in the first timed iteration.
    VDX::ResManager::Instance()->ClearOnUpdate();
    player->Step(1.0f / 60);
  }
  ~World() {
    holder.reset();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    player.reset();
    fs::remove_all(dir);
  }
};

void BM_SyncLoadReleaseSweep(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<std::string> names;
  for (int i = 0; i < kLoads; ++i) names.push_back("a" + std::to_string(i));
  using Clock = std::chrono::steady_clock;
  std::uint64_t allocations = 0;
  Clock::duration loading{}, releasing{}, sweeping{};
  for (auto _ : state) {
    std::uint64_t before = gAllocations.load(std::memory_order_relaxed);
    auto t0 = Clock::now();
    VDX::ResLoader loader;
    for (const auto& n : names) benchmark::DoNotOptimize(loader.LoadTextAsset(n));
    auto t1 = Clock::now();
    loader.ReleaseAllRes();
    auto t2 = Clock::now();
    world.player->Step(1.0f / 60);  // the sweep
    auto t3 = Clock::now();
    loading += t1 - t0;
    releasing += t2 - t1;
    sweeping += t3 - t2;
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  const auto resources = static_cast<double>(state.iterations() * kLoads);
  state.SetItemsProcessed(state.iterations() * kLoads);
  state.counters["ns_per_res"] =
      benchmark::Counter(resources, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Where the time goes, per resource: the loads, the release, the frame with the sweep.
  auto perRes = [&](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / resources; };
  state.counters["load_ns"] = perRes(loading);
  state.counters["release_ns"] = perRes(releasing);
  state.counters["sweep_ns"] = perRes(sweeping);
  state.counters["allocs_per_res"] = static_cast<double>(allocations) / resources;
  state.counters["registered"] = static_cast<double>(VDX::ResManager::Instance()->ResCount());
}
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Args: registered and held, package size. The last two runs separate the
// registry's size from the package's: the same 110,000-asset package with 1,000
// and with 100,000 resources registered.
BENCHMARK(BM_SyncLoadReleaseSweep)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 110000})
    ->Repetitions(7)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);

// The console report, and at the end each size's fastest cost per resource
// against the cost at 1,000 registered.
class FlatnessReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min") continue;
      auto it = r.counters.find("ns_per_res");
      if (it != r.counters.end()) fastest_[r.run_name.args] = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto base = fastest_.find("1000/0");
    if (base == fastest_.end() || base->second <= 0) return;
    std::printf("\nfastest cost per resource against 1,000 registered (1000/0 = %.0f ns):\n", base->second * 1e9);
    for (const auto& [args, v] : fastest_)
      std::printf("  %-12s %7.0f ns  %.2fx\n", args.c_str(), v * 1e9, v / base->second);
    // Flat: nothing per load, release or sweep grows with the registry (the same
    // instructions and allocations at every size); what is left is the memory
    // hierarchy holding a larger resident set, allowed up to 1.5x.
    auto top = fastest_.find("100000/0");
    if (top != fastest_.end())
      std::printf("100,000 registered against 1,000: %.2fx (%s %.1fx)\n", top->second / base->second,
                  top->second / base->second <= kFlatLimit ? "within" : "OVER", kFlatLimit);
  }
  static constexpr double kFlatLimit = 1.5;

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
  // Sizes interleaved in random order unless the command line says otherwise.
  // Another output format asked for (json, csv): that report alone.
  bool console = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.rfind("--benchmark_format=", 0) == 0 && a != "--benchmark_format=console") console = false;
  }
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  if (console) {
    FlatnessReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
