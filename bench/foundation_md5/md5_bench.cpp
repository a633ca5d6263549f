// The file digest against the md5sum command over the same 64 MiB file, side by
// side in each iteration. "ratio" is md5sum's time over ours: 1 or more means ours
// is at least as fast. Both read the file from the page cache (it was just written
// and is read once before timing). The verdict compares whole process against
// whole process: this program with --md5 FILE (prints the digest) against
// md5sum FILE, so both pay a process start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "bench/common/verdict.h"
#include "foundation/md5.h"

extern char** environ;

namespace {

int g_mib = 64;

// The test file's name, the file removed at exit. The remover is the object
// that holds the name: a handler of its own would run after the name is gone.
struct TestFileOwner {
  std::string path;
  ~TestFileOwner() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

const std::string& TestFile() {
  static const TestFileOwner owner{[] {
    std::string p = (std::filesystem::temp_directory_path() / ("vdx_md5_bench_" + std::to_string(getpid()))).string();
    std::ofstream out(p, std::ios::binary);
    std::mt19937_64 rng(42);
    std::string block(1 << 20, '\0');
    for (int mb = 0; mb < g_mib; ++mb) {
      for (std::size_t i = 0; i < block.size(); i += 8) {
        std::uint64_t v = rng();
        std::memcpy(&block[i], &v, 8);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out.close();
    return p;
  }()};
  return owner.path;
}

// Runs "md5sum <file>" with its output discarded; returns the exit status.
int RunMd5sum(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"md5sum", path.c_str(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "md5sum", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_FileMd5VsMd5sum(benchmark::State& state) {
  const std::string& path = TestFile();
  if (!VDX::MD5::BuildFileMd5(path) || RunMd5sum(path) != 0) {  // warm the cache, check md5sum runs
    state.SkipWithError("md5sum is not available");
    return;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(VDX::MD5::BuildFileMd5(path));
    auto t1 = std::chrono::steady_clock::now();
    RunMd5sum(path);
    auto t2 = std::chrono::steady_clock::now();
    ours += Seconds(t1 - t0);
    theirs += Seconds(t2 - t1);
  }
  const double mib = g_mib * static_cast<double>(state.iterations());
  state.counters["ours_MiBps"] = mib / ours;
  state.counters["md5sum_MiBps"] = mib / theirs;
  state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_FileMd5VsMd5sum)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--md5")) {
    auto digest = VDX::MD5::BuildFileMd5(argv[2]);
    if (!digest) return 1;
    std::printf("%s  %s\n", std::string(*digest).c_str(), argv[2]);
    return 0;
  }
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--smoke")) g_mib = 4;
  return vdxbench::BenchmarkMain(argc, argv, [](bool smoke) {
    const std::string self = vdxbench::SelfPath();
    const std::string& path = TestFile();
    vdxbench::Comparison c;
    c.what = "file MD5, whole process";
    c.peer = "md5sum";
    c.ours = [self, path] { return vdxbench::RunProcess({self, "--md5", path}); };
    c.theirs = [path] { return vdxbench::RunProcess({"md5sum", path}); };
    c.target = 1.0;
    c.rounds = 15;
    c.smokeRounds = smoke ? 1 : 15;
    return std::vector<vdxbench::Comparison>{c};
  });
}
