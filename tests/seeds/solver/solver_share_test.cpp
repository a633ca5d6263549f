// Long run (label soak): over 10,000 consecutive deal numbers the draw-three
// share proved winnable matches the figure known for these rules, about
// 81.9 %, within one point; every certificate replays to a win; the draw-one
// share is printed beside it. Six threads at a lower priority (the machine is
// shared), the default budget. A cross-check searches the deals called lost
// again without the pruning rules.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/move_checker.h"
#include "seeds/solver/solve_batch.h"

using namespace SolitaireSeed;

namespace {

struct Share {
  int winnable = 0, notWinnable = 0, unknown = 0, badCertificates = 0;
};

Share SolveRange(int draw, int from, int count) {
  std::vector<BatchDeal> deals;
  for (int n = from; n < from + count; ++n) deals.push_back({DealOfNumber(n), draw});
  static const bool lowered = [] {
    errno = 0;
    return nice(10) != -1 || errno == 0;
  }();
  if (!lowered) std::perror("nice");
  const auto reports = SolveBatch(deals, SolveOptions{}, 6);
  Share s;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    switch (reports[i].result) {
      case SolveResult::Winnable:
        ++s.winnable;
        if (!MoveChecker::Replay(deals[i].deal, draw, reports[i].moves).won) ++s.badCertificates;
        break;
      case SolveResult::NotWinnable: ++s.notWinnable; break;
      case SolveResult::Unknown: ++s.unknown; break;
    }
  }
  std::printf("draw %d, deals %d..%d: %.2f %% winnable, %.2f %% not winnable, %.2f %% unknown\n", draw, from,
              from + count - 1, 100.0 * s.winnable / count, 100.0 * s.notWinnable / count, 100.0 * s.unknown / count);
  return s;
}

}  // namespace

TEST(SolverShare, DrawThreeOverTenThousandDeals) {
  const int count = 10000;
  const Share s = SolveRange(3, 1, count);
  EXPECT_EQ(s.badCertificates, 0);
  EXPECT_NEAR(100.0 * s.winnable / count, 81.9, 1.0);
}

TEST(SolverShare, DrawOneOverTenThousandDeals) {
  const Share s = SolveRange(1, 1, 10000);
  EXPECT_EQ(s.badCertificates, 0);
}

// Every deal the full solver calls lost is searched again without the
// dominance pruning and the proofs of loss: a win found then means a pruning
// rule threw wins away (deal 334 in draw one once showed such a rule).
TEST(SolverShare, NoDealCalledLostIsWonWithoutPruning) {
  for (const int draw : {1, 3}) {
    std::vector<BatchDeal> deals;
    for (int n = 1; n <= 1000; ++n) deals.push_back({DealOfNumber(n), draw});
    const auto reports = SolveBatch(deals, SolveOptions{}, 6);
    std::vector<BatchDeal> lost;
    for (std::size_t i = 0; i < reports.size(); ++i)
      if (reports[i].result == SolveResult::NotWinnable) lost.push_back(deals[i]);
    SolveOptions plain;
    plain.dominance = false;
    plain.lossProofs = false;
    plain.maxStates = 3'000'000;
    const auto again = SolveBatch(lost, plain, 6);
    int unknown = 0;
    for (std::size_t i = 0; i < again.size(); ++i) {
      EXPECT_NE(again[i].result, SolveResult::Winnable) << "draw " << draw << ": a deal called lost is won";
      if (again[i].result == SolveResult::Unknown) ++unknown;
    }
    std::printf("draw %d: %zu deals of 1..1000 called lost, %d of them unknown without pruning, none won\n", draw,
                lost.size(), unknown);
  }
}
