// Loading a 50 MiB bundle file against reading the same file with plain read(2),
// side by side in one run; "ratio" is bundle load time over read time. The
// verdicts take the file warm (in the page cache) and cold (its pages dropped
// with posix_fadvise before each run, for this file alone).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string MakeBundle() {
  std::string path = (fs::temp_directory_path() / ("vdx_bundle_bench_" + std::to_string(::getpid()) + ".ab")).string();
  engine::BundleWriter w("big.ab");
  std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 50; ++i) {
    chunk[0] = static_cast<char>(i);
    w.AddAsset("asset" + std::to_string(i), engine::AssetKind::Text, chunk);
  }
  w.WriteFile(path);
  return path;
}

double PlainRead(const std::string& path) {
  auto t0 = Clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  // An uninitialised buffer, as the bundle reader uses: both sides pay the same.
  std::size_t size = static_cast<std::size_t>(fs::file_size(path));
  std::unique_ptr<char[]> buf(new char[size]);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, buf.get() + got, size - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(buf.get());
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double BundleLoad(const std::string& path) {
  auto t0 = Clock::now();
  engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(path);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  if (b) b->Unload(true);
  return ms;
}

void BM_Bundle50MiBVsPlainRead(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  std::string path = MakeBundle();
  PlainRead(path);  // warm the page cache for both
  double readMs = 0, loadMs = 0;
  for (auto _ : state) {
    readMs += PlainRead(path);
    loadMs += BundleLoad(path);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = readMs / n;
  state.counters["load_ms"] = loadMs / n;
  state.counters["ratio"] = readMs > 0 ? loadMs / readMs : 0;
  fs::remove(path);
}
BENCHMARK(BM_Bundle50MiBVsPlainRead)->Unit(benchmark::kMillisecond)->Iterations(20);

// Drops the file's pages from the page cache.
void MakeCold(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  engine::Debug::SetStderrEnabled(false);
  return vdxbench::BenchmarkMain(argc, argv, [](bool) {
    static const std::string path = MakeBundle();
    std::atexit([] { fs::remove(path); });
    PlainRead(path);
    std::vector<vdxbench::Comparison> cs;
    for (bool cold : {false, true}) {
      vdxbench::Comparison c;
      c.what = std::string("50 MiB bundle load, ") + (cold ? "cold" : "warm");
      c.peer = std::string("read(2) into one buffer, ") + (cold ? "cold" : "warm");
      c.ours = [cold] {
        if (cold) MakeCold(path);
        return BundleLoad(path) / 1000.0;
      };
      c.theirs = [cold] {
        if (cold) MakeCold(path);
        return PlainRead(path) / 1000.0;
      };
      c.target = cold ? 1.2 : 1.5;
      c.rounds = 15;
      c.smokeRounds = 1;
      cs.push_back(c);
    }
    return cs;
  });
}
