// Pointer raycast over the 5,000 graphics of one screen canvas, against a bare
// loop over their screen rectangles (containment test and the depth sort of
// the hits, nothing else). Target: within 2 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/events/graphic_raycaster.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace {

using namespace engine;
using namespace engine::ui;

constexpr int kGraphics = 5000;

// Everything both sides of the comparison need. rects and depths run in parallel, with entry i
// describing graphic i, and the same points are put to both sides. raycaster is a plain pointer to
// a component in the player's world, so it must not be used once player is gone.
struct RaycastScene {
  std::unique_ptr<Player> player;
  GraphicRaycaster* raycaster = nullptr;
  std::vector<Rect> rects;  // the graphics' screen rectangles, for the bare loop
  std::vector<int> depths;
  std::vector<Vector2> points;
};

// Builds the same scene on each call with the same count, because the generator starts from a
// fixed seed. The two registered benchmarks therefore work on equal data although each builds its
// own.
std::unique_ptr<RaycastScene> MakeScene(int count) {
  auto s = std::make_unique<RaycastScene>();
  PlayerOptions options;
  options.gameDir = "/nonexistent-bench-game";
  options.persistentDataPath = "/tmp/ui_raycast_bench";
  options.screenWidth = 720;
  options.screenHeight = 1280;
  s->player = std::make_unique<Player>(options);
  auto* canvasGo = GameObject::Create("Canvas");
  RectTransform::Ensure(canvasGo);
  canvasGo->AddComponent<Canvas>();
  s->raycaster = canvasGo->AddComponent<GraphicRaycaster>();
  s->player->Step(1.0f / 60);
  std::mt19937 rng(7);
  // Positions and pointer samples share the x and y ranges, so every sample lies on the 720 by
  // 1280 screen. A graphic may reach past the edge: x = 670 with width 100 ends at 770.
  std::uniform_real_distribution<float> x(0, 680), y(0, 1240), size(20, 120);
  auto* canvasRect = canvasGo->GetComponent<RectTransform>();
  for (int i = 0; i < count; ++i) {
    auto* go = GameObject::Create("G");
    RectTransform* rt = RectTransform::Ensure(go);
    rt->SetParent(canvasRect, false);
    // Anchored at the canvas's bottom-left corner: screen position = anchored position.
    float w = size(rng), h = size(rng), px = x(rng), py = y(rng);
    rt->SetLayout({0, 0}, {0, 0}, {0, 0}, {px, py}, {w, h});
    auto* g = go->AddComponent<Graphic>();
    // As the canvas's drawing would number them.
    g->canvasRenderer().absoluteDepth = i;
    s->rects.push_back({px, py, w, h});
    s->depths.push_back(i);
  }
  // A frame is run with all the graphics in place before any raycast is timed.
  s->player->Step(1.0f / 60);
  for (int i = 0; i < 64; ++i) s->points.push_back({x(rng), y(rng)});
  return s;
}

// Times reps passes over all the sample points and returns the total, not the time per pass. The
// result is comparable with Bare only when both get the same reps.
double Ours(RaycastScene& s, int reps) {
  std::vector<RaycastResult> results;
  PointerEventData data(nullptr);
  size_t hits = 0;
  double t = vdxbench::Time(reps, [&] {
    for (Vector2 p : s.points) {
      data.position = p;
      // Clearing keeps the vector's capacity, so after the first few points the list of hits
      // rarely needs to allocate. Bare reuses its vector the same way.
      results.clear();
      s.raycaster->Raycast(data, results);
      hits += results.size();
    }
  });
  // The hit count is used here so that the compiler cannot drop the work as having no effect.
  benchmark::DoNotOptimize(hits);
  return t;
}

double Bare(RaycastScene& s, int reps) {
  std::vector<int> found;
  size_t hits = 0;
  double t = vdxbench::Time(reps, [&] {
    for (Vector2 p : s.points) {
      found.clear();
      for (size_t i = 0; i < s.rects.size(); ++i) {
        const Rect& r = s.rects[i];
        // All four edges count as inside. A hit records only the graphic's depth, which is all the
        // sort needs.
        if (p.x >= r.x && p.x <= r.xMax() && p.y >= r.y && p.y <= r.yMax()) found.push_back(s.depths[i]);
      }
      // Highest depth first, so the topmost graphic leads: hits at 12, 407 and 33 become 407, 33,
      // 12.
      std::sort(found.begin(), found.end(), std::greater<>());
      hits += found.size();
    }
  });
  benchmark::DoNotOptimize(hits);
  return t;
}

void BM_GraphicRaycast(benchmark::State& state) {
  Debug::SetStderrEnabled(false);
  auto s = MakeScene(static_cast<int>(state.range(0)));
  // One iteration is a pass over all 64 points. The time Ours returns is ignored, since the
  // benchmark library times the loop itself; the scene is built before the loop and is not
  // counted.
  for (auto _ : state) Ours(*s, 1);
  // The inverted rate turns the count into time per graphic and point. With 5000 graphics that is
  // 5000 * 64 = 320000 tests per iteration, so 3.2 ms would show as 10 ns. The 64 must match the
  // number of points MakeScene creates.
  state.counters["per_graphic"] = benchmark::Counter(static_cast<double>(state.range(0) * 64),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_GraphicRaycast)->Arg(kGraphics)->Unit(benchmark::kMicrosecond);

void BM_BareRectLoop(benchmark::State& state) {
  auto s = MakeScene(static_cast<int>(state.range(0)));
  for (auto _ : state) Bare(*s, 1);
}
BENCHMARK(BM_BareRectLoop)->Arg(kGraphics)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Debug::SetStderrEnabled(false);
  // Static, so the comparison's functions can use the scene without capturing it, and it is still
  // there when they run after the setup callback has returned.
  static std::unique_ptr<RaycastScene> scene;
  int rc = vdxbench::BenchmarkMain(argc, argv, [](bool smoke) {
    scene = MakeScene(smoke ? 500 : kGraphics);
    // A full round is 20 passes over 64 points, 1280 raycasts on each side. Both functions get the
    // same count, so their totals can be divided directly.
    const int reps = smoke ? 1 : 20;
    vdxbench::Comparison c;
    c.what = "pointer raycast over " + std::to_string(scene->rects.size()) + " graphics";
    c.peer = "a bare loop over their rectangles";
    c.ours = [reps] { return Ours(*scene, reps); };
    c.theirs = [reps] { return Bare(*scene, reps); };
    c.target = 2.0;
    c.rounds = 15;
    return std::vector<vdxbench::Comparison>{c};
  });
  // Destroys the player while main is still running, instead of leaving it to the destruction of
  // statics at exit.
  scene.reset();
  return rc;
}
