/*
 * Searches depth first, without recursion, for a way to leave no card face down. The whole search
 * shares one mutable set of columns: Apply changes it and logs each move in done_, and Undo rolls
 * that log back to a mark. Enter hashes the position, turns away a key already met, and otherwise
 * has Generate append the moves to moves_ under a new frame. Run plays the top frame's next move,
 * lets AutoMoves follow it, tests for a win and enters the result. Lost is reported only when the
 * frames run out; a spent budget or a malformed position leaves Unknown.
 */
#include "seeds/solver/loss_free_stock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "seeds/solver/klondike_deal.h"

namespace SolitaireSeed {
namespace {

constexpr int kMaxColumn = 20;  // six face-down cards under a king-to-ace run, and one spare

// The finishing step of SplitMix64. Each stage can be inverted, so two different inputs never give
// the same output.
constexpr std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Cards are numbered suit * 13 + rank - 1, from 0 to 51, so a set of them fits in one word. For
// card 17 (suit 1, rank 5) LowerOfSuit gives bits 13 to 16; for an ace it gives none.
constexpr std::uint64_t Bit(int card) { return std::uint64_t(1) << card; }

// The cards of the suit below this one.
constexpr std::uint64_t LowerOfSuit(int card) { return (Bit(card) - 1) & ~(Bit(SuitOf(card) * 13) - 1); }

enum class Kind : std::uint8_t { ToPool, Run, Place };

struct Move {
  Kind kind;
  std::uint8_t from;   // column (ToPool, Run) or card (Place)
  std::uint8_t to;     // column
  std::uint8_t count;  // cards moved (Run)
  std::int16_t score = 0;  // tried in falling order: a relaxed win found early ends the search early
};

// Undo needs turned because a column's counts alone don't tell whether its top card was face up
// before the move.
struct Done {
  Move move;
  bool turned;
  std::int8_t must;  // the obligation before the move
};

// The position's moves are moves_[begin, end), and next is the one to try. Child frames append
// their own slices after end, so frames must be popped in stack order.
struct Frame {
  std::size_t begin, next, end;
  std::size_t done;  // moves applied before this position was entered
};

// Open-addressing set of 64-bit keys.
class Seen {
 public:
  Seen() : slots_(1u << 12, 0) {}
  bool Insert(std::uint64_t key) {
    // Zero marks an empty slot, so a zero key is stored as 1.
    if (key == 0) key = 1;
    // At most half the slots are ever filled, so the probe below meets an empty slot and ends. The
    // first 4096 slots double when 2048 keys are held.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key & mask;; i = (i + 1) & mask) {
      if (slots_[i] == key) return false;
      if (slots_[i] == 0) {
        slots_[i] = key;
        ++count_;
        return true;
      }
    }
  }

 private:
  void Grow() {
    // The mask changes with the size, so every key has to be placed again; count_ restarts at 0
    // because Insert counts them anew.
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    count_ = 0;
    for (auto k : old)
      if (k) Insert(k);
  }
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

class FreeStock {
 public:
  FreeStock(const LossPosition& p, bool reductions) : reductions_(reductions) {
    for (int c = 0; c < kColumns; ++c) {
      // Later code relies on what is checked here: a column fits its array, and one that isn't
      // empty has a face-up card on top. Turn keeps the second rule after each move, so len_ ==
      // down_ can only mean an empty column.
      if (p.tableau.len[c] < 0 || p.tableau.len[c] > kMaxColumn || p.tableau.down[c] < 0 ||
          p.tableau.down[c] > p.tableau.len[c] || (p.tableau.len[c] > 0 && p.tableau.down[c] == p.tableau.len[c])) {
        valid_ = false;
        return;
      }
      len_[c] = static_cast<std::uint8_t>(p.tableau.len[c]);
      down_[c] = static_cast<std::uint8_t>(p.tableau.down[c]);
      for (int i = 0; i < len_[c]; ++i) {
        card_[c][i] = p.tableau.card[c][i];
        inColumns_ |= Bit(card_[c][i]);
      }
    }
  }

