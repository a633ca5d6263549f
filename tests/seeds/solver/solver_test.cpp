// The solver's answers. Every winnable answer is replayed by the independent
// move checker; the techniques that prune the search are checked against a
// search without them on the same deals.
#include <gtest/gtest.h>

#include "seeds/cards/pile_codec.h"
#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"
#include "seeds/solver/move_checker.h"
#include "seeds/util/errors.h"

using namespace SolitaireSeed;

namespace {

constexpr std::uint64_t kTestBudget = 200000;

SolveOptions Options(int draw, std::uint64_t budget = kTestBudget) {
  SolveOptions o;
  o.draw = draw;
  o.maxStates = budget;
  return o;
}

// Solves and, when winnable, replays the certificate.
SolveReport SolveChecked(const Pile& deal, const SolveOptions& o, const std::string& what) {
  const SolveReport r = KlondikeSolver::Solve(deal, o);
  if (r.result == SolveResult::Winnable) {
    const CheckResult check = MoveChecker::Replay(deal, o.draw, r.moves);
    EXPECT_TRUE(check.won) << what << ": " << check.error;
  } else {
    EXPECT_TRUE(r.moves.empty()) << what;
  }
  EXPECT_LE(r.states, o.maxStates) << what;
  return r;
}

}  // namespace

// A short sample of the long share run: 150 consecutive numbers in draw three,
// 60 in draw one, within a small budget.
TEST(KlondikeSolver, SampleOfNumberedDealsIsCertified) {
  for (int draw : {3, 1}) {
    const int count = draw == 3 ? 150 : 60;
    int won = 0, lost = 0, unknown = 0;
    for (int n = 1; n <= count; ++n) {
      const SolveReport r = SolveChecked(DealOfNumber(n), Options(draw), "deal " + std::to_string(n));
      (r.result == SolveResult::Winnable ? won : r.result == SolveResult::NotWinnable ? lost : unknown)++;
    }
    std::printf("draw %d, deals 1..%d: %d winnable, %d not winnable, %d unknown\n", draw, count, won, lost, unknown);
    if (draw == 3) {
      // About 82 % are winnable; this many deals stay well inside these bounds.
      EXPECT_GE(won + unknown, count * 72 / 100);
      EXPECT_GE(won, count * 65 / 100);
      EXPECT_GE(lost, count * 6 / 100);
    } else {
      EXPECT_GE(won, count * 75 / 100);
    }
  }
}

TEST(KlondikeSolver, RegularDecksAreSolvedAndCertified) {
  // The deck in letter order, and in reverse: long same-suit runs everywhere.
  std::string letters(AsciiCard::ascii);
  const std::string reversed(letters.rbegin(), letters.rend());
  for (const auto& text : {letters, reversed}) {
    for (int draw : {1, 3}) {
      const SolveReport r = SolveChecked(AsciiPile::Decode(text), Options(draw, 1'000'000), text);
      EXPECT_NE(r.result, SolveResult::Unknown) << text << " draw " << draw;
    }
  }
}

// Pruning must never change an answer: with each technique switched off the
// search is larger but, where it finishes, says the same.
TEST(KlondikeSolver, TechniquesDoNotChangeAnswers) {
  struct Variant {
    const char* name;
    void (*off)(SolveOptions&);
  };
  const Variant variants[] = {
      {"auto moves", [](SolveOptions& o) { o.autoMoves = false; }},
      {"talon merging", [](SolveOptions& o) { o.mergeTalon = false; }},
      {"dominance", [](SolveOptions& o) { o.dominance = false; }},
      {"trapped cards", [](SolveOptions& o) { o.trappedCards = false; }},
      {"move ordering", [](SolveOptions& o) { o.moveOrdering = false; }},
      {"restarts", [](SolveOptions& o) { o.restarts = false; }},
  };
  int compared = 0, provedBoth = 0;
  for (int draw : {3, 1}) {
    for (int n = 1; n <= 30; ++n) {
      const Pile deal = DealOfNumber(n);
      const SolveReport base = KlondikeSolver::Solve(deal, Options(draw));
      if (base.result == SolveResult::Unknown) continue;
      for (const Variant& v : variants) {
        SolveOptions o = Options(draw);
        v.off(o);
        const SolveReport other = SolveChecked(deal, o, std::string(v.name) + " off, deal " + std::to_string(n));
        if (other.result == SolveResult::Unknown) continue;
        ++compared;
        if (base.result == SolveResult::NotWinnable) ++provedBoth;
        EXPECT_EQ(other.result, base.result) << v.name << " off, deal " << n << " draw " << draw;
      }
    }
  }
  EXPECT_GT(compared, 100);
  EXPECT_GT(provedBoth, 5);  // the comparison covers proofs, not only wins
}

