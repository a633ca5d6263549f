// The solver's answers, each winnable one replayed by the independent checker.
#include <gtest/gtest.h>

#include "seeds/cards/pile_codec.h"
#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"
#include "seeds/solver/move_checker.h"

using namespace SolitaireSeed;

namespace {

// Ordered deck: the solver must cope with the most regular layout there is.
std::string SortedLetters() { return std::string(AsciiCard::ascii); }

void ExpectCertified(const Pile& deal, int draw, const SolveReport& r) {
  ASSERT_EQ(r.result, SolveResult::Winnable);
  const CheckResult check = MoveChecker::Replay(deal, draw, r.moves);
  EXPECT_TRUE(check.won) << check.error;
}

}  // namespace

TEST(KlondikeSolver, SampleOfNumberedDealsIsCertifiedInBothDraws) {
  // Consecutive numbers, as `seedtool winnable` walks them.
  int won[2] = {0, 0}, lost[2] = {0, 0}, unknown[2] = {0, 0};
  for (int draw : {1, 3}) {
    const int d = draw == 1 ? 0 : 1;
    for (int n = 1; n <= 200; ++n) {
      const Pile deal = DealOfNumber(n);
      SolveOptions opt;
      opt.draw = draw;
      const SolveReport r = KlondikeSolver::Solve(deal, opt);
      if (r.result == SolveResult::Winnable) {
        ++won[d];
        const CheckResult check = MoveChecker::Replay(deal, draw, r.moves);
        EXPECT_TRUE(check.won) << "deal " << n << " draw " << draw << ": " << check.error;
      } else if (r.result == SolveResult::NotWinnable) {
        ++lost[d];
      } else {
        ++unknown[d];
      }
    }
  }
  std::printf("draw 1: %d winnable, %d not, %d unknown; draw 3: %d winnable, %d not, %d unknown\n", won[0], lost[0],
              unknown[0], won[1], lost[1], unknown[1]);
  // Draw three is about 82 % winnable over many deals; 200 deals stay well inside these bounds.
  EXPECT_GE(won[1], 145);
  EXPECT_LE(won[1], 185);
  EXPECT_GE(won[0], won[1]);
}
