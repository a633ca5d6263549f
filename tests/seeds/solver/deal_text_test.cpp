// Deals as tools and scripts give them: a number or 52 card letters.
#include <gtest/gtest.h>

#include "seeds/cards/pile_codec.h"
#include "seeds/random/random_pile.h"
#include "seeds/solver/klondike_deal.h"

using namespace SolitaireSeed;

// Each row either names no error, and then the text must parse to a full deck, or gives a fragment
// that the message must contain.
TEST(DealText, NumbersAndLettersAndWhyNot) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: accepted
  };
  // The length stays 52, so only the letter that now stands twice can be refused.
  std::string repeated(AsciiCard::ascii);
  repeated[51] = 'A';
  std::string badLetter(AsciiCard::ascii);
  // Index 10 counts from zero; the message counts from one and says 11.
  badLetter[10] = '!';
  const Case cases[] = {
      {"1", nullptr},
      {"-5", nullptr},
      {"9223372036854775807", nullptr},
      {std::string(AsciiCard::ascii), nullptr},
      {"9223372036854775808", "does not fit"},
      {"", "empty deal"},
      {"-", "not a card letter"},
      {std::string(AsciiCard::ascii.substr(0, 51)), "has 51"},
      {repeated, "occurs twice"},
      {badLetter, "position 11 is not a card letter"},
      {"12a", "not a card letter"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto pile = ParseDeal(c.text, error);
    if (!c.error) {
      EXPECT_TRUE(pile.has_value()) << c.text << ": " << error;
      if (pile) {
        // An empty text from DeckProblem means a whole deck.
        EXPECT_EQ(DeckProblem(*pile), "");
      }
    } else {
      EXPECT_FALSE(pile.has_value()) << c.text;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
  std::string error;
  // A number is the deal the game makes from it.
  EXPECT_EQ(AsciiPile::Encode(*ParseDeal("1", error)), "QAvPGFOryVewXcuoDgYbkdCiMhqLItaTZJNKmnEzfHBWxsjpUSRl");
  // Zero is a deal number like the rest, not a failed parse.
  EXPECT_EQ(AsciiPile::Encode(*ParseDeal("0", error)), AsciiPile::Encode(RandomPile::Decode(0.0)));
}

TEST(DealText, CardNames) {
  EXPECT_EQ(CardName(0), "Ac");
  // Thirteen cards to a suit: 22 = 13 + 9, the tenth diamond.
  EXPECT_EQ(CardName(22), "Td");
  EXPECT_EQ(CardName(51), "Ks");
  // One past the last card gives a placeholder, not a read out of range.
  EXPECT_EQ(CardName(52), "??");
  for (int c = 0; c < kDeckSize; ++c) EXPECT_EQ(ParseCardName(CardName(c)), c);
  // A ten is written T, so the digit 1 is no rank.
  EXPECT_EQ(ParseCardName("1c"), -1);
  EXPECT_EQ(ParseCardName("Ax"), -1);
  EXPECT_EQ(ParseCardName("A"), -1);
}