// Deal 334 in draw one was once called not winnable: its wins need two moves
// that each uncover a face-up card before the move that uses them, and the
// search then required every such move to be followed by its use.
TEST(KlondikeSolver, TwoUncoveringMovesBeforeTheirUse) {
  EXPECT_EQ(SolveChecked(DealOfNumber(334), Options(1, SolveOptions{}.maxStates), "deal 334 draw 1").result, SolveResult::Winnable);
}

TEST(KlondikeSolver, KnownAnswers) {
  // Deal 3 has no win in draw three; the search proves it within the budget.
  // Most of its positions differ from one searched before only in a waste
  // that reaches fewer cards: without that dominance the proof takes ten
  // times the positions (the default budget: the restarts take their share of
  // it, about 95,000 positions before the full pass's 53,000).
  const SolveReport lost = KlondikeSolver::Solve(DealOfNumber(3), Options(3, SolveOptions{}.maxStates));
  EXPECT_EQ(lost.result, SolveResult::NotWinnable);
  EXPECT_GT(lost.states, 1000u);
  EXPECT_LT(lost.states, 200'000u);
  EXPECT_TRUE(lost.moves.empty());
  EXPECT_EQ(SolveChecked(DealOfNumber(4), Options(3), "deal 4").result, SolveResult::Winnable);
  EXPECT_STREQ(SolveResultName(SolveResult::NotWinnable), "not winnable");
}

// Deals 49, 749 and 1419 in draw three: one fixed move order wanders through
// millions of positions before a win (749 had none within 3 million
// positions under fifty equal restarts); restarts of Luby lengths find one in
// tens of thousands at most. The shuffle is seeded, so the same deal gets the same answer
// every time.
TEST(KlondikeSolver, RestartsFindWinsTheFixedOrderMisses) {
  for (const int deal : {49, 749, 1419}) {
    SolveOptions o = Options(3, 300'000);
    const std::string name = "deal " + std::to_string(deal);
    const SolveReport once = SolveChecked(DealOfNumber(deal), o, name);
    EXPECT_EQ(once.result, SolveResult::Winnable) << name;
    EXPECT_LT(once.states, 100'000u) << name;
    const SolveReport again = KlondikeSolver::Solve(DealOfNumber(deal), o);
    EXPECT_EQ(again.states, once.states) << name;
    EXPECT_EQ(again.moves, once.moves) << name;
    o.restarts = false;
    EXPECT_EQ(KlondikeSolver::Solve(DealOfNumber(deal), o).result, SolveResult::Unknown) << name;
  }
}

TEST(KlondikeSolver, BudgetsEndInUnknown) {
  const SolveReport few = KlondikeSolver::Solve(DealOfNumber(3), Options(3, 50));
  EXPECT_EQ(few.result, SolveResult::Unknown);
  EXPECT_EQ(few.states, 50u);
  SolveOptions timed = Options(3, 100'000'000);
  timed.maxSeconds = 1e-6;
  const SolveReport late = KlondikeSolver::Solve(DealOfNumber(3), timed);
  EXPECT_EQ(late.result, SolveResult::Unknown);
  EXPECT_LT(late.states, 5000u);
}

TEST(KlondikeSolver, RefusesWhatIsNoDeal) {
  Pile short51 = DealOfNumber(1);
  short51.Cards.pop_back();
  EXPECT_THROW(KlondikeSolver::Solve(short51), ArgumentError);
  Pile twice = DealOfNumber(1);
  twice.Cards[0] = twice.Cards[1];
  EXPECT_THROW(KlondikeSolver::Solve(twice), ArgumentError);
  Pile empty = DealOfNumber(1);
  empty.Cards[5] = Card(0, 0);
  EXPECT_THROW(KlondikeSolver::Solve(empty), ArgumentError);
  EXPECT_THROW(KlondikeSolver::Solve(DealOfNumber(1), Options(2)), ArgumentError);
}