  RelaxedReport Run(std::uint64_t maxStates, double maxSeconds) {
    RelaxedReport report;
    if (!valid_) return report;  // not a position of the game
    maxSeconds_ = maxSeconds;
    start_ = std::chrono::steady_clock::now();
    AutoMoves();
    if (Won()) {
      report.answer = RelaxedAnswer::Won;
      return report;
    }
    if (Enter(0, maxStates, report) == Entered::OutOfBudget) return report;
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      if (f.next == f.end) {
        // Takes back the move that led here together with the automatic moves after it, so the
        // columns again match the parent frame.
        Undo(f.done);
        moves_.resize(f.begin);
        frames_.pop_back();
        continue;
      }
      // Copied, since Enter may grow moves_ and move its storage. It may also move frames_, so f
      // isn't used past this point.
      const Move m = moves_[f.next++];
      // The mark is taken before Apply, so that one Undo reverts both the move and whatever
      // AutoMoves adds.
      const std::size_t before = done_.size();
      Apply(m);
      AutoMoves();
      if (Won()) {
        report.answer = RelaxedAnswer::Won;
        return report;
      }
      switch (Enter(before, maxStates, report)) {
        case Entered::OutOfBudget: return report;
        case Entered::Seen: Undo(before); break;
        case Entered::Expanded: break;
      }
    }
    report.answer = RelaxedAnswer::Lost;
    return report;
  }

 private:
  enum class Entered { Expanded, Seen, OutOfBudget };
  Entered Enter(std::size_t done, std::uint64_t maxStates, RelaxedReport& report) {
    if (!seen_.Insert(Key())) return Entered::Seen;
    if (report.states >= maxStates) return Entered::OutOfBudget;
    // The clock is read once per 1024 new positions, first when 1023 have been counted, so a
    // shorter search never notices the time limit.
    if (maxSeconds_ > 0 && (report.states & 1023) == 1023 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() > maxSeconds_)
      return Entered::OutOfBudget;
    ++report.states;
    const std::size_t begin = moves_.size();
    Generate();
    frames_.push_back({begin, begin, moves_.size(), done});
    return Entered::Expanded;
  }

  // A top card that nothing left in the columns could ever be built on,
  // directly or through pool cards placed on it (the cards one lower of the
  // other colour, two lower of its colour, ...), goes to the pool at once:
  // from there it can still go wherever it could go from its column, and the
  // card under it is freed.
  bool NeverBuiltOn(int card) const {
    // Walks down the ranks with the colour alternating. For a red 5 it looks for black 4s, red 3s,
    // black 2s and red aces in the columns; one found there is enough to keep the card. An ace has
    // nothing below it and passes at once.
    for (int r = RankOf(card) - 1, k = 1; r >= 1; --r, ++k) {
      const bool red = (k % 2 == 1) != IsRed(card);
      const int a = red ? 13 : 0, b = red ? 26 : 39;  // hearts/diamonds or clubs/spades
      if (inColumns_ & (Bit(a + r - 1) | Bit(b + r - 1))) return false;
    }
    return true;
  }
  void AutoMoves() {
    // While a placed card waits to be built on, no other move may come between, and sending it to
    // the pool would just cancel the placement.
    if (must_ >= 0 || !reductions_) return;
    // Each card that leaves can clear the way for another, in a column already passed too, so the
    // passes repeat until one moves nothing.
    for (bool again = true; again;) {
      again = false;
      for (int c = 0; c < kColumns; ++c) {
        if (len_[c] == down_[c]) continue;
        const int top = card_[c][len_[c] - 1];
        if ((inColumns_ & LowerOfSuit(top)) == 0 && NeverBuiltOn(top)) {
          Apply({Kind::ToPool, static_cast<std::uint8_t>(c), 0, 1, 0});
          again = true;
        }
      }
    }
  }

  bool Won() const {
    for (int c = 0; c < kColumns; ++c)
      if (down_[c]) return false;
    return true;
  }

