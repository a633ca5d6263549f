#include "seeds/solver/klondike_solver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/loss_proofs.h"
#include "seeds/solver/trapped_cards.h"
#include "seeds/util/errors.h"

namespace SolitaireSeed {
namespace {

constexpr int kMaxColumn = 20;  // six face-down cards under a king-to-ace run, and one spare
constexpr int kMaxTalon = kDeckSize - kTableauCards;

// 1, 1, 2, 1, 1, 2, 4, 1, 1, 2, ...: restart lengths that waste at most a
// logarithmic factor whatever the distribution of the time to a win.
constexpr std::uint64_t Luby(std::uint64_t i) {
  for (;;) {
    std::uint64_t k = 1;
    while ((std::uint64_t(1) << k) - 1 < i) ++k;
    if ((std::uint64_t(1) << k) - 1 == i) return std::uint64_t(1) << (k - 1);
    i -= (std::uint64_t(1) << (k - 1)) - 1;
  }
}

constexpr std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

struct Keys {
  std::uint64_t card[kMaxColumn][kDeckSize];
  std::uint64_t down[kMaxColumn];
  Keys() {
    std::uint64_t s = 0x5eed5011a17eULL;
    auto next = [&s] { return Mix(s += 0x9e3779b97f4a7c15ULL); };
    for (auto& row : card)
      for (auto& k : row) k = next();
    for (auto& k : down) k = next();
  }
};

const Keys& TheKeys() {
  static const Keys keys;
  return keys;
}

struct Column {
  std::uint8_t card[kMaxColumn];
  std::uint8_t len = 0;
  std::uint8_t down = 0;  // face-down cards at the bottom
  std::uint64_t hash = 0;
};

enum class Kind : std::uint8_t { ColFound, ColCol, TalonFound, TalonCol, FoundCol };

struct Move {
  Kind kind;
  std::uint8_t from;   // column; talon cursor that shows the card (card index from - 1); suit
  std::uint8_t to;     // column
  std::uint8_t count;  // cards moved between columns
  std::int16_t score;
};

// A move as applied, with what undoing it and writing it out need.
struct Step {
  Move move;
  std::uint8_t card;
  bool turned;             // a face-down card was turned by it
  std::uint8_t cursor;     // talon cursor before it
  std::uint8_t talonLen;   // talon length before it
  std::uint8_t talonSlot;  // deal position of the talon card it took
  std::int8_t mustUse;     // the column whose top the next move had to use, before it
};

// The positions searched: open addressing, 16 bytes a slot, no heap per
// entry. One entry per position less where the waste stands, with a bit for
// each waste class searched with it, so that the waste dominance below reads
// the slot it inserts into. A slot belongs to the table's current generation
// or is free, so that emptying the table between passes costs nothing.
class PositionTable {
 public:
  PositionTable() : slots_(1u << 14) {}
  void Clear() {
    count_ = 0;
    if (++generation_ == 0) {  // wrapped: old stamps could look current
      for (Slot& s : slots_) s = Slot{};
      generation_ = 1;
    }
  }
  // Marks the waste class; false when it was marked already. `before` gets
  // the classes marked until now.
  bool Insert(std::uint64_t key, int waste, std::uint32_t& before) {
    const std::uint32_t bit = 1u << waste;
    if ((count_ + 1) * 5 > slots_.size() * 4) Grow();  // at most four slots in five taken
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(key, mask);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.generation != generation_) {
        before = 0;
        s = {key, bit, generation_};
        ++count_;
        return true;
      }
      if (s.key == key) {
        before = s.classes;
        if (s.classes & bit) return false;
        s.classes |= bit;
        return true;
      }
    }
  }
  void Erase(std::uint64_t key, int waste) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(key, mask);
    for (;; i = (i + 1) & mask) {
      if (slots_[i].generation != generation_) return;
      if (slots_[i].key == key) break;
    }
    slots_[i].classes &= ~(1u << waste);
    if (slots_[i].classes != 0) return;
    // Backward-shift deletion keeps every probe chain unbroken.
    std::size_t j = i;
    for (;;) {
      j = (j + 1) & mask;
      if (slots_[j].generation != generation_) break;
      const std::size_t home = Home(slots_[j].key, mask);
      if (((j - home) & mask) >= ((j - i) & mask)) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot{};
    --count_;
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t classes = 0;
    std::uint32_t generation = 0;  // free unless it is the table's
  };
  // The keys are mixed hashes already; the high bits pick the slot.
  static std::size_t Home(std::uint64_t key, std::size_t mask) { return static_cast<std::size_t>(key >> 20) & mask; }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.generation != generation_) continue;
      std::size_t i = Home(s.key, mask);
      while (slots_[i].generation == generation_) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::uint32_t generation_ = 1;
};

