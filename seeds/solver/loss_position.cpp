#include "seeds/solver/loss_position.h"

#include "seeds/solver/klondike_deal.h"

namespace SolitaireSeed {

bool HasBlockedCards(const LossPosition& p) {
  const TableauView& t = p.tableau;
  // The largest blocked set: start from every column card and drop the cards
  // that have a way out while the others stay put, until none drops.
  bool inColumn[kDeckSize] = {};
  bool inSet[kDeckSize] = {};
  int column[kDeckSize];
  int left = 0;
  for (int c = 0; c < kColumns; ++c)
    for (int i = 0; i < t.len[c]; ++i) {
      const int card = t.card[c][i];
      inColumn[card] = inSet[card] = true;
      column[card] = c;
      ++left;
    }
  for (bool changed = true; changed && left > 0;) {
    changed = false;
    bool covered[kDeckSize] = {};  // lies under a card of the set
    int columnsHeld = 0;           // columns holding a card of the set: they never empty
    bool held[kColumns] = {};
    for (int c = 0; c < kColumns; ++c) {
      // A face-up card on a face-up card that can move leaves with it.
      bool carried = false;
      for (int i = t.down[c]; i < t.len[c]; ++i) {
        const int card = t.card[c][i];
        if (carried && inSet[card]) {
          inSet[card] = false;
          --left;
          changed = true;
        }
        carried = carried || !inSet[card];
      }
      bool above = false;
      for (int i = t.len[c] - 1; i >= 0; --i) {
        covered[t.card[c][i]] = above;
        above = above || inSet[t.card[c][i]];
      }
      held[c] = above;
      columnsHeld += above ? 1 : 0;
    }
    // Never home: in the set, under it, or above a card of its suit that is.
    bool neverHome[kDeckSize] = {};
    for (int s = 0; s < 4; ++s)
      for (int r = p.found[s] + 1; r <= 13; ++r) {
        const int card = s * 13 + r - 1;
        neverHome[card] = inSet[card] || covered[card] || (r > 1 && neverHome[card - 1]);
      }
    // Never a column top: under a card of the set, or (off the columns) with
    // nowhere to land: both cards it builds on never tops, or, for a king, no
    // column that can empty.
    bool neverTop[kDeckSize] = {};
    for (int r = 13; r >= 1; --r)
      for (int s = 0; s < 4; ++s) {
        const int card = s * 13 + r - 1;
        if (inColumn[card]) {
          neverTop[card] = covered[card];
        } else if (r == 13) {
          neverTop[card] = columnsHeld == kColumns;
        } else {
          bool land = false;
          for (int u = 0; u < 4; ++u)
            if (IsRed(u * 13) != IsRed(card)) land = land || !neverTop[u * 13 + r];
          neverTop[card] = !land;
        }
      }
    for (int card = 0; card < kDeckSize; ++card) {
      if (!inSet[card]) continue;
      const int r = RankOf(card);
      bool way = r == 1 || !neverHome[card - 1];
      if (!way && r == 13) {
        way = columnsHeld - (held[column[card]] ? 1 : 0) < kColumns - 1;
      } else if (!way) {
        for (int u = 0; u < 4 && !way; ++u)
          if (IsRed(u * 13) != IsRed(card)) way = !neverTop[u * 13 + r];
      }
      if (way) {
        inSet[card] = false;
        --left;
        changed = true;
      }
    }
  }
  return left > 0;
}

}  // namespace SolitaireSeed
