// The last line of every benchmark: our side against its peer, measured side by
// side in interleaved pairs (the order alternating within each pair, so a change
// in machine load touches both alike), the ratio taken from the medians, and an
// exit code that tells whether the target held.
//
// A smoke run (`--smoke`) runs everything once at a small size and reports the
// ratio without a verdict: it is there to show the program still works.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vdxbench {

using Clock = std::chrono::steady_clock;

// Seconds taken by `reps` calls of `f`.
template <class F>
double Time(int reps, F&& f) {
  auto start = Clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Comparison {
  std::string what;  // e.g. "host update / bare lua_pcall"
  std::string peer;  // who the peer is, printed with the verdict
  // One sample each: seconds for the same amount of work. A negative value is a
  // failed run, which fails the benchmark.
  std::function<double()> ours;
  std::function<double()> theirs;
  enum class Target { OursAtMost, FasterAtLeast } kind = Target::OursAtMost;
  // OursAtMost: median(ours) / median(theirs) <= target.
  // FasterAtLeast: median(theirs) / median(ours) >= target.
  double target = 1.0;
  int rounds = 15;
  int smokeRounds = 1;
};

double Median(std::vector<double> v);

// Seconds for a whole process: `argv` started without a shell, its output sent
// to /dev/null, waited for. Negative when it could not start or did not exit 0.
double RunProcess(const std::vector<std::string>& argv);

// This program's own path, for whole-process runs of our side.
std::string SelfPath();

// Strips "--smoke" from the arguments; true when it was there.
bool TakeSmokeFlag(int& argc, char** argv);

// Runs the pairs and prints the verdict line; returns the exit code (0 when the
// target held or in a smoke run, 1 when it was missed, 2 when a run failed).
int Compare(const Comparison& c, bool smoke);

// Several comparisons in one program: all run, every line printed, the worst
// exit code returned. The lines come last, in the order given.
int CompareAll(const std::vector<Comparison>& cs, bool smoke);

// For programs built on Google Benchmark: runs the registered benchmarks (in a
// smoke run for a moment each), then the comparisons; returns the exit code.
int BenchmarkMain(int argc, char** argv, const std::function<std::vector<Comparison>(bool smoke)>& comparisons);

}  // namespace vdxbench