class Search {
 public:
  Search(const Pile& deal, const SolveOptions& options) : opt_(options), keys_(TheKeys()) {
    int next = 0;
    for (int c = 0; c < kColumns; ++c) {
      for (int k = 0; k <= c; ++k) Push(col_[c], static_cast<std::uint8_t>(CardNumber(deal.Cards[next++])));
      SetDown(col_[c], static_cast<std::uint8_t>(c));
    }
    talonLen_ = kMaxTalon;
    for (int i = 0; i < kMaxTalon; ++i) {
      talon_[i] = static_cast<std::uint8_t>(CardNumber(deal.Cards[next++]));
      slot_[i] = static_cast<std::uint8_t>(i);
    }
    talonMask_ = (1u << kMaxTalon) - 1;
  }

  SolveReport Run() {
    const auto start = std::chrono::steady_clock::now();
    start_ = start;
    SolveReport report;
    if (opt_.trappedCards && Trapped()) {
      report.result = SolveResult::NotWinnable;
      report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return report;
    }
    // Short restarts, each with the move order shuffled a little, find the
    // wins that one fixed order only meets after millions of positions (the
    // time a depth-first search takes has a heavy tail); then a pass without
    // the moves that rarely matter; only the last, full pass proves that
    // nothing wins. The shuffle is seeded, so answers are reproducible.
    std::vector<Pass> passes;
    if (opt_.restarts && opt_.moveOrdering) {
      // Lengths in the Luby sequence, up to a sixth of the budget: most
      // wins that the plain order misses come within a few hundred
      // positions of some shuffled order, a few only after many thousands.
      const std::uint64_t total = opt_.maxStates / 6;
      const std::uint64_t first = 50 * kRestartUnit;  // the plain order first, a little longer
      std::uint64_t used = 0;
      for (std::uint64_t r = 0; used < total; ++r) {
        const std::uint64_t each = std::min(total - used, r == 0 ? first : kRestartUnit * Luby(r));
        used += each;
        passes.push_back({false, each, r == 0 ? 0 : (r % 2 ? 300 : 450), true});
      }
    }
    passes.push_back({false, opt_.maxStates, 0, false});
    passes.push_back({true, opt_.maxStates, 0, false});
    const std::size_t last = passes.size() - 1;
    for (std::size_t p = 0; p <= last; ++p) {
      pass_ = passes[p];
      if (p > 0) {
        Undo(0);  // a pass that ran out of its budget stops part way down a line
        seen_.Clear();
        frames_.clear();
        moves_.clear();
      }
      passLimit_ = p == last ? opt_.maxStates : std::min(opt_.maxStates, states_ + pass_.budget);
      report.result = Dfs();
      if (report.result == SolveResult::Winnable || timedOut_) break;
      // Only the full pass can prove that nothing wins.
      if (p < last && states_ >= opt_.maxStates) {
        report.result = SolveResult::Unknown;
        break;
      }
      // A restart that searched all its moves leaves nothing to the other restarts.
      if (pass_.restart && report.result == SolveResult::NotWinnable)
        while (p + 1 < last && passes[p + 1].restart) ++p;
    }
    report.states = states_;
    if (report.result == SolveResult::Winnable) {
      Finish();
      report.moves = Write();
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
  }

 private:
  // --- position ----------------------------------------------------------
  bool Trapped() const {
    TableauView view;
    for (int c = 0; c < kColumns; ++c) {
      view.card[c] = col_[c].card;
      view.len[c] = col_[c].len;
      view.down[c] = col_[c].down;
    }
    return HasTrappedCards(view);
  }
  void Push(Column& c, std::uint8_t card) {
    c.hash ^= keys_.card[c.len][card];
    c.card[c.len++] = card;
  }
  std::uint8_t Pop(Column& c) {
    const std::uint8_t card = c.card[--c.len];
    c.hash ^= keys_.card[c.len][card];
    return card;
  }
  void SetDown(Column& c, std::uint8_t down) {
    c.hash ^= keys_.down[c.down] ^ keys_.down[down];
    c.down = down;
  }
  bool Fits(int card, const Column& c) const {
    if (c.len == 0) return RankOf(card) == 13;
    const int top = c.card[c.len - 1];
    return c.len > c.down && IsRed(top) != IsRed(card) && RankOf(top) == RankOf(card) + 1;
  }
  bool FitsFoundation(int card) const { return found_[SuitOf(card)] == RankOf(card) - 1; }
  // A card that nothing could ever need to be placed on: both cards one lower
  // of the other colour and the other card two lower of its colour are home,
  // so whatever could be built on it is home already.
  bool Safe(int card) const {
    const int r = RankOf(card);
    if (r <= 2) return true;
    const int s = SuitOf(card);
    const bool red = IsRed(card);
    for (int t = 0; t < 4; ++t) {
      if (t == s) continue;
      const bool otherRed = t == 1 || t == 2;
      if (otherRed != red && found_[t] < r - 1) return false;
      if (otherRed == red && found_[t] < r - 2) return false;
    }
    return true;
  }
  // With every column face up the lowest card not yet home is a column top
  // (the cards above a card are lower) or, in draw one, a stock card that a
  // draw can always reach: the rest goes home in rank order.
  bool Won() const {
    if (talonLen_ != 0 && opt_.draw != 1) return false;
    for (const auto& c : col_)
      if (c.down) return false;
    return true;
  }

  // Cursor values (waste sizes) that draws and redeals can reach from here.
  std::uint32_t Reachable() const {
    if (talonLen_ == 0) return 1;
    if (opt_.draw == 1) return (2u << talonLen_) - 1;
    std::uint32_t mask = 0;
    for (int x = cursor_;; x = std::min(x + opt_.draw, int(talonLen_))) {
      mask |= 1u << x;
      if (x == talonLen_) break;
    }
    for (int x = 0;; x = std::min(x + opt_.draw, int(talonLen_))) {
      if (mask & (1u << x)) break;
      mask |= 1u << x;
      if (x == talonLen_) break;
    }
    return mask;
  }

  // The position less where the waste stands.
  std::uint64_t TableauKey() const {
    std::array<std::uint64_t, kColumns> h;
    for (int c = 0; c < kColumns; ++c) h[c] = Mix(col_[c].hash + 0x632be59bd9b4e019ULL);
    // Columns are interchangeable: the same columns in another order are the same position.
    for (int i = 1; i < kColumns; ++i)
      for (int j = i; j > 0 && h[j - 1] > h[j]; --j) std::swap(h[j - 1], h[j]);
    std::uint64_t key = 0;
    for (auto v : h) key = Mix(key ^ v) + v;
    // The talon is always the dealt stock less the cards taken from it, so
    // which of them remain says it all.
    return Mix(key ^ (talonMask_ | (std::uint64_t(mustUse_ + 1) << 56)));
  }


  // Where the waste stands, one value per set of reachable cards: 0 when a
  // fresh pass reaches them all (the waste empty, or its top card at a multiple
  // of the draw or at the end); otherwise the cursor itself, since the cards it
  // adds to a fresh pass's (cursor, cursor + draw, ...) differ for each.
  int WasteClass() const {
    if (!opt_.mergeTalon) return cursor_;
    if (opt_.draw == 1 || talonLen_ == 0 || cursor_ % opt_.draw == 0 || cursor_ == talonLen_) return 0;
    return cursor_;
  }
  // The same position with the waste where more cards can be reached was
  // searched already: every move from here is a move from there, to the same
  // position. (The cursor c reaches c, c + draw, ... and then a fresh pass;
  // c - draw reaches all of those and one more; a fresh pass is reached from
  // every cursor.)
  bool WasteDominated(std::uint32_t searched, int waste) const {
    if (!wasteDominance_) return false;
    if (waste != 0) {
      for (int c = waste - opt_.draw; c >= 1; c -= opt_.draw)
        if (searched & (1u << c)) return true;
      return false;
    }
    for (int c = 1; c < talonLen_; ++c)
      if (c % opt_.draw != 0 && (searched & (1u << c))) return true;
    return false;
  }

  // --- moves -------------------------------------------------------------
  void Apply(const Move& m) {
    Step st{m, 0, false, cursor_, talonLen_, 0, mustUse_};
    mustUse_ = -1;
    switch (m.kind) {
      case Kind::ColFound: {
        st.card = Pop(col_[m.from]);
        ++found_[SuitOf(st.card)];
        st.turned = Turn(col_[m.from]);
        break;
      }
      case Kind::ColCol: {
        Column& src = col_[m.from];
        Column& dst = col_[m.to];
        const int first = src.len - m.count;
        st.card = src.card[first];
        for (int k = first; k < src.len; ++k) {
          dst.hash ^= keys_.card[dst.len][src.card[k]];
          dst.card[dst.len++] = src.card[k];
        }
        for (int k = first; k < src.len; ++k) src.hash ^= keys_.card[k][src.card[k]];
        src.len = static_cast<std::uint8_t>(first);
        st.turned = Turn(src);
        // Uncovering a face-up card only pays when a later move uses that
        // card; a move in between that neither uses it nor uncovers another
        // could have come first (see Generate).
        if (opt_.dominance && first > src.down) mustUse_ = static_cast<std::int8_t>(m.from);
        break;
      }
      case Kind::TalonFound:
      case Kind::TalonCol: {
        const int i = m.from - 1;
        st.card = talon_[i];
        st.talonSlot = slot_[i];
        std::memmove(talon_ + i, talon_ + i + 1, static_cast<std::size_t>(talonLen_ - i - 1));
        std::memmove(slot_ + i, slot_ + i + 1, static_cast<std::size_t>(talonLen_ - i - 1));
        --talonLen_;
        cursor_ = static_cast<std::uint8_t>(i);
        talonMask_ &= ~(1u << st.talonSlot);
        if (m.kind == Kind::TalonFound) {
          ++found_[SuitOf(st.card)];
        } else {
          Push(col_[m.to], st.card);
        }
        break;
      }
      case Kind::FoundCol: {
        st.card = static_cast<std::uint8_t>(m.from * 13 + found_[m.from] - 1);
        --found_[m.from];
        Push(col_[m.to], st.card);
        break;
      }
    }
    path_.push_back(st);
  }

  bool Turn(Column& c) {
    if (c.len > 0 && c.len == c.down) {
      SetDown(c, static_cast<std::uint8_t>(c.down - 1));
      return true;
    }
    return false;
  }

  void UndoLast() {
    const Step st = path_.back();
    path_.pop_back();
    const Move& m = st.move;
    mustUse_ = st.mustUse;
    switch (m.kind) {
      case Kind::ColFound:
        if (st.turned) SetDown(col_[m.from], static_cast<std::uint8_t>(col_[m.from].down + 1));
        --found_[SuitOf(st.card)];
        Push(col_[m.from], st.card);
        break;
      case Kind::ColCol: {
        Column& src = col_[m.from];
        Column& dst = col_[m.to];
        if (st.turned) SetDown(src, static_cast<std::uint8_t>(src.down + 1));
        const int first = dst.len - m.count;
        for (int k = first; k < dst.len; ++k) {
          src.hash ^= keys_.card[src.len][dst.card[k]];
          src.card[src.len++] = dst.card[k];
          dst.hash ^= keys_.card[k][dst.card[k]];
        }
        dst.len = static_cast<std::uint8_t>(first);
        break;
      }
      case Kind::TalonFound:
      case Kind::TalonCol: {
        if (m.kind == Kind::TalonFound) {
          --found_[SuitOf(st.card)];
        } else {
          Pop(col_[m.to]);
        }
        const int i = m.from - 1;
        std::memmove(talon_ + i + 1, talon_ + i, static_cast<std::size_t>(talonLen_ - i));
        std::memmove(slot_ + i + 1, slot_ + i, static_cast<std::size_t>(talonLen_ - i));
        talon_[i] = st.card;
        slot_[i] = st.talonSlot;
        ++talonLen_;
        cursor_ = st.cursor;
        talonMask_ |= 1u << st.talonSlot;
        break;
      }
      case Kind::FoundCol:
        Pop(col_[m.to]);
        ++found_[m.from];
        break;
    }
  }

  void Undo(std::size_t pathLen) {
    while (path_.size() > pathLen) UndoLast();
  }

  // Safe cards from column tops (and, in draw one, from anywhere in the
  // talon: every talon card stays reachable there whatever is taken).
  void AutoMoves() {
    if (!opt_.autoMoves) return;
    for (bool again = true; again;) {
      again = false;
      for (int c = 0; c < kColumns; ++c) {
        const Column& col = col_[c];
        if (col.len > col.down) {
          const int top = col.card[col.len - 1];
          if (FitsFoundation(top) && Safe(top)) {
            Apply({Kind::ColFound, static_cast<std::uint8_t>(c), 0, 1, 0});
            again = true;
          }
        }
      }
      if (opt_.draw == 1) {
        for (int i = 0; i < talonLen_; ++i) {
          if (FitsFoundation(talon_[i]) && Safe(talon_[i])) {
            Apply({Kind::TalonFound, static_cast<std::uint8_t>(i + 1), 0, 1, 0});
            again = true;
            break;
          }
        }
      }
    }
  }

  void Add(Kind kind, int from, int to, int count, int score) {
    if (pass_.noise > 0) {
      rng_ = rng_ * 6364136223846793005ULL + 1442695040888963407ULL;
      score += static_cast<int>((rng_ >> 33) % static_cast<std::uint64_t>(pass_.noise));
    }
    moves_.push_back({kind, static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to),
                      static_cast<std::uint8_t>(count), static_cast<std::int16_t>(score)});
  }

