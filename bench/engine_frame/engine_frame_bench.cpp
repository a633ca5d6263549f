// Cost of the frame loop per component per frame. The "per_component" counter is
// the time of one Step divided by the number of components that take part.
// The verdict: that cost at 10,000 and at 100,000 components against the cost at
// 1,000, each world built afresh for every sample, the sizes interleaved; it
// should stay within 1.5 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"

namespace {

// A typical light per-frame behaviour: reads and writes a little state.
class Ticker : public engine::Component {
 public:
  unsigned FrameHooks() const override { return kUpdate; }
  void Update() override { value += 1.0f; }
  float value = 0;
};

class TickerLate : public engine::Component {
 public:
  unsigned FrameHooks() const override { return kUpdate | kLateUpdate; }
  void Update() override { value += 1.0f; }
  void LateUpdate() override { value *= 0.5f; }
  float value = 0;
};

// Components without per-frame hooks: the loop should not visit them.
class Passive : public engine::Component {
 public:
  unsigned FrameHooks() const override { return 0; }
};

template <class C>
void Populate(int components, int perObject) {
  for (int i = 0; i < components; i += perObject) {
    engine::GameObject* go = engine::GameObject::Create("o");
    for (int k = 0; k < perObject && i + k < components; ++k) go->AddComponent<C>();
  }
}

template <class C>
void BM_Frame(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  engine::PlayerOptions options;
  options.gameDir = "/nonexistent-bench-game";
  options.persistentDataPath = "/tmp/engine_frame_bench";
  engine::Player player(options);
  const int n = static_cast<int>(state.range(0));
  Populate<C>(n, static_cast<int>(state.range(1)));
  player.Step(1.0f / 60);  // Start of every component
  for (auto _ : state) player.Step(1.0f / 60);
  state.counters["components"] = n;
  state.counters["per_component"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 10,000 components with Update, one per object and ten per object.
BENCHMARK_TEMPLATE(BM_Frame, Ticker)->Args({1000, 1})->Args({10000, 1})->Args({100000, 1})->Args({10000, 10});
BENCHMARK_TEMPLATE(BM_Frame, TickerLate)->Args({10000, 1});
BENCHMARK_TEMPLATE(BM_Frame, Passive)->Args({10000, 1});

// Objects made and destroyed in bulk: N objects with a component created, then
// all destroyed at the end of one frame, beside 10,000 objects that stay.
void BM_CreateAndDestroy(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  engine::PlayerOptions options;
  options.gameDir = "/nonexistent-bench-game";
  options.persistentDataPath = "/tmp/engine_frame_bench";
  engine::Player player(options);
  Populate<Passive>(10000, 1);
  const int n = static_cast<int>(state.range(0));
  std::vector<engine::GameObject*> made(static_cast<size_t>(n));
  for (auto _ : state) {
    for (auto& go : made) {
      go = engine::GameObject::Create("t");
      go->AddComponent<Ticker>();
    }
    for (auto* go : made) engine::Object::Destroy(go);
    player.Step(1.0f / 60);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateAndDestroy)->Arg(1000)->Arg(10000);

// Seconds per component per frame for a fresh world of `n` tickers, over
// about `work` component updates.
double PerComponent(int n, long work) {
  engine::PlayerOptions options;
  options.gameDir = "/nonexistent-bench-game";
  options.persistentDataPath = "/tmp/engine_frame_bench";
  engine::Player player(options);
  Populate<Ticker>(n, 1);
  player.Step(1.0f / 60);
  player.Step(1.0f / 60);
  const int frames = static_cast<int>(std::max<long>(3, work / n));
  return vdxbench::Time(frames, [&] { player.Step(1.0f / 60); }) / (static_cast<double>(frames) * n);
}

}  // namespace

int main(int argc, char** argv) {
  engine::Debug::SetStderrEnabled(false);
  return vdxbench::BenchmarkMain(argc, argv, [](bool smoke) {
    const long work = smoke ? 200000 : 5000000;
    std::vector<vdxbench::Comparison> cs;
    for (int n : {10000, 100000}) {
      vdxbench::Comparison c;
      c.what = "frame loop per component at " + std::to_string(n / 1000) + "k";
      c.peer = "the same at 1k";
      c.ours = [n, work] { return PerComponent(n, work); };
      c.theirs = [work] { return PerComponent(1000, work); };
      c.target = 1.5;
      c.rounds = 11;
      c.smokeRounds = 1;
      cs.push_back(c);
    }
    return cs;
  });
}
