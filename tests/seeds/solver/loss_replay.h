// Positions along a move sequence, for the proofs of loss: every position on
// the way to a win has a win, so no proof may call it lost. A plain replay of
// the move texts (certificates are checked elsewhere; this trusts them).
#pragma once
#include <string>
#include <vector>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/loss_position.h"

namespace SolitaireSeed::LossTest {

struct Position {
  std::vector<std::uint8_t> column[kColumns];  // bottom to top
  int down[kColumns] = {};
  std::vector<std::uint8_t> talon;  // stock and waste as one sequence, the stock's top first
  int waste = 0;                    // cards of `talon` on the waste
  int found[4] = {};

  explicit Position(const Pile& deal) {
    int next = 0;
    for (int c = 0; c < kColumns; ++c) {
      for (int k = 0; k <= c; ++k) column[c].push_back(static_cast<std::uint8_t>(CardNumber(deal.Cards[next++])));
      down[c] = c;
    }
    while (next < kDeckSize) talon.push_back(static_cast<std::uint8_t>(CardNumber(deal.Cards[next++])));
  }

  // The view the proofs take; valid while this position lives unchanged.
  LossPosition View() const {
    LossPosition p;
    for (int c = 0; c < kColumns; ++c) {
      p.tableau.card[c] = column[c].data();
      p.tableau.len[c] = static_cast<int>(column[c].size());
      p.tableau.down[c] = down[c];
    }
    p.talon = talon.data();
    p.talonLen = static_cast<int>(talon.size());
    for (int s = 0; s < 4; ++s) p.found[s] = found[s];
    return p;
  }

  // Applies one move text of a certificate; false for one it cannot place.
  bool Apply(const std::string& move, int draw) {
    if (move == "D") {
      waste = std::min(waste + draw, static_cast<int>(talon.size()));
      return true;
    }
    if (move == "R") {
      waste = 0;
      return true;
    }
    if (move.size() != 4 || move[2] != '>') return false;
    const int card = ParseCardName(move.substr(0, 2));
    if (card < 0) return false;
    std::vector<std::uint8_t> moving;
    if (waste > 0 && talon[waste - 1] == card) {
      talon.erase(talon.begin() + waste - 1);
      --waste;
      moving.push_back(static_cast<std::uint8_t>(card));
    } else if (found[SuitOf(card)] == RankOf(card)) {
      --found[SuitOf(card)];
      moving.push_back(static_cast<std::uint8_t>(card));
    } else {
      for (int c = 0; c < kColumns && moving.empty(); ++c)
        for (int i = down[c]; i < static_cast<int>(column[c].size()); ++i)
          if (column[c][i] == card) {
            moving.assign(column[c].begin() + i, column[c].end());
            column[c].resize(i);
            if (down[c] > 0 && down[c] == static_cast<int>(column[c].size())) --down[c];
            break;
          }
    }
    if (moving.empty()) return false;
    if (move[3] == 'F') {
      if (moving.size() != 1) return false;
      ++found[SuitOf(card)];
    } else {
      const int to = move[3] - '1';
      if (to < 0 || to >= kColumns) return false;
      column[to].insert(column[to].end(), moving.begin(), moving.end());
    }
    return true;
  }
};

}  // namespace SolitaireSeed::LossTest
