// Proofs of loss that list no positions: blocked cards on small layouts the
// trapped-card proof misses, and on every position of real wins (where no proof
// may answer "lost"); the free-stock relaxation against its own unreduced
// search; and the solver's answers with the proofs on.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <random>
#include <vector>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"
#include "seeds/solver/loss_free_stock.h"
#include "seeds/solver/loss_position.h"
#include "seeds/solver/loss_replay.h"
#include "seeds/solver/move_checker.h"
#include "seeds/solver/trapped_cards.h"

using namespace SolitaireSeed;
using SolitaireSeed::LossTest::Position;

namespace {

struct Layout {
  const char* what;
  std::vector<std::vector<const char*>> columns;  // bottom to top, the top card face up
  bool blocked;
  bool trapped;  // what the simpler proof says
};

// Columns as given; every other card is off the columns (stock or waste).
struct Built {
  std::vector<std::uint8_t> cards[kColumns];
  std::vector<std::uint8_t> talon;
  LossPosition view;
};

// Points the view at the cards; only each column's top card is face up.
void Bind(Built& b) {
  for (int c = 0; c < kColumns; ++c) {
    b.view.tableau.card[c] = b.cards[c].data();
    b.view.tableau.len[c] = static_cast<int>(b.cards[c].size());
    b.view.tableau.down[c] = b.cards[c].empty() ? 0 : static_cast<int>(b.cards[c].size()) - 1;
  }
  b.view.talon = b.talon.data();
  b.view.talonLen = static_cast<int>(b.talon.size());
}

void Build(const Layout& layout, Built& b) {
  bool used[kDeckSize] = {};
  for (std::size_t c = 0; c < layout.columns.size(); ++c)
    for (const char* name : layout.columns[c]) {
      const int card = ParseCardName(name);
      ASSERT_GE(card, 0) << name;
      b.cards[c].push_back(static_cast<std::uint8_t>(card));
      used[card] = true;
    }
  for (int card = 0; card < kDeckSize; ++card)
    if (!used[card]) b.talon.push_back(static_cast<std::uint8_t>(card));
  Bind(b);
}

// Solved without the proofs, so that a wrong proof cannot hide a win.
SolveReport SolveWithoutProofs(const Pile& deal, int draw, std::uint64_t maxStates) {
  SolveOptions o;
  o.draw = draw;
  o.maxStates = maxStates;
  o.lossProofs = false;
  o.trappedCards = false;
  return KlondikeSolver::Solve(deal, o);
}

}  // namespace

TEST(BlockedCards, LayoutsTheTrappedCardProofMisses) {
  const Layout layouts[] = {
      {"a five over its three and both black sixes", {{"6s", "3h", "6c", "5h"}}, true, true},
      {"one black six elsewhere", {{"6s", "3h", "5h"}, {"6c"}}, false, false},
      // The black sixes are in the stock, but they can reach a column only on a
      // red seven, and both lie under the five.
      {"sixes in the stock with nothing to land on", {{"7h", "3h", "7d", "5h"}}, true, false},
      {"a red seven free for the sixes", {{"7h", "3h", "5h"}, {"7d"}}, false, false},
      // Each king lies on a low card of its suit and needs an empty column; each
      // five needs a six, which can come only from the stock onto a seven, and
      // the sevens lie under the fives: no column ever empties.
      {"kings with no column to go to",
       {{"3h", "Kh"}, {"2s", "Ks"}, {"2c", "Kc"}, {"2d", "Kd"}, {"7c", "7s", "5c"}, {"5s"}, {"7h", "7d", "5d"}},
       true, false},
      {"an empty column frees them all",
       {{"3h", "Kh"}, {"2s", "Ks"}, {"2c", "Kc"}, {"2d", "Kd"}, {"7c", "7s", "5c"}, {"5s"}},
       false, false},
      {"a red six in a column frees the black fives",
       {{"3h", "Kh"}, {"2s", "Ks"}, {"2c", "Kc"}, {"2d", "Kd"}, {"7c", "7s", "5c"}, {"5s"}, {"7h", "6h"}},
       false, false},
      // Without the sevens under the fives, a queen from the stock lands on a
      // king at a column top, and so on down to a six.
      {"a king at a column top takes a queen from the stock",
       {{"3h", "Kh"}, {"2s", "Ks"}, {"2c", "Kc"}, {"2d", "Kd"}, {"5c"}, {"5s"}, {"5d"}},
       false, false},
  };
  for (const Layout& layout : layouts) {
    Built b;
    Build(layout, b);
    EXPECT_EQ(HasBlockedCards(b.view), layout.blocked) << layout.what;
    EXPECT_EQ(HasTrappedCards(b.view.tableau), layout.trapped) << layout.what;
    // Lost layouts are lost in the relaxation too (it is exact on these).
    if (layout.blocked)
      EXPECT_EQ(SolveFreeStock(b.view, 200000).answer, RelaxedAnswer::Lost) << layout.what;
  }
}

