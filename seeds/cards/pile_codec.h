// The three text forms of cards and deals:
//   letter form (AsciiCard/AsciiPile): one letter per card, how seed tables store deals;
//   number form (NumberCard/NumberPile): rank as two digits and suit + 1;
//   card-code form (NormalCard/NormalPile): suit digit and rank character, wrapped
//   for a whole deal in the JSON {"seed","seedId","seedStrArr"} handed to scripts.
// Decoding never validates; encoding a card outside the deck throws IndexError.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "seeds/cards/card.h"

namespace SolitaireSeed {

class AsciiCard {
 public:
  static constexpr std::string_view ascii = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // A letter outside the alphabet gives EMPTY of CLUBS.
  static Card GetCard(std::string_view letter);
  static Card GetCard(char letter);
  static std::string ToString(const Card& card);
  static char ToChar(const Card& card);
};

class NumberCard {
 public:
  // Throws IndexError for fewer than three characters, FormatError when the
  // first two are not a decimal number.
  static Card GetCard(std::string_view text);
  static std::string ToString(const Card& card);
};

class NormalCard {
 public:
  static constexpr std::string_view rank = "1234567890JQK";
  // Throws IndexError for fewer than two characters.
  static Card GetCard(std::string_view code);
  static std::string ToString(const Card& card);
};

class AsciiPile {
 public:
  static Pile Decode(std::string_view text);
  static std::string Encode(const Pile& pile);
};

class NumberPile {
 public:
  // Throws IndexError when the length is not a multiple of 3.
  static Pile Decode(std::string_view text);
  static std::string Encode(const Pile& pile);
};

// What the card-code form serializes, keys in this order.
struct NormalPileData {
  std::int64_t seed = 0;
  std::optional<std::string> seedId;                   // null when absent
  std::optional<std::vector<std::string>> seedStrArr;  // null when absent
};

void to_json(nlohmann::ordered_json& j, const NormalPileData& data);
// Keys are matched without regard to case; others are ignored.
void from_json(const nlohmann::ordered_json& j, NormalPileData& data);

class NormalPile {
 public:
  // Throws JsonError for text that does not parse or has no seedStrArr array.
  static Pile Decode(std::string_view json);
  static Pile Decode(const NormalPileData& data);
  // seed = first run of decimal digits in seedId (0 for none, null or empty);
  // OverflowError when that run does not fit 64 bits. Compact JSON.
  static std::string Encode(const Pile& pile, const std::optional<std::string>& seedId);
  static std::string Encode(const Pile& pile, const char* seedId) {
    return seedId ? Encode(pile, std::optional<std::string>(seedId)) : Encode(pile, std::optional<std::string>());
  }
  // The seed number Encode would store for this id.
  static std::int64_t SeedNumber(const std::optional<std::string>& seedId);
};

}  // namespace SolitaireSeed
