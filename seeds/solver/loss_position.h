// Proofs that a Klondike position has no win which do not list its positions.
// Each is a relaxation: it looks only at what every win would need, so a
// "lost" answer is a proof, while "not proved" says nothing. The arguments are
// in docs/solver.md ("Proofs of loss").
#pragma once
#include <cstdint>

#include "seeds/solver/trapped_cards.h"

namespace SolitaireSeed {

// A position as the proofs see it: the columns, the cards neither in a column
// nor home (stock and waste, in any order: the proofs never use their order),
// and the foundations. Cards are numbered as in klondike_deal.h.
struct LossPosition {
  TableauView tableau;
  const std::uint8_t* talon = nullptr;
  int talonLen = 0;
  int found[4] = {0, 0, 0, 0};  // cards home per suit
};

// Blocked cards: a set of column cards none of which can ever move. It extends
// the trapped-card proof (HasTrappedCards) three ways: kings count (one can move
// only into an empty column, and a column holding a blocked card never empties);
// a stock or foundation card is a place to build on only if it can itself reach
// a column; and a card whose lower card of its suit is blocked, or can never go
// home, can never go home either. True when such a set exists (the position is
// lost).
bool HasBlockedCards(const LossPosition& position);

}  // namespace SolitaireSeed
