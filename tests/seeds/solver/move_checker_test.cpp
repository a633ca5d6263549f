// The move checker on its own: it must refuse every illegal move, whatever the
// solver says, so that a certificate it accepts is a real win.
#include <gtest/gtest.h>

#include "seeds/cards/pile_codec.h"
#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"
#include "seeds/solver/move_checker.h"

using namespace SolitaireSeed;

namespace {

// The deck in letter order: columns Ac | 2c 3c | 4c 5c 6c | 7c..Tc | Jc Qc Kc Ad 2d |
// 3d..8d | 9d..Kd Ah 2h, the last card of each face up; the stock 3h (top) .. Ks.
Pile Sorted() { return AsciiPile::Decode(AsciiCard::ascii); }

}  // namespace

TEST(MoveChecker, RefusesIllegalMoves) {
  struct Case {
    std::vector<std::string> moves;
    const char* why;
  };
  const std::vector<std::string> eightDraws(8, "D");
  std::vector<std::string> drawPastStock = eightDraws;
  drawPastStock.push_back("D");
  const Case cases[] = {
      {{"R"}, "redeal while the stock still has cards"},
      {{"Ac>F", "2c>F"}, "face down"},
      {{"3c>F"}, "foundation is not one below"},
      {{"Ac>F", "Ac>F"}, "on its foundation already"},
      {{"Ac>2"}, "does not fit"},
      {{"3c>2"}, "a column onto itself"},
      {{"D", "4h>F"}, "cannot be picked up"},  // 5h covers it on the waste
      {{"Xx>F"}, "not a card name"},
      {{"Ac>9"}, "not a destination"},
      {{"go"}, "not a move"},
      {drawPastStock, "draw from an empty stock"},
      {{"Ah>F"}, "face down"},
  };
  for (const Case& c : cases) {
    const CheckResult r = MoveChecker::Replay(Sorted(), 3, c.moves);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.applied, c.moves.size() - 1) << c.moves.back();
    EXPECT_NE(r.error.find(c.why), std::string::npos) << c.moves.back() << ": " << r.error;
  }
}

TEST(MoveChecker, DrawsThreeOrOneAndRedealsInOrder) {
  // Draw three shows 5h; a redeal after the whole stock puts 3h back on top.
  std::vector<std::string> moves = {"D"};
  EXPECT_TRUE(MoveChecker::Replay(Sorted(), 3, {"D", "5h>F"}).error.find("foundation is not one below") !=
              std::string::npos);
  for (int i = 0; i < 7; ++i) moves.push_back("D");
  moves.push_back("R");
  moves.push_back("D");
  moves.push_back("Ac>F");
  // After the redeal the waste top is 5h again (3h 4h 5h drawn).
  moves.push_back("5h>F");
  const CheckResult r3 = MoveChecker::Replay(Sorted(), 3, moves);
  EXPECT_EQ(r3.applied, moves.size() - 1);
  EXPECT_NE(r3.error.find("foundation is not one below"), std::string::npos) << r3.error;
  // Draw one shows 3h, which may go onto... nothing: 4c is face down. Onto no column, but
  // the first draw gives 3h, then 4h, and 2h is face up at the top of column 7.
  const CheckResult r1 = MoveChecker::Replay(Sorted(), 1, {"Ac>F", "D", "3h>7"});
  EXPECT_NE(r1.error.find("does not fit"), std::string::npos) << r1.error;
}

TEST(MoveChecker, AcceptsOnlyTheWholeWin) {
  const Pile deal = DealOfNumber(4);
  const SolveReport solved = KlondikeSolver::Solve(deal);
  ASSERT_EQ(solved.result, SolveResult::Winnable);
  EXPECT_TRUE(MoveChecker::Replay(deal, 3, solved.moves).won);

  auto shorter = solved.moves;
  shorter.pop_back();
  const CheckResult early = MoveChecker::Replay(deal, 3, shorter);
  EXPECT_FALSE(early.won);
  EXPECT_NE(early.error.find("end before"), std::string::npos);

  // The same moves mean something else with another draw count, or on another deal.
  EXPECT_FALSE(MoveChecker::Replay(deal, 1, solved.moves).won);
  EXPECT_FALSE(MoveChecker::Replay(DealOfNumber(5), 3, solved.moves).won);
  // Dropping a draw from the middle breaks the line.
  auto missing = solved.moves;
  missing.erase(std::find(missing.begin(), missing.end(), "D"));
  EXPECT_FALSE(MoveChecker::Replay(deal, 3, missing).won);
}

TEST(MoveChecker, RefusesDealsThatAreNoDeck) {
  Pile pile = Sorted();
  pile.Cards[1] = pile.Cards[0];
  const CheckResult r = MoveChecker::Replay(pile, 3, {});
  EXPECT_FALSE(r.won);
  EXPECT_NE(r.error.find("occurs twice"), std::string::npos) << r.error;
  EXPECT_NE(MoveChecker::Replay(Sorted(), 2, {}).error.find("draw"), std::string::npos);
}
