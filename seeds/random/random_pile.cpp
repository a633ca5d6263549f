#include "seeds/random/random_pile.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "seeds/random/jit_random.h"

namespace SolitaireSeed {

namespace {

// The cards in the order of the card-code list "01".."0K", "11".."1K", ...:
// suit s = i / 13, rank r = i % 13 + 1.
constexpr std::array<Card, 52> MakeDeck() {
  std::array<Card, 52> deck{};
  for (int i = 0; i < 52; ++i) {
    deck[static_cast<std::size_t>(i)].Suit = static_cast<ESuit>(i / 13);
    deck[static_cast<std::size_t>(i)].Rank = static_cast<ERank>(i % 13 + 1);
  }
  return deck;
}
constexpr std::array<Card, 52> kDeck = MakeDeck();

// The card indices left, one byte each, with room behind them: a removal always
// moves the same number of bytes, so its cost does not depend on the pick (a
// copy whose length follows the random pick mispredicts on nearly every card).
struct ByteList {
  static constexpr std::size_t kMove = 52;
  alignas(64) std::uint8_t b[52 + kMove + 12];

  ByteList() {
    for (int i = 0; i < 52; ++i) b[i] = static_cast<std::uint8_t>(i);
  }

  // Returns the byte at position j and removes it. Two copies of a fixed size
  // through a buffer: the compiler turns them into a few vector loads and
  // stores, where an overlapping memmove would be a library call per card.
  std::uint8_t Take(int j) {
    const std::uint8_t value = b[j];
    std::uint8_t tail[kMove];
    std::memcpy(tail, b + j + 1, kMove);
    std::memcpy(b + j, tail, kMove);
    return value;
  }
};

}  // namespace

Pile RandomPile::Decode(double seed) {
  JitRandom rng;
  rng.randomseed(seed);
  RandomState rs = rng.State();
  ByteList left;
  Pile pile;
  pile.Cards.resize(52);
  for (int n = 52, out = 0; n > 0; --n, ++out) {
    // random(n) with a 32-bit integer n in [1, 52]: floor(d * n) + 1 with d in
    // [0, 1). The product is non-negative, so truncation is the floor, and the
    // integer conversion of the result is exact.
    U64double u;
    u.u64 = JitRandom::lj_math_random_step(&rs);
    const double d = u.d - 1.0;
    const int j = static_cast<int>(d * static_cast<double>(n));
    pile.Cards[static_cast<std::size_t>(out)] = kDeck[left.Take(j)];
  }
  return pile;
}

}  // namespace SolitaireSeed
