// Klondike deals as the solver and the move checker see them: a deal is 52
// distinct cards in pick order, laid out column by column (column 1 gets card 0,
// column 2 cards 1-2, ..., the last card of each column face up) with cards
// 28..51 left in the stock, card 28 on top. Card names in move texts are the
// rank ("A23456789TJQK") followed by the suit ("cdhs").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "seeds/cards/card.h"

namespace SolitaireSeed {

// Card numbers 0..51 are the letter-form index: suit * 13 + rank - 1.
inline constexpr int kDeckSize = 52;
inline constexpr int kColumns = 7;
inline constexpr int kTableauCards = 28;

inline int CardNumber(const Card& c) { return static_cast<int>(c.Suit) * 13 + static_cast<int>(c.Rank) - 1; }
inline constexpr int SuitOf(int card) { return card / 13; }
inline constexpr int RankOf(int card) { return card % 13 + 1; }
inline constexpr bool IsRed(int card) { return SuitOf(card) == 1 || SuitOf(card) == 2; }

// "Th" for the ten of hearts; "??" for a number outside the deck.
std::string CardName(int card);
// The card number of a name such as "Th", or -1.
int ParseCardName(std::string_view name);

// Empty when the pile is a full deck (52 distinct cards of the deck), else why not.
std::string DeckProblem(const Pile& pile);

// A deal given on a command line or by a script: a decimal number (the deal of
// that seed number, as SeedSystem.RandomSeed makes it; 0 is the deal of seed 0,
// not of the clock) or 52 distinct letters of the seed tables' card alphabet.
// Returns the deal, or nothing with `error` set.
std::optional<Pile> ParseDeal(std::string_view text, std::string& error);
// The deal of a seed number.
Pile DealOfNumber(std::int64_t number);

}  // namespace SolitaireSeed
