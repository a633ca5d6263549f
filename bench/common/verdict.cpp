/*
 * Samples two sides of a comparison in pairs and turns their medians into a printed line and an
 * exit code. BenchmarkMain takes the smoke flag out of the arguments, lets Google Benchmark run
 * first, then hands the comparisons to CompareAll, which passes each one to Run. Samples are in
 * seconds; a negative one, such as RunProcess gives on failure, ends that comparison while the
 * later ones still run.
 */
#include "bench/common/verdict.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace vdxbench {

// Sorts its own copy, so the caller's sample order is kept. An even count averages the middle two:
// {3, 1, 2, 10} gives 2.5.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow the strings in argv, which must stay unchanged until the spawn call
  // returns.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto start = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Read after waitpid, so the sample covers process start, the work and the exit.
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

bool TakeSmokeFlag(int& argc, char** argv) {
  bool smoke = false;
  // Kept arguments slide down over removed ones: {prog, --smoke, x} becomes {prog, x} with argc 2.
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--smoke"))
      smoke = true;
    else
      argv[out++] = argv[i];
  }
  argc = out;
  argv[argc] = nullptr;
  return smoke;
}

namespace {
struct Result {
  std::string line;
  int code = 0;
};

Result Run(const Comparison& c, bool smoke) {
  const int rounds = std::max(1, smoke ? c.smokeRounds : c.rounds);
  std::vector<double> ours, theirs;
  for (int r = 0; r < rounds; ++r) {
    double a, b;
    if (r % 2 == 0) {
      a = c.ours();
      b = c.theirs();
    } else {
      b = c.theirs();
      a = c.ours();
    }
    if (a < 0 || b < 0) {
      char buf[512];
      std::snprintf(buf, sizeof buf, "ratio %s: a run failed (%s side)", c.what.c_str(), a < 0 ? "our" : "peer");
      return {buf, 2};
    }
    ours.push_back(a);
    theirs.push_back(b);
  }
  const double mo = Median(ours), mt = Median(theirs);
  std::printf("  %s: ours median %.4g ms, %s median %.4g ms (%d interleaved pairs)\n", c.what.c_str(), mo * 1e3,
              c.peer.c_str(), mt * 1e3, rounds);
  const bool atMost = c.kind == Comparison::Target::OursAtMost;
  // With ours at 2 ms and theirs at 4 ms, OursAtMost gives 0.5 and FasterAtLeast gives 2.
  const double ratio = atMost ? (mt > 0 ? mo / mt : 0) : (mo > 0 ? mt / mo : 0);
  const bool met = atMost ? ratio <= c.target : ratio >= c.target;
  char buf[512];
  std::snprintf(buf, sizeof buf, "ratio %s: %.2f%s against %s, target %s %.2f: %s", c.what.c_str(), ratio,
                atMost ? "x the time" : "x as fast", c.peer.c_str(), atMost ? "<=" : ">=", c.target,
                smoke ? "smoke run, no verdict" : met ? "met" : "MISSED");
  return {buf, smoke || met ? 0 : 1};
}
}  // namespace

int CompareAll(const std::vector<Comparison>& cs, bool smoke) {
  std::vector<Result> results;
  // Results are held back until all comparisons have run, so the median lines print before the
  // first verdict.
  for (const auto& c : cs) results.push_back(Run(c, smoke));
  int code = 0;
  for (const auto& r : results) {
    std::printf("%s\n", r.line.c_str());
    code = std::max(code, r.code);
  }
  std::fflush(stdout);
  return code;
}

int Compare(const Comparison& c, bool smoke) { return CompareAll({c}, smoke); }

int BenchmarkMain(int argc, char** argv, const std::function<std::vector<Comparison>(bool smoke)>& comparisons) {
  const bool smoke = TakeSmokeFlag(argc, argv);
  std::vector<char*> args(argv, argv + argc);
  // args keeps a pointer into this string, so it has to outlive Initialize.
  std::string brief = "--benchmark_min_time=0.001";
  if (smoke) args.insert(args.begin() + 1, brief.data());
  // Counted before the null terminator is added, which must not pass for an argument.
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  return CompareAll(comparisons(smoke), smoke);
}

}  // namespace vdxbench
