// Long run (label soak): no deal of 1..2000 that the search alone proves
// winnable, in either draw, is called lost by a proof of loss, at its start
// or at any position of its win. The default budget; six threads (the checks
// are run beside other work on a shared machine).
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/loss_free_stock.h"
#include "seeds/solver/loss_position.h"
#include "seeds/solver/loss_replay.h"
#include "seeds/solver/move_checker.h"
#include "seeds/solver/solve_batch.h"

using namespace SolitaireSeed;

namespace {

constexpr unsigned kThreads = 6;

// Empty when no proof calls a position of the win lost, else the first one that does.
std::string CheckWin(int number, const Pile& deal, int draw, const std::vector<std::string>& moves, int& positions) {
  if (!MoveChecker::Replay(deal, draw, moves).won) return "certificate refused";
  LossTest::Position p(deal);
  if (SolveFreeStock(p.View(), 3'000'000).answer == RelaxedAnswer::Lost) return "relaxation lost at the start";
  for (std::size_t i = 0; i <= moves.size(); ++i) {
    if (i == 0 || moves[i - 1].back() != 'D') {
      const LossPosition view = p.View();
      if (HasBlockedCards(view)) return "blocked after " + std::to_string(i) + " moves";
      if (SolveFreeStock(view, 1000).answer == RelaxedAnswer::Lost) return "relaxation lost after " + std::to_string(i);
      ++positions;
    }
    if (i < moves.size() && !p.Apply(moves[i], draw)) return "move " + moves[i] + " not replayed";
  }
  (void)number;
  return {};
}

}  // namespace

TEST(LossProofsSoak, NoWinOfTwoThousandDealsIsCalledLost) {
  for (int draw : {3, 1}) {
    std::vector<BatchDeal> deals;
    for (int n = 1; n <= 2000; ++n) deals.push_back({DealOfNumber(n), draw});
    SolveOptions o;
    o.lossProofs = false;
    o.trappedCards = false;
    const auto reports = SolveBatch(deals, o, kThreads);
    std::vector<std::string> faults(deals.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> wins{0}, positions{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        for (std::size_t d; (d = next++) < deals.size();) {
          if (reports[d].result != SolveResult::Winnable) continue;
          int seen = 0;
          faults[d] = CheckWin(static_cast<int>(d + 1), deals[d].deal, draw, reports[d].moves, seen);
          ++wins;
          positions += seen;
        }
      });
    for (auto& t : threads) t.join();
    for (std::size_t d = 0; d < deals.size(); ++d) EXPECT_EQ(faults[d], "") << "deal " << d + 1 << " draw " << draw;
    std::printf("draw %d: %d wins, %d positions on them checked\n", draw, wins.load(), positions.load());
  }
}
