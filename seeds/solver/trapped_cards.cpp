#include "seeds/solver/trapped_cards.h"

#include "seeds/solver/klondike_deal.h"

namespace SolitaireSeed {

bool HasTrappedCards(const TableauView& tableau) {
  // The largest such set: start from every non-king tableau card and drop the
  // cards that have a way out while the others stay put, until none drops.
  bool inSet[kDeckSize] = {};
  bool covered[kDeckSize] = {};  // lies under a card of the set
  int left = 0;
  for (int c = 0; c < kColumns; ++c)
    for (int i = 0; i < tableau.len[c]; ++i)
      if (RankOf(tableau.card[c][i]) != 13) {
        inSet[tableau.card[c][i]] = true;
        ++left;
      }
  for (bool changed = true; changed && left > 0;) {
    changed = false;
    for (int c = 0; c < kColumns; ++c) {
      bool above = false;
      for (int i = tableau.len[c] - 1; i >= 0; --i) {
        covered[tableau.card[c][i]] = above;
        above = above || inSet[tableau.card[c][i]];
      }
      // A face-up card on a face-up card that can move leaves with it.
      bool carried = false;
      for (int i = tableau.down[c]; i < tableau.len[c]; ++i) {
        const int card = tableau.card[c][i];
        if (carried && inSet[card]) {
          inSet[card] = false;
          --left;
          changed = true;
        }
        carried = carried || !inSet[card];
      }
    }
    for (int card = 0; card < kDeckSize; ++card) {
      if (!inSet[card]) continue;
      const int suit = SuitOf(card), rank = RankOf(card);
      bool homeBlocked = false;
      for (int r = 1; r < rank && !homeBlocked; ++r) homeBlocked = covered[suit * 13 + r - 1];
      bool targetOpen = false;
      for (int s = 0; s < 4 && !targetOpen; ++s) {
        const int target = s * 13 + rank;  // rank + 1 of suit s
        if (IsRed(target) != IsRed(card)) targetOpen = !covered[target];
      }
      if (!homeBlocked || targetOpen) {
        inSet[card] = false;
        --left;
        changed = true;
      }
    }
  }
  return left > 0;
}

}  // namespace SolitaireSeed
