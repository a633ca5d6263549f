/*
 * Converts card numbers to and from two-character names and turns text into a checked deal.
 * ParseDeal sends a decimal number through DealOfNumber to the seeded shuffle; other text is
 * decoded letter by letter and must then pass DeckProblem.
 */
#include "seeds/solver/klondike_deal.h"

#include <charconv>

#include "seeds/cards/pile_codec.h"
#include "seeds/random/random_pile.h"

namespace SolitaireSeed {
namespace {
constexpr std::string_view kRankChars = "A23456789TJQK";
constexpr std::string_view kSuitChars = "cdhs";
}  // namespace

std::string CardName(int card) {
  if (card < 0 || card >= kDeckSize) return "??";
  return {kRankChars[static_cast<std::size_t>(RankOf(card) - 1)], kSuitChars[static_cast<std::size_t>(SuitOf(card))]};
}

int ParseCardName(std::string_view name) {
  if (name.size() != 2) return -1;
  const auto r = kRankChars.find(name[0]);
  const auto s = kSuitChars.find(name[1]);
  if (r == std::string_view::npos || s == std::string_view::npos) return -1;
  // The index r is already rank - 1, so "Th" gives 2 * 13 + 9 = 35.
  return static_cast<int>(s * 13 + r);
}

std::string DeckProblem(const Pile& pile) {
  if (pile.Cards.size() != kDeckSize) {
    return "a deal has 52 cards, this one has " + std::to_string(pile.Cards.size());
  }
  bool seen[kDeckSize] = {};
  for (std::size_t i = 0; i < pile.Cards.size(); ++i) {
    const Card& c = pile.Cards[i];
    const int suit = static_cast<int>(c.Suit), rank = static_cast<int>(c.Rank);
    // Must come before CardNumber, whose result indexes seen: suit 0 with rank 0 would give -1.
    if (suit < 0 || suit > 3 || rank < 1 || rank > 13) {
      return "card " + std::to_string(i + 1) + " is not a card of the deck";
    }
    const int n = CardNumber(c);
    if (seen[n]) return "card " + std::to_string(i + 1) + " (" + CardName(n) + ") occurs twice";
    seen[n] = true;
  }
  return {};
}

// Beyond 2^53 a double cannot hold every integer, so neighbouring numbers can round to the same
// seed and give the same deal.
Pile DealOfNumber(std::int64_t number) { return RandomPile::Decode(static_cast<double>(number)); }

std::optional<Pile> ParseDeal(std::string_view text, std::string& error) {
  error.clear();
  if (text.empty()) {
    error = "an empty deal: give a number or 52 card letters";
    return std::nullopt;
  }
  // A lone "-" has no digits, so it goes on to the letter check and is rejected there.
  const bool numeric = text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string_view::npos &&
                       text.size() > (text[0] == '-' ? 1u : 0u);
  if (numeric) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) {
      error = "deal number '" + std::string(text) + "' does not fit a signed 64-bit integer";
      return std::nullopt;
    }
    return DealOfNumber(n);
  }
  // Checked before decoding so that the error can name the 1-based position; a wrong card count or
  // a repeat is left to DeckProblem.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiCard::ascii.find(text[i]) == std::string_view::npos) {
      error = "'" + std::string(1, text[i]) + "' at position " + std::to_string(i + 1) +
              " is not a card letter (A-Z, a-z)";
      return std::nullopt;
    }
  }
  Pile pile = AsciiPile::Decode(text);
  if (auto problem = DeckProblem(pile); !problem.empty()) {
    error = problem;
    return std::nullopt;
  }
  return pile;
}

}  // namespace SolitaireSeed
