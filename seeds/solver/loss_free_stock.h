// A relaxed Klondike that is far smaller than the real one and whose loss
// proves the real deal lost: the stock, the waste and the foundations are one
// pool. Every card off the columns is in it; any of them may go onto a column
// at any time (onto a card of the other colour one higher, or a king into an
// empty column), and a column's top card may go into it once no lower card of
// its suit is left in the columns. It is won when no card is face down. A
// position is the seven columns alone, so the orders in which stock cards go
// home, the split between stock and foundations and where the waste stands,
// which multiply the real game's positions, are gone. The argument is in
// docs/solver.md ("Proofs of loss").
#pragma once
#include <cstdint>

#include "seeds/solver/loss_position.h"

namespace SolitaireSeed {

enum class RelaxedAnswer { Won, Lost, Unknown };

struct RelaxedReport {
  RelaxedAnswer answer = RelaxedAnswer::Unknown;
  std::uint64_t states = 0;  // distinct positions searched
};

// Searches the relaxed game from the position's columns (its stock and
// foundations only make up the pool) for at most `maxStates` positions and
// `maxSeconds` (0: no limit). Lost means every relaxed position reachable was
// searched without a win, so the position has no win. `reductions` off
// searches every relaxed move, without the safe moves to the pool and the
// rule that a pool card goes onto a column only to be built on next (for the
// cross-check that those keep every answer).
RelaxedReport SolveFreeStock(const LossPosition& position, std::uint64_t maxStates, double maxSeconds = 0,
                             bool reductions = true);

}  // namespace SolitaireSeed
