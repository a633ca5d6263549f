// Replays a move sequence on a deal with the plain rules of the game and says
// whether it wins. Deliberately shares nothing with the search: it keeps the
// stock, the waste and every column as the player sees them.
//
// Moves (one per string):
//   "D"      draw: up to 1 or 3 cards from the stock onto the waste
//   "R"      redeal: turn the waste over into an empty stock
//   "Th>F"   the ten of hearts to its foundation (from the waste, a column top
//            or, for nothing, its foundation)
//   "Th>3"   the ten of hearts onto column 3 (1..7), with every card above it
//            when it lies in a column; from the waste or a foundation alone
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "seeds/cards/card.h"

namespace SolitaireSeed {

struct CheckResult {
  bool won = false;          // every move was legal and all 52 cards ended on the foundations
  std::size_t applied = 0;   // moves applied before the first illegal one (or all)
  std::string error;         // why the replay stopped or did not win; empty when won
};

class MoveChecker {
 public:
  static CheckResult Replay(const Pile& deal, int draw, const std::vector<std::string>& moves);
};

}  // namespace SolitaireSeed