  void Generate() {
    const std::size_t begin = moves_.size();
    int firstEmpty = -1;
    for (int c = 0; c < kColumns && firstEmpty < 0; ++c)
      if (col_[c].len == 0) firstEmpty = c;

    for (int c = 0; c < kColumns; ++c) {
      const Column& col = col_[c];
      if (col.len > col.down && FitsFoundation(col.card[col.len - 1])) {
        const bool turns = col.len - 1 == col.down && col.down > 0;
        Add(Kind::ColFound, c, 0, 1, turns ? 110 + col.down : 70);
      }
    }
    for (int c = 0; c < kColumns; ++c) {
      const Column& col = col_[c];
      for (int k = col.down; k < col.len; ++k) {
        const int card = col.card[k];
        const bool turns = k == col.down && col.down > 0;
        int score = turns ? 100 + col.down : (k == 0 ? 40 : 1);
        const bool uncoversHome = !turns && k > 0 && FitsFoundation(col.card[k - 1]);
        if (uncoversHome) score = 50;
        // Restricted passes move part of a run only to send the card under it home.
        if (!pass_.partialRuns && k > col.down && !uncoversHome) continue;
        if (RankOf(card) == 13) {
          // Every empty column is as good as another; a king that already
          // heads its column gains nothing from moving.
          if (firstEmpty >= 0 && !(opt_.dominance && k == 0)) Add(Kind::ColCol, c, firstEmpty, col.len - k, turns ? score : 5);
          continue;
        }
        for (int t = 0; t < kColumns; ++t) {
          if (t != c && col_[t].len > 0 && Fits(card, col_[t])) Add(Kind::ColCol, c, t, col.len - k, score);
        }
      }
    }
    const std::uint32_t reach = Reachable();
    for (int x = 1; x <= talonLen_; ++x) {
      if (!(reach & (1u << x))) continue;
      const int card = talon_[x - 1];
      if (FitsFoundation(card)) Add(Kind::TalonFound, x, 0, 1, 60);
      if (RankOf(card) == 13) {
        if (firstEmpty >= 0) Add(Kind::TalonCol, x, firstEmpty, 1, 30);
        continue;
      }
      for (int t = 0; t < kColumns; ++t)
        if (col_[t].len > 0 && Fits(card, col_[t])) Add(Kind::TalonCol, x, t, 1, 45);
    }
    for (int s = 0; s < 4; ++s) {
      if (found_[s] == 0) continue;
      const int card = s * 13 + found_[s] - 1;
      // A card that could go straight back home as safe is never needed below.
      if (opt_.dominance && opt_.autoMoves && SafeOff(card)) continue;
      if (RankOf(card) == 13) {
        if (firstEmpty >= 0) Add(Kind::FoundCol, s, firstEmpty, 1, 0);
        continue;
      }
      for (int t = 0; t < kColumns; ++t)
        if (col_[t].len > 0 && Fits(card, col_[t])) Add(Kind::FoundCol, s, t, 1, 0);
    }
    if (mustUse_ >= 0) {
      const int a = mustUse_;
      auto uses = [a](const Move& m) {
        switch (m.kind) {
          case Kind::ColFound: return m.from == a;
          case Kind::ColCol: return m.from == a || m.to == a;
          case Kind::TalonCol:
          case Kind::FoundCol: return m.to == a;
          default: return false;
        }
      };
      // Another move that uncovers a face-up card may come in between: two such
      // moves that a later move needs both of cannot each be followed by a use.
      auto uncovers = [this](const Move& m) {
        if (m.kind != Kind::ColCol) return false;
        const Column& src = col_[m.from];
        return src.len - m.count > src.down;
      };
      moves_.erase(std::remove_if(moves_.begin() + static_cast<long>(begin), moves_.end(),
                                  [&](const Move& m) { return !uses(m) && !uncovers(m); }),
                   moves_.end());
    }
    if (opt_.moveOrdering) {
      // Insertion sort: short lists, stable, and no allocation per position.
      for (std::size_t i = begin + 1; i < moves_.size(); ++i) {
        const Move m = moves_[i];
        std::size_t j = i;
        for (; j > begin && moves_[j - 1].score < m.score; --j) moves_[j] = moves_[j - 1];
        moves_[j] = m;
      }
    }
  }

