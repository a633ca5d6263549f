// A Klondike solver for deals with every card known: draw one or three,
// unlimited passes through the stock, cards may come back from the
// foundations. It answers winnable (with the moves, in the move checker's
// notation), not winnable (every reachable position searched) or unknown (the
// budget of positions or time ran out first). Rules and techniques:
// docs/solver.md.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "seeds/cards/card.h"

namespace SolitaireSeed {

enum class SolveResult : std::int32_t { Winnable = 0, NotWinnable = 1, Unknown = 2 };

// "winnable", "not winnable", "unknown".
const char* SolveResultName(SolveResult result);

struct SolveOptions {
  int draw = 3;                        // 1 or 3
  std::uint64_t maxStates = 6'000'000;  // distinct positions searched before giving up
  double maxSeconds = 0;               // wall-clock limit; 0 for none

  // The techniques, each of which can be switched off to measure what it pays.
  bool autoMoves = true;     // cards that can never be needed go to the foundations at once
  bool mergeTalon = true;    // stock/waste positions with the same reachable cards are one
  bool transpositions = true;  // positions met before (columns in any order) are not searched again
  bool moveOrdering = true;  // moves that turn face-down cards are tried first
  bool dominance = true;     // moves that can never help (a whole column into an empty one, ...) are left out
  bool trappedCards = true;  // a deal with cards that can never move is lost without a search
  bool restarts = true;      // short searches with the move order shuffled find most wins before the full one
  bool lossProofs = true;    // proofs of loss that list no positions (loss_proofs.h)
};

struct SolveReport {
  SolveResult result = SolveResult::Unknown;
  std::vector<std::string> moves;  // the win, when winnable
  std::uint64_t states = 0;        // distinct positions searched
  std::uint64_t relaxedStates = 0; // positions of the relaxed game searched by the proofs of loss (loss_proofs.h)
  double seconds = 0;
};

class KlondikeSolver {
 public:
  // The deal must be a full deck (DeckProblem is empty) and draw 1 or 3;
  // otherwise throws ArgumentError.
  static SolveReport Solve(const Pile& deal, const SolveOptions& options = {});
};

}  // namespace SolitaireSeed
