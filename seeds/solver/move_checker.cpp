/*
 * Replay checks the deck and the draw count, builds a Table from the deal and feeds it the moves
 * one at a time until Apply returns a reason or the list ends. An empty string from Apply means
 * the move was made. Apply finishes its checks before it changes anything, so a refused move
 * leaves the table as it was. A win is decided only at the end, from the four foundation counts.
 */
#include "seeds/solver/move_checker.h"

#include <vector>

#include "seeds/solver/klondike_deal.h"

namespace SolitaireSeed {
namespace {

struct Slot {
  int card;
  bool up;
};

struct Table {
  std::vector<Slot> column[kColumns];
  std::vector<int> stock;  // top card last
  std::vector<int> waste;  // top card last
  // Cards home per suit, which also tells the top one: 5 means ace to five are home and only the
  // five can be taken back.
  int foundation[4] = {0, 0, 0, 0};
  int draw = 3;

  explicit Table(const Pile& deal, int drawCount) : draw(drawCount) {
    std::size_t next = 0;
    for (int c = 0; c < kColumns; ++c) {
      for (int k = 0; k <= c; ++k) column[c].push_back({CardNumber(deal.Cards[next++]), k == c});
    }
    // Pushed from the last card back, so the first card after the columns ends on top of the stock
    // and is drawn first.
    for (std::size_t i = deal.Cards.size(); i > next; --i) stock.push_back(CardNumber(deal.Cards[i - 1]));
  }

  static bool Fits(int card, const std::vector<Slot>& col) {
    // Only a king fits an empty column; elsewhere a red 6, say, needs a face-up black 7 on top.
    if (col.empty()) return RankOf(card) == 13;
    const Slot& top = col.back();
    return top.up && IsRed(top.card) != IsRed(card) && RankOf(top.card) == RankOf(card) + 1;
  }

  static void TurnTop(std::vector<Slot>& col) {
    if (!col.empty()) col.back().up = true;
  }

  std::string Apply(const std::string& move) {
    if (move == "D") {
      if (stock.empty()) return "draw from an empty stock";
      // A short stock is no error: with draw 3 and two cards left, two are turned.
      for (int i = 0; i < draw && !stock.empty(); ++i) {
        waste.push_back(stock.back());
        stock.pop_back();
      }
      return {};
    }
    if (move == "R") {
      if (!stock.empty()) return "redeal while the stock still has cards";
      if (waste.empty()) return "redeal with an empty waste";
      // Waste a, b, c with c on top becomes stock c, b, a with a on top, so the next pass draws in
      // the same order.
      while (!waste.empty()) {
        stock.push_back(waste.back());
        waste.pop_back();
      }
      return {};
    }
    if (move.size() != 4 || move[2] != '>') return "not a move";
    const int card = ParseCardName(move.substr(0, 2));
    if (card < 0) return "not a card name";
    const char dest = move[3];
    int toColumn = -1;
    if (dest >= '1' && dest <= '7') {
      toColumn = dest - '1';
    } else if (dest != 'F') {
      return "not a destination";
    }

    // Where is the card, and may it be picked up?
    enum { kNowhere, kWaste, kColumn, kFoundation } from = kNowhere;
    int fromColumn = -1;
    std::size_t depth = 0;
    // Only the top of the waste counts; a card deeper in it is found nowhere below and the move is
    // refused.
    if (!waste.empty() && waste.back() == card) from = kWaste;
    for (int c = 0; c < kColumns && from == kNowhere; ++c) {
      for (std::size_t k = 0; k < column[c].size(); ++k) {
        if (column[c][k].card == card) {
          if (!column[c][k].up) return "the card is face down";
          from = kColumn;
          fromColumn = c;
          depth = k;
        }
      }
    }
    const int suit = SuitOf(card), rank = RankOf(card);
    if (from == kNowhere && foundation[suit] == rank) from = kFoundation;
    if (from == kNowhere) return "the card cannot be picked up";

    if (toColumn < 0) {
      if (from == kFoundation) return "the card is on its foundation already";
      if (from == kColumn && depth + 1 != column[fromColumn].size()) return "the card is not on top of its column";
      if (foundation[suit] != rank - 1) return "the foundation is not one below the card";
      foundation[suit] = rank;
      if (from == kWaste) {
        waste.pop_back();
      } else {
        column[fromColumn].pop_back();
        TurnTop(column[fromColumn]);
      }
      return {};
    }
    // The column move below inserts a range of one vector into another, which is not allowed
    // within the same vector.
    if (from == kColumn && fromColumn == toColumn) return "a column onto itself";
    if (!Fits(card, column[toColumn])) return "the card does not fit that column";
    if (from == kWaste) {
      waste.pop_back();
      column[toColumn].push_back({card, true});
    } else if (from == kFoundation) {
      foundation[suit] = rank - 1;
      column[toColumn].push_back({card, true});
    } else {
      auto& src = column[fromColumn];
      for (std::size_t k = depth; k < src.size(); ++k) {
        // Only a run in alternating colours, each one lower, moves as a whole.
        if (k > depth && !(src[k].up && IsRed(src[k].card) != IsRed(src[k - 1].card) &&
                           RankOf(src[k - 1].card) == RankOf(src[k].card) + 1)) {
          return "the cards above it are not a run";
        }
      }
      // Copy before cutting, and turn last: the card to turn up is on top only once the run is
      // gone.
      column[toColumn].insert(column[toColumn].end(), src.begin() + static_cast<long>(depth), src.end());
      src.resize(depth);
      TurnTop(src);
    }
    return {};
  }
};

}  // namespace

CheckResult MoveChecker::Replay(const Pile& deal, int draw, const std::vector<std::string>& moves) {
  CheckResult result;
  if (auto problem = DeckProblem(deal); !problem.empty()) {
    result.error = problem;
    return result;
  }
  if (draw != 1 && draw != 3) {
    result.error = "draw must be 1 or 3";
    return result;
  }
  Table table(deal, draw);
  for (const auto& move : moves) {
    if (auto why = table.Apply(move); !why.empty()) {
      // Counts from 1: after three applied moves, the one that fails is reported as move 4.
      result.error = "move " + std::to_string(result.applied + 1) + " '" + move + "': " + why;
      return result;
    }
    ++result.applied;
  }
  for (int s = 0; s < 4; ++s) {
    if (table.foundation[s] != 13) {
      result.error = "the moves end before every card is on the foundations";
      return result;
    }
  }
  result.won = true;
  return result;
}

}  // namespace SolitaireSeed
