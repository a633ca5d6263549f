// A card, and a deal as an ordered list of cards (first card first).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/enum_names.h"

namespace SolitaireSeed {

enum class ESuit : std::int32_t { CLUBS = 0, DIAMONDS = 1, HEARTS = 2, SPADES = 3 };
constexpr auto EnumNames(ESuit) {
  using enum ESuit;
  return engine::MakeEnumNames<ESuit>({{"CLUBS", CLUBS}, {"DIAMONDS", DIAMONDS}, {"HEARTS", HEARTS},
      {"SPADES", SPADES}});
}

enum class ERank : std::int32_t {
  EMPTY = 0,
  ACE = 1,
  TWO = 2,
  THREE = 3,
  FOUR = 4,
  FIVE = 5,
  SIX = 6,
  SEVEN = 7,
  EIGHT = 8,
  NINE = 9,
  TEN = 10,
  JACK = 11,
  QUEEN = 12,
  KING = 13,
};
constexpr auto EnumNames(ERank) {
  using enum ERank;
  return engine::MakeEnumNames<ERank>({{"EMPTY", EMPTY}, {"ACE", ACE}, {"TWO", TWO}, {"THREE", THREE},
      {"FOUR", FOUR}, {"FIVE", FIVE}, {"SIX", SIX}, {"SEVEN", SEVEN}, {"EIGHT", EIGHT}, {"NINE", NINE},
      {"TEN", TEN}, {"JACK", JACK}, {"QUEEN", QUEEN}, {"KING", KING}});
}

// Any integer values may be stored: decoding bad text gives odd cards, not errors.
struct Card {
  ESuit Suit = ESuit::CLUBS;
  ERank Rank = ERank::EMPTY;

  Card() = default;
  Card(ESuit suit, ERank rank) : Suit(suit), Rank(rank) {}
  Card(std::int32_t suit, std::int32_t rank) : Suit(static_cast<ESuit>(suit)), Rank(static_cast<ERank>(rank)) {}

  friend bool operator==(const Card&, const Card&) = default;
};

// Cards are held by value; nothing enforces 52 of them.
struct Pile {
  std::vector<Card> Cards;
};

}  // namespace SolitaireSeed