  // Safe() for a card at the top of its foundation (its own pile does not count).
  bool SafeOff(int card) const { return Safe(card); }

  // --- search ------------------------------------------------------------
  struct Frame {
    std::size_t moveBegin;
    std::size_t next;
    std::size_t moveEnd;
    std::size_t pathLen;  // path length before the move that led here
    std::uint64_t key;  // the position less its waste class
    int waste;
  };

  enum class Enter { Expanded, Seen, Won, OutOfBudget };

  Enter EnterNode(std::size_t pathLen) {
    AutoMoves();
    if (Won()) return Enter::Won;
    // A position half way through an uncover-and-use pair is stored apart:
    // its moves are restricted.
    const std::uint64_t tableau = TableauKey();
    const int waste = WasteClass();
    std::uint32_t searched = 0;
    if (!seen_.Insert(tableau, waste, searched)) return Enter::Seen;
    if (WasteDominated(searched, waste)) return Enter::Seen;
    if (states_ >= passLimit_) return Enter::OutOfBudget;
    ++states_;
    if (opt_.maxSeconds > 0 && (states_ & 1023) == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() > opt_.maxSeconds) {
      timedOut_ = true;
      return Enter::OutOfBudget;
    }
    const std::size_t begin = moves_.size();
    Generate();
    frames_.push_back({begin, begin, moves_.size(), pathLen, tableau, waste});
    return Enter::Expanded;
  }

