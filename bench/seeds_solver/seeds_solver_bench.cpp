// Solver timings over a fixed set of deals (numbers 1..N, draw three, default
// budget), single-threaded: median and 95th percentile per deal and the
// unknown share, against the targets (median <= 10 ms, unknown <= 0.5 %);
// what each technique pays (the same deals with it switched off); and table
// throughput on every core against one. The ratio line comes last; the exit
// status is 1 when a target is missed (not with --smoke).
//   seeds_solver_bench [--count 1000] [--draw 3] [--ablation 200] [--smoke]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"
#include "seeds/solver/move_checker.h"
#include "seeds/solver/solve_batch.h"

using namespace SolitaireSeed;

namespace {

// Filled by SolveSet for one run over a set of deals. The times are in seconds, and printing
// multiplies them by 1e3 for milliseconds. badCertificates counts winnable answers whose move list
// did not replay to a win; it stays 0 when checking is off.
struct Summary {
  double median = 0, p95 = 0, total = 0;
  int winnable = 0, notWinnable = 0, unknown = 0, badCertificates = 0;
  std::uint64_t medianStates = 0;
};

// Nearest-rank quantile without interpolation. It takes the vector by value, so sorting leaves the
// caller's order alone. With 1000 values, q = 0.5 gives 499.5 + 0.5 = index 500, the upper of the
// two middle values, and q = 0.95 gives 949.55, cut to index 949. The min keeps the index inside
// the vector, and an empty set gives 0.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

Summary SolveSet(const std::vector<Pile>& deals, const SolveOptions& options, bool check) {
  Summary s;
  std::vector<double> times;
  std::vector<double> states;
  for (const Pile& deal : deals) {
    // The time used is the one the solver reports for itself, so the replay below and the
    // bookkeeping do not count towards it.
    const SolveReport r = KlondikeSolver::Solve(deal, options);
    times.push_back(r.seconds);
    states.push_back(static_cast<double>(r.states));
    s.total += r.seconds;
    if (r.result == SolveResult::Winnable) {
      ++s.winnable;
      // A winnable answer is not taken on its word: its moves are replayed on the same deal with
      // the same draw count and must end in a win. The deal still counts as winnable when the
      // replay fails.
      if (check && !MoveChecker::Replay(deal, options.draw, r.moves).won) ++s.badCertificates;
    } else if (r.result == SolveResult::NotWinnable) {
      ++s.notWinnable;
    } else {
      ++s.unknown;
    }
  }
  s.median = Quantile(times, 0.5);
  s.p95 = Quantile(times, 0.95);
  s.medianStates = static_cast<std::uint64_t>(Quantile(states, 0.5));
  return s;
}

// Multiplying by 100.0 first keeps the division in floating point: 5 of 1000 gives 0.5. An empty
// set gives 0 instead of dividing by zero, which happens with --ablation 0.
double Pct(int part, std::size_t whole) { return whole ? 100.0 * part / static_cast<double>(whole) : 0; }

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 1000, ablation = 200;
  int draw = 3;
  bool smoke = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read the value as an
    // option. A missing or non-numeric value becomes 0, which the check after the loop refuses for
    // --count and --draw, while --ablation accepts it as an empty set.
    auto value = [&] { return i + 1 < argc ? std::strtoull(argv[++i], nullptr, 10) : 0ULL; };
    if (a == "--count") count = value();
    else if (a == "--ablation") ablation = value();
    else if (a == "--draw") draw = static_cast<int>(value());
    else if (a == "--smoke") smoke = true;
    else {
      std::fprintf(stderr, "usage: seeds_solver_bench [--count N] [--ablation N] [--draw 1|3] [--smoke]\n");
      return 2;
    }
  }
  if (count == 0 || (draw != 1 && draw != 3)) {
    std::fprintf(stderr, "seeds_solver_bench: --count must be positive and --draw 1 or 3\n");
    return 2;
  }
  if (smoke) ablation = std::min(ablation, count);
  std::vector<Pile> deals;
  // Deal numbers start at 1, so deals[k] holds deal k + 1 and any prefix of the vector is again
  // the set 1..n.
  for (std::size_t n = 1; n <= count; ++n) deals.push_back(DealOfNumber(static_cast<std::int64_t>(n)));
  SolveOptions options;
  options.draw = draw;
  std::printf("deals 1..%zu, draw %d, budget %llu positions per deal, single-threaded\n", count, draw,
              static_cast<unsigned long long>(options.maxStates));

  // The verdict rests on this run alone: all the deals, the default budget and every winning line
  // replayed.
  const Summary base = SolveSet(deals, options, true);
  std::printf("per deal: median %.3f ms, 95th percentile %.3f ms, median %llu positions; total %.1f s\n",
              base.median * 1e3, base.p95 * 1e3, static_cast<unsigned long long>(base.medianStates), base.total);
  std::printf("answers: %.2f %% winnable, %.2f %% not winnable, %.2f %% unknown; %d certificates refused\n",
              Pct(base.winnable, count), Pct(base.notWinnable, count), Pct(base.unknown, count), base.badCertificates);

  // What each technique pays: the first deals again with one switched off (a
  // smaller budget, so that the slow variants end).
  const std::vector<Pile> few(deals.begin(), deals.begin() + static_cast<long>(std::min(ablation, count)));
  // The copy keeps the draw count and changes only the budget. Because the budget differs from
  // that of the base run, the full set of techniques is timed again on the same few deals, and the
  // variants are compared with that run.
  SolveOptions small = options;
  small.maxStates = 200000;
  const Summary all = SolveSet(few, small, false);
  struct Variant {
    const char* name;
    // A pointer to a bool member of SolveOptions, so that one loop can clear a different switch
    // for each row of the table.
    bool SolveOptions::*flag;
  };
  const Variant variants[] = {{"safe foundation moves", &SolveOptions::autoMoves},
                              {"merged stock positions", &SolveOptions::mergeTalon},
                              {"position table", &SolveOptions::transpositions},
                              {"move ordering", &SolveOptions::moveOrdering},
                              {"dominance pruning", &SolveOptions::dominance},
                              {"trapped-card proof", &SolveOptions::trappedCards},
                              {"shuffled restarts", &SolveOptions::restarts},
                              {"proofs of loss", &SolveOptions::lossProofs}};
  std::printf("techniques, deals 1..%zu, budget %llu: all on: median %.3f ms, total %.2f s, %.1f %% unknown\n",
              few.size(), static_cast<unsigned long long>(small.maxStates), all.median * 1e3, all.total,
              Pct(all.unknown, few.size()));
  for (const Variant& v : variants) {
    // Each variant starts from a fresh copy of the small options, so exactly one technique is off
    // at a time and nothing carries over from the row before.
    SolveOptions o = small;
    o.*(v.flag) = false;
    const Summary s = SolveSet(few, o, false);
    // The factor is the variant's total over the total with everything on: 5 s against 2 s prints
    // 2.5x, meaning the technique saves time on these deals.
    std::printf("  without %-24s median %8.3f ms, total %7.2f s (%.1fx), %.1f %% unknown\n", v.name, s.median * 1e3,
                s.total, all.total > 0 ? s.total / all.total : 0.0, Pct(s.unknown, few.size()));
  }

  // Table throughput: the same deals on every core against one.
  std::vector<BatchDeal> batch;
  for (const Pile& d : few) batch.push_back({d, draw});
  // Measures the wall time of the whole batch call, unlike SolveSet, which adds up the times of
  // single solves. With several threads that sum would not show the gain.
  auto timed = [&](unsigned jobs) {
    const auto t0 = std::chrono::steady_clock::now();
    SolveBatch(batch, small, jobs);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  // hardware_concurrency may return 0 when the count is not known, so at least one thread is used.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // The initialisers run in order, so the single-threaded run has finished before the one on all
  // cores starts.
  const double one = timed(1), every = timed(cores);
  std::printf("table of %zu deals: 1 thread %.2f s (%.1f deals/s), %u threads %.2f s (%.1f deals/s)\n", few.size(), one,
              static_cast<double>(few.size()) / one, cores, every, static_cast<double>(few.size()) / every);

  // The median is in seconds, so 0.010 is the 10 ms target. Both limits are inclusive: 5 unknown
  // in 1000 deals still passes and 6 does not.
  const bool medianOk = base.median <= 0.010;
  const bool unknownOk = Pct(base.unknown, count) <= 0.5;
  const bool certOk = base.badCertificates == 0;
  std::printf("ratio: %u-core throughput %.2fx one core; median %.3f ms (target <= 10 ms: %s); unknown %.2f %% (target <= 0.5 %%: %s)\n",
              cores, every > 0 ? one / every : 0.0, base.median * 1e3, medianOk ? "met" : "missed",
              Pct(base.unknown, count), unknownOk ? "met" : "missed");
  // Tested before the smoke exit, so a winning line that fails its replay gives status 1 even with
  // --smoke, where the timing targets are ignored.
  if (!certOk) return 1;
  if (smoke) return 0;
  return medianOk && unknownOk ? 0 : 1;
}
