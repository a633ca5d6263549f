#include "seeds/random/random_pile.h"

#include <cmath>
#include <cstring>

#include "seeds/random/jit_random.h"

namespace SolitaireSeed {

Pile RandomPile::Decode(double seed) {
  JitRandom rng;
  rng.randomseed(seed);
  // The card codes "01".."0K", "11".."1K", ... in order are the cards
  // (suit s, rank r) for s = 0..3 and r = 1..13; keep them as packed indices.
  std::uint8_t left[52];
  for (int i = 0; i < 52; ++i) left[i] = static_cast<std::uint8_t>(i);
  Pile pile;
  pile.Cards.resize(52);
  for (int n = 52, out = 0; n > 0; --n, ++out) {
    // random(n) with an integer n: always in [1, n], so the conversion to an
    // integer is exact.
    int j = static_cast<int>(rng.random(static_cast<std::int32_t>(n))) - 1;
    std::uint8_t code = left[j];
    std::memmove(left + j, left + j + 1, static_cast<std::size_t>(n - 1 - j));
    pile.Cards[static_cast<std::size_t>(out)] = Card(code / 13, code % 13 + 1);
  }
  return pile;
}

}  // namespace SolitaireSeed
