// The proof that some cards can never move: small layouts where the set is
// one card, two cards that hold each other, or none (a way out for one is a
// way out for all), and deals the solver answers without a search.
#include <gtest/gtest.h>

#include <vector>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"
#include "seeds/solver/move_checker.h"
#include "seeds/solver/trapped_cards.h"

using namespace SolitaireSeed;

namespace {

struct Layout {
  const char* what;
  std::vector<std::vector<const char*>> columns;  // bottom to top
  std::vector<int> faceUp;                          // face-up cards per column (default 1)
  bool trapped;
};

bool Trapped(const Layout& layout) {
  std::vector<std::vector<std::uint8_t>> cards(kColumns);
  TableauView view{};
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    for (const char* name : layout.columns[c]) {
      const int card = ParseCardName(name);
      EXPECT_GE(card, 0) << name;
      cards[c].push_back(static_cast<std::uint8_t>(card));
    }
  }
  for (int c = 0; c < kColumns; ++c) {
    view.card[c] = cards[c].data();
    view.len[c] = static_cast<int>(cards[c].size());
    const int up = c < static_cast<int>(layout.faceUp.size()) ? layout.faceUp[c] : 1;
    view.down[c] = view.len[c] > 0 ? view.len[c] - up : 0;
  }
  return HasTrappedCards(view);
}

}  // namespace

TEST(TrappedCards, LayoutsWithAndWithoutAWayOut) {
  const Layout layouts[] = {
      {"a five over its three and both black sixes", {{"6s", "3h", "6c", "5h"}}, {}, true},
      {"one black six elsewhere", {{"6s", "3h", "5h"}, {"6c"}}, {}, false},
      {"no lower heart under it", {{"6s", "6c", "5h"}}, {}, false},
      {"kings are never held", {{"Kh", "Qh"}, {"Ks", "Kc"}}, {}, false},
      // Neither five is held by its own column: each needs a six or a lower
      // card of its suit that lies under the other.
      {"two fives holding each other", {{"6s", "4h", "5d"}, {"6c", "4d", "5h"}}, {}, true},
      {"one way out frees both", {{"6s", "4h", "5d"}, {"6c", "5h"}, {"4d"}}, {}, false},
      {"the five lies on a face-up six that can move", {{"6s", "4h", "6c", "5h"}}, {2}, false},
      {"the same six face down", {{"6s", "4h", "6c", "5h"}}, {1}, true},
  };
  for (const Layout& layout : layouts) EXPECT_EQ(Trapped(layout), layout.trapped) << layout.what;
}

// Deal 254 in draw three holds cards that can never move: not winnable at
// once, where the search alone runs out of its budget.
TEST(TrappedCards, SolverAnswersTrappedDealsWithoutSearching) {
  const Pile deal = DealOfNumber(254);
  for (int draw : {1, 3}) {
    SolveOptions o;
    o.draw = draw;
    const SolveReport r = KlondikeSolver::Solve(deal, o);
    EXPECT_EQ(r.result, SolveResult::NotWinnable) << "draw " << draw;
    EXPECT_EQ(r.states, 0u);
    o.trappedCards = false;
    o.maxStates = 50000;
    EXPECT_NE(KlondikeSolver::Solve(deal, o).result, SolveResult::Winnable) << "draw " << draw;
  }
  // No winnable deal is ever taken for a trapped one.
  for (int n = 1; n <= 40; ++n) {
    const Pile d = DealOfNumber(n);
    SolveOptions o;
    o.maxStates = 20000;
    o.trappedCards = false;
    const SolveReport r = KlondikeSolver::Solve(d, o);
    if (r.result != SolveResult::Winnable) continue;
    EXPECT_TRUE(MoveChecker::Replay(d, 3, r.moves).won) << n;
    o.trappedCards = true;
    EXPECT_EQ(KlondikeSolver::Solve(d, o).result, SolveResult::Winnable) << n;
  }
}
