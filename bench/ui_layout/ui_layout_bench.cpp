// Layout rebuild cost and memory per element. A column (vertical group) of
// rows (horizontal groups) of ten cells each with a layout element: 1,000
// elements in nested groups is the reference size. The "per_element" counter
// is one full rebuild of the column divided by the number of elements, and
// "bytes_per_element" the heap the elements and their components take.
// The verdict: the cost per element at 10,000 against that at 100 (flat:
// within 1.5 times), each world built afresh, the sizes interleaved.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/layout/horizontal_vertical_layout_group.h"
#include "engine/ui/layout/layout_element_component.h"
#include "engine/ui/layout/layout_rebuilder.h"

namespace {

using namespace engine;
using namespace engine::ui;

std::unique_ptr<Player> NewPlayer() {
  PlayerOptions options;
  options.gameDir = "/nonexistent-bench-game";
  options.persistentDataPath = "/tmp/ui_layout_bench";
  return std::make_unique<Player>(options);
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// The column with `elements` cells; returns it.
RectTransform* Build(int elements) {
  auto* columnGo = GameObject::Create("Column");
  RectTransform* column = RectTransform::Ensure(columnGo);
  column->set_sizeDelta({1000, 100000});
  auto* v = columnGo->AddComponent<VerticalLayoutGroup>();
  v->set_spacing(2);
  for (int i = 0; i < elements; i += 10) {
    auto* rowGo = GameObject::Create("Row");
    RectTransform* row = RectTransform::Ensure(rowGo);
    row->SetParent(column, false);
    auto* h = rowGo->AddComponent<HorizontalLayoutGroup>();
    h->set_spacing(4);
    h->set_childForceExpandWidth(false);
    for (int k = 0; k < 10 && i + k < elements; ++k) {
      auto* cellGo = GameObject::Create("Cell");
      RectTransform::Ensure(cellGo)->SetParent(row, false);
      auto* e = cellGo->AddComponent<LayoutElement>();
      e->set_preferredWidth(static_cast<float>(40 + k));
      e->set_preferredHeight(30);
    }
  }
  return column;
}

void BM_LayoutRebuild(benchmark::State& state) {
  auto player = NewPlayer();
  const int n = static_cast<int>(state.range(0));
  size_t before = HeapInUse();
  RectTransform* column = Build(n);
  size_t after = HeapInUse();
  LayoutRebuilder::ForceRebuildLayoutImmediate(column);
  bool wide = false;
  for (auto _ : state) {
    // Alternate the width so every pass really moves the children.
    column->set_sizeDelta({wide ? 1000.0f : 900.0f, 100000});
    wide = !wide;
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
  }
  state.counters["elements"] = n;
  state.counters["per_element"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_element"] = static_cast<double>(after - before) / n;
}
BENCHMARK(BM_LayoutRebuild)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Seconds per element of one rebuild, for a fresh world of `n` elements, over
// about `work` element layouts.
double PerElement(int n, long work) {
  auto player = NewPlayer();
  RectTransform* column = Build(n);
  LayoutRebuilder::ForceRebuildLayoutImmediate(column);
  const int reps = static_cast<int>(std::max<long>(3, work / n));
  bool wide = false;
  double s = vdxbench::Time(reps, [&] {
    column->set_sizeDelta({wide ? 1000.0f : 900.0f, 100000});
    wide = !wide;
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
  });
  return s / (static_cast<double>(reps) * n);
}

}  // namespace

// `--one=N,R`: builds one column of N elements, rebuilds it R times, prints
// the time per element and exits; for counting cache misses of one size
// (perf stat, valgrind --tool=cachegrind) without the other sizes mixed in.
int RunOne(const char* sizes) {
  int n = 0, reps = 0;
  if (std::sscanf(sizes, "%d,%d", &n, &reps) != 2 || n <= 0 || reps < 0) {
    std::fprintf(stderr, "ui_layout_bench: --one wants N,R (elements, rebuilds), got '%s'\n", sizes);
    return 2;
  }
  auto player = NewPlayer();
  RectTransform* column = Build(n);
  LayoutRebuilder::ForceRebuildLayoutImmediate(column);
  bool wide = false;
  double s = vdxbench::Time(std::max(reps, 1), [&] {
    column->set_sizeDelta({wide ? 1000.0f : 900.0f, 100000});
    wide = !wide;
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
  });
  std::printf("%d elements, %d rebuilds: %.1f ns per element\n", n, reps, s * 1e9 / (std::max(reps, 1) * double(n)));
  return 0;
}

int main(int argc, char** argv) {
  Debug::SetStderrEnabled(false);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--one=", 6) == 0) return RunOne(argv[i] + 6);
  return vdxbench::BenchmarkMain(argc, argv, [](bool smoke) {
    const long work = smoke ? 20000 : 2000000;
    vdxbench::Comparison c;
    c.what = "layout rebuild per element at 10k";
    c.peer = "the same at 100";
    c.ours = [work] { return PerElement(10000, work); };
    c.theirs = [work] { return PerElement(100, work); };
    c.target = 1.5;
    c.rounds = 9;
    return std::vector<vdxbench::Comparison>{c};
  });
}
