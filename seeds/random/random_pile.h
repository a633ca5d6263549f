#pragma once
#include "seeds/cards/card.h"

namespace SolitaireSeed {

// The deal a script gets from math.randomseed(seed) followed by 52 picks of
// math.random(n) from the ordered list of card codes (removing each pick).
class RandomPile {
 public:
  static Pile Decode(double seed);
};

}  // namespace SolitaireSeed
