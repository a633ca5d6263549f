#pragma once
#include <string_view>

namespace SolitaireSeed {

// Names of the four seed tables, in loading order.
struct SolitaireConst {
  static constexpr std::string_view NorDraw1FileName = "solitaire_seed_config";
  static constexpr std::string_view NorDraw3FileName = "solitaire_normal3_config";
  static constexpr std::string_view ChaDraw1FileName = "solitaire_challenge1_config";
  static constexpr std::string_view ChaDraw3FileName = "solitaire_challenge3_config";
};

}  // namespace SolitaireSeed