  SolveResult Dfs() {
    switch (EnterNode(0)) {
      case Enter::Won: return SolveResult::Winnable;
      case Enter::OutOfBudget: return SolveResult::Unknown;
      default: break;
    }
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      if (f.next == f.moveEnd) {
        if (!opt_.transpositions) seen_.Erase(f.key, f.waste);  // only the current line is remembered
        Undo(f.pathLen);
        moves_.resize(f.moveBegin);
        frames_.pop_back();
        continue;
      }
      const Move m = moves_[f.next++];
      const std::size_t before = path_.size();
      Apply(m);
      switch (EnterNode(before)) {
        case Enter::Won: return SolveResult::Winnable;
        case Enter::OutOfBudget: return SolveResult::Unknown;
        case Enter::Seen: Undo(before); break;
        case Enter::Expanded: break;
      }
    }
    return SolveResult::NotWinnable;
  }

  // Sends everything home once Won() holds.
  void Finish() {
    for (bool moved = true; moved;) {
      moved = false;
      for (int c = 0; c < kColumns; ++c) {
        const Column& col = col_[c];
        if (col.len > col.down && FitsFoundation(col.card[col.len - 1])) {
          Apply({Kind::ColFound, static_cast<std::uint8_t>(c), 0, 1, 0});
          moved = true;
        }
      }
      for (int i = 0; i < talonLen_; ++i) {
        if (FitsFoundation(talon_[i])) {
          Apply({Kind::TalonFound, static_cast<std::uint8_t>(i + 1), 0, 1, 0});
          moved = true;
          break;
        }
      }
    }
  }

  std::vector<std::string> Write() const {
    std::vector<std::string> out;
    for (const Step& st : path_) {
      const Move& m = st.move;
      if (m.kind == Kind::TalonFound || m.kind == Kind::TalonCol) {
        // Draw (and redeal) until the card shows on the waste.
        int x = st.cursor;
        for (int guard = 0; x != m.from && guard < 64; ++guard) {
          if (x == st.talonLen) {
            out.emplace_back("R");
            x = 0;
          } else {
            out.emplace_back("D");
            x = std::min(x + opt_.draw, int(st.talonLen));
          }
        }
      }
      const bool home = m.kind == Kind::ColFound || m.kind == Kind::TalonFound;
      out.push_back(CardName(st.card) + ">" + (home ? std::string("F") : std::string(1, char('1' + m.to))));
    }
    return out;
  }

  SolveOptions opt_;
  const Keys& keys_;
  Column col_[kColumns];
  std::uint8_t talon_[kMaxTalon];
  std::uint8_t slot_[kMaxTalon];  // dealt stock position of each talon card
  std::uint8_t talonLen_ = 0;
  std::uint8_t cursor_ = 0;  // cards on the waste
  std::uint32_t talonMask_ = 0;
  int found_[4] = {0, 0, 0, 0};
  std::int8_t mustUse_ = -1;
  // Which moves a pass searches, and how many positions it may take.
  struct Pass {
    bool partialRuns;  // part of a run moved for more than sending the card under it home
    std::uint64_t budget;
    int noise;         // random spread added to the move order's scores
    bool restart;
  };
  static constexpr std::uint64_t kRestartUnit = 100;  // positions
  Pass pass_{true, 0, 0, false};
  std::uint64_t rng_ = 0x2545f4914f6cdd1dULL;  // fixed seed: the same deal, the same answer
  std::uint64_t passLimit_ = 0;
  bool timedOut_ = false;
  // Needs the position table (a dominating position must stay searched) and merged talon classes.
  const bool wasteDominance_ = opt_.dominance && opt_.transpositions && opt_.mergeTalon && opt_.draw > 1;

  std::vector<Step> path_;
  std::vector<Move> moves_;
  std::vector<Frame> frames_;
  PositionTable seen_;
  std::uint64_t states_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

const char* SolveResultName(SolveResult result) {
  switch (result) {
    case SolveResult::Winnable: return "winnable";
    case SolveResult::NotWinnable: return "not winnable";
    case SolveResult::Unknown: return "unknown";
  }
  return "unknown";
}

SolveReport KlondikeSolver::Solve(const Pile& deal, const SolveOptions& options) {
  if (auto problem = DeckProblem(deal); !problem.empty()) throw ArgumentError(problem);
  if (options.draw != 1 && options.draw != 3) throw ArgumentError("draw must be 1 or 3");
  return WithLossProofs(deal, options, [&] { return Search(deal, options).Run(); });
}

}  // namespace SolitaireSeed
