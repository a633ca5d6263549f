// A cheap proof that a position has no win: a set of cards none of which can
// ever leave its place. A card can leave only for its foundation (every lower
// card of its suit home first) or onto one of the two cards one rank higher of
// the other colour (which must be a column top); a king may also go into an
// empty column, so kings are never counted. When every card of the set has a
// lower card of its suit lying under a card of the set, and both its
// higher-ranked targets lying under cards of the set, none of them can be the
// first to move: each would need a card that stays covered. A face-up card
// also moves when a card under it does, so it counts only when every face-up
// card under it is in the set as well.
#pragma once
#include <cstdint>

namespace SolitaireSeed {

struct TableauView {
  const std::uint8_t* card[7];  // bottom to top
  int len[7];
  int down[7];  // face-down cards at the bottom
};

// True when some card of the tableau can never move (the deal is lost).
bool HasTrappedCards(const TableauView& tableau);

}  // namespace SolitaireSeed