  std::uint64_t Key() const {
    std::array<std::uint64_t, kColumns> h;
    for (int c = 0; c < kColumns; ++c) {
      std::uint64_t x = 0x9e3779b97f4a7c15ULL * (down_[c] + 1);
      for (int i = 0; i < len_[c]; ++i) x = Mix(x + card_[c][i] + 1);
      h[c] = x;
    }
    // Columns are interchangeable.
    std::sort(h.begin(), h.end());
    // The obligation is part of the position: the same columns allow fewer moves while must_ is
    // set, so the two cases must not share a key. With none, must_ is -1 and the seed is 1.
    std::uint64_t key = static_cast<std::uint64_t>(must_ + 2);
    for (auto v : h) key = Mix(key ^ v) + v;
    return key;
  }

  bool Fits(int card, int c) const {
    if (len_[c] == 0 || len_[c] == down_[c]) return false;
    const int top = card_[c][len_[c] - 1];
    return IsRed(top) != IsRed(card) && RankOf(top) == RankOf(card) + 1;
  }

  // Moves that turn a face-down card first, the more under it the earlier.
  std::int16_t Score(int column, int k) const {
    // A run leaving six face-down cards scores 106, and a pool move doing the same gets 30 more,
    // 136. Emptying a column scores 20, a pool card placed 10, and splitting a run 1.
    if (k == down_[column] && down_[column] > 0) return static_cast<std::int16_t>(100 + down_[column]);
    return k == down_[column] ? 20 : 1;
  }

  void Generate() {
    const std::size_t begin = moves_.size();
    int firstEmpty = -1;
    for (int c = 0; c < kColumns && firstEmpty < 0; ++c)
      if (len_[c] == 0) firstEmpty = c;
    // Under an obligation the only target is the column whose top is the card just placed. Kings
    // and pool moves are ruled out separately by must_ < 0.
    auto target = [&](int t) { return must_ < 0 || (len_[t] > 0 && card_[t][len_[t] - 1] == must_); };
    for (int c = 0; c < kColumns; ++c) {
      // A card may leave for the pool only when no lower card of its suit is in the columns,
      // whether face up or face down.
      if (must_ < 0 && len_[c] > down_[c] && (inColumns_ & LowerOfSuit(card_[c][len_[c] - 1])) == 0)
        moves_.push_back({Kind::ToPool, static_cast<std::uint8_t>(c), 0, 1,
                          static_cast<std::int16_t>(Score(c, len_[c] - 1) + 30)});
      for (int k = down_[c]; k < len_[c]; ++k) {
        const int card = card_[c][k];
        const auto count = static_cast<std::uint8_t>(len_[c] - k);
        if (RankOf(card) == 13) {
          // A king already heading a column gains nothing from an empty one.
          if (firstEmpty >= 0 && k > 0 && must_ < 0)
            moves_.push_back({Kind::Run, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(firstEmpty), count,
                              Score(c, k)});
          continue;
        }
        // Starts at any face-up card and takes everything on top of it along, so part of a run can
        // move as well.
        for (int t = 0; t < kColumns; ++t)
          if (t != c && Fits(card, t) && target(t) && len_[t] + count <= kMaxColumn)
            moves_.push_back({Kind::Run, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(t), count, Score(c, k)});
      }
    }
    // A pool card goes onto a column only to be built on at once: any other
    // move in between could come first (see the header's argument).
    for (int card = 0; card < kDeckSize; ++card) {
      // The pool isn't stored: it is every card whose bit is missing from inColumns_.
      if (inColumns_ & Bit(card)) continue;
      if (RankOf(card) == 13) {
        // One empty column stands for all of them, since Key ignores column order.
        if (firstEmpty >= 0 && must_ < 0)
          moves_.push_back({Kind::Place, static_cast<std::uint8_t>(card), static_cast<std::uint8_t>(firstEmpty), 1, 10});
        continue;
      }
      for (int t = 0; t < kColumns; ++t)
        if (Fits(card, t) && target(t))
          moves_.push_back({Kind::Place, static_cast<std::uint8_t>(card), static_cast<std::uint8_t>(t), 1, 10});
    }
    // Insertion sort: short lists, stable, no allocation per position.
    for (std::size_t i = begin + 1; i < moves_.size(); ++i) {
      const Move m = moves_[i];
      std::size_t j = i;
      for (; j > begin && moves_[j - 1].score < m.score; --j) moves_[j] = moves_[j - 1];
      moves_[j] = m;
    }
  }