// Every position on the way to a win has a win: no proof may call one lost.
// Deals 1..60 won without the proofs, each position of the certificate; and a
// deal with trapped cards is always one with blocked cards.
TEST(LossProofs, NeverCallAPositionOfAWinLost) {
  int positions = 0;
  for (int draw : {1, 3}) {
    for (int n = 1; n <= 60; ++n) {
      const Pile deal = DealOfNumber(n);
      const SolveReport r = SolveWithoutProofs(deal, draw, 100000);
      if (r.result != SolveResult::Winnable) continue;
      ASSERT_TRUE(MoveChecker::Replay(deal, draw, r.moves).won) << n;
      Position p(deal);
      for (std::size_t i = 0; i <= r.moves.size(); ++i) {
        if (i == 0 || r.moves[i - 1].back() != 'D') {  // draws change nothing the proofs see
          const LossPosition view = p.View();
          ASSERT_FALSE(HasBlockedCards(view)) << "deal " << n << " draw " << draw << " after " << i << " moves";
          ASSERT_NE(SolveFreeStock(view, 2000).answer, RelaxedAnswer::Lost)
              << "deal " << n << " draw " << draw << " after " << i << " moves";
          ++positions;
        }
        if (i < r.moves.size()) ASSERT_TRUE(p.Apply(r.moves[i], draw)) << r.moves[i];
      }
    }
  }
  EXPECT_GT(positions, 5000);
  for (int n = 1; n <= 3000; ++n) {
    const Position p(DealOfNumber(n));
    const LossPosition view = p.View();
    if (HasTrappedCards(view.tableau)) EXPECT_TRUE(HasBlockedCards(view)) << n;
  }
}

// The safe moves to the pool and the rule that a pool card goes onto a column
// only to be built on at once must keep every answer. Reduced deals: a few
// cards dealt into the columns (the last of each face up), the rest in the
// pool, searched with and without them; and deal 901, lost either way.
TEST(FreeStock, ReductionsKeepEveryAnswer) {
  std::mt19937 rng(17);
  int lost = 0, won = 0;
  for (int trial = 0; trial < 250; ++trial) {
    std::vector<std::uint8_t> deck(kDeckSize);
    for (int i = 0; i < kDeckSize; ++i) deck[i] = static_cast<std::uint8_t>(i);
    std::shuffle(deck.begin(), deck.end(), rng);
    const int dealt = 24 + trial % 12;
    Built b;
    for (int i = 0; i < dealt; ++i) b.cards[rng() % kColumns].push_back(deck[i]);
    b.talon.assign(deck.begin() + dealt, deck.end());
    Bind(b);
    const RelaxedReport plain = SolveFreeStock(b.view, 40000, 0, false);
    const RelaxedReport reduced = SolveFreeStock(b.view, 40000, 0, true);
    // Either may run out first (the order of the moves differs); finished answers must agree.
    if (plain.answer == RelaxedAnswer::Unknown || reduced.answer == RelaxedAnswer::Unknown) continue;
    EXPECT_EQ(reduced.answer, plain.answer) << "trial " << trial;
    // A layout with blocked cards is lost in the relaxation as well.
    if (HasBlockedCards(b.view)) EXPECT_EQ(plain.answer, RelaxedAnswer::Lost) << "trial " << trial;
    (plain.answer == RelaxedAnswer::Lost ? lost : won)++;
  }
  std::printf("%d lost and %d won layouts agree\n", lost, won);
  EXPECT_GT(lost, 10);
  EXPECT_GT(won, 20);
  const Position deal901(DealOfNumber(901));
  EXPECT_EQ(SolveFreeStock(deal901.View(), 3000000, 0, false).answer, RelaxedAnswer::Lost);
  EXPECT_EQ(SolveFreeStock(deal901.View(), 3000000, 0, true).answer, RelaxedAnswer::Lost);
}

// The solver with the proofs: deal 312 (blocked: no search), deal 901 (the
// search runs out, the relaxation proves it), the same deals unknown without
// them, and the switch off leaves the answer to the search alone.
TEST(LossProofs, SettleDealsTheSearchCannot) {
  SolveOptions o;
  o.maxStates = 200000;
  const SolveReport blocked = KlondikeSolver::Solve(DealOfNumber(312), o);
  EXPECT_EQ(blocked.result, SolveResult::NotWinnable);
  EXPECT_EQ(blocked.states, 0u);
  const SolveReport relaxed = KlondikeSolver::Solve(DealOfNumber(901), o);
  EXPECT_EQ(relaxed.result, SolveResult::NotWinnable);
  EXPECT_EQ(relaxed.states, o.maxStates);  // the search ran out
  EXPECT_GT(relaxed.relaxedStates, 0u);
  EXPECT_LE(relaxed.relaxedStates, o.maxStates);
  o.lossProofs = false;
  EXPECT_EQ(KlondikeSolver::Solve(DealOfNumber(312), o).result, SolveResult::Unknown);
  EXPECT_EQ(KlondikeSolver::Solve(DealOfNumber(901), o).result, SolveResult::Unknown);
}