  bool Turn(int c) {
    // Called after cards have left column c. If only face-down cards remain, the top one becomes
    // face up.
    if (len_[c] > 0 && len_[c] == down_[c]) {
      --down_[c];
      return true;
    }
    return false;
  }

  void Apply(const Move& m) {
    Done d{m, false, must_};
    // Any move meets or ends the obligation; only Place sets a new one. Pool cards can therefore
    // chain, a king and then a queen on it, but the chain has to end with a run from another
    // column.
    must_ = -1;
    switch (m.kind) {
      case Kind::ToPool:
        // The move records only its column, so the card itself is logged here for Undo. pooled_ is
        // that log, not the pool's contents, and Place leaves it alone.
        pooled_.push_back(card_[m.from][--len_[m.from]]);
        inColumns_ &= ~Bit(pooled_.back());
        d.turned = Turn(m.from);
        break;
      case Kind::Run: {
        const int first = len_[m.from] - m.count;
        for (int k = first; k < len_[m.from]; ++k) card_[m.to][len_[m.to]++] = card_[m.from][k];
        len_[m.from] = static_cast<std::uint8_t>(first);
        d.turned = Turn(m.from);
        break;
      }
      case Kind::Place:
        card_[m.to][len_[m.to]++] = m.from;
        inColumns_ |= Bit(m.from);
        if (reductions_) must_ = static_cast<std::int8_t>(m.from);
        break;
    }
    done_.push_back(d);
  }

  void Undo(std::size_t to) {
    // Moves are reverted newest first. That keeps the cards at the end of m.to exactly those the
    // move put there, and the last entry of pooled_ the one that belongs to the move.
    while (done_.size() > to) {
      const Done d = done_.back();
      done_.pop_back();
      const Move& m = d.move;
      must_ = d.must;
      switch (m.kind) {
        case Kind::ToPool:
          if (d.turned) ++down_[m.from];
          break;
        case Kind::Run: {
          if (d.turned) ++down_[m.from];
          const int first = len_[m.to] - m.count;
          for (int k = first; k < len_[m.to]; ++k) card_[m.from][len_[m.from]++] = card_[m.to][k];
          len_[m.to] = static_cast<std::uint8_t>(first);
          break;
        }
        case Kind::Place:
          --len_[m.to];
          inColumns_ &= ~Bit(m.from);
          break;
      }
      if (m.kind == Kind::ToPool) {
        card_[m.from][len_[m.from]] = pooled_.back();
        inColumns_ |= Bit(pooled_.back());
        pooled_.pop_back();
        ++len_[m.from];
      }
    }
  }

  const bool reductions_;
  bool valid_ = true;
  std::uint8_t card_[kColumns][kMaxColumn] = {};
  std::uint8_t len_[kColumns] = {};
  std::uint8_t down_[kColumns] = {};
  std::uint64_t inColumns_ = 0;
  // The pool card just placed, which the next move must build on, or -1 for none. It stays -1 when
  // reductions are off.
  std::int8_t must_ = -1;
  double maxSeconds_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::vector<std::uint8_t> pooled_;
  std::vector<Done> done_;
  std::vector<Move> moves_;
  std::vector<Frame> frames_;
  Seen seen_;
};

}  // namespace

RelaxedReport SolveFreeStock(const LossPosition& position, std::uint64_t maxStates, double maxSeconds,
                             bool reductions) {
  // The columns, the log and the set of seen keys all belong to one search, so every call builds a
  // new searcher.
  return FreeStock(position, reductions).Run(maxStates, maxSeconds);
}

}  // namespace SolitaireSeed
