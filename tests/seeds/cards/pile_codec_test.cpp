/*
 * Pins the three text forms of a card and of a pile: one letter, three digits, or a two-character
 * code inside a JSON record. The card tests fix the mapping and how bad input behaves in each
 * direction, and the pile tests then cover joining cards into one string or record, splitting them
 * back, and deriving the numeric seed from an id. Encoding and decoding are checked against
 * literal text as well as against each other, because a round trip alone would pass if both sides
 * shared the same mistake.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seeds/cards/pile_codec.h"
#include "seeds/util/errors.h"

using namespace SolitaireSeed;

namespace {

// The order matters: suit by suit, ace to king, so a card sits at suit * 13 + rank - 1, the same
// order as the letter alphabet.
Pile AllCards() {
  Pile p;
  for (int s = 0; s < 4; ++s)
    for (int r = 1; r <= 13; ++r) p.Cards.emplace_back(s, r);
  return p;
}

}  // namespace

// The ten of hearts (suit 2, rank 10) shows the differences: position 2 * 13 + 9 = 35 gives "j",
// the number form puts the rank first and counts suits from one ("10" then "3"), and the code puts
// the zero-based suit first ("2" then "0").
TEST(CardFormsTest, ExampleTable) {
  struct Case {
    Card card;
    const char* letter;
    const char* number;
    const char* code;
  } cases[] = {
      {{ESuit::CLUBS, ERank::ACE}, "A", "011", "01"},   {{ESuit::CLUBS, ERank::KING}, "M", "131", "0K"},
      {{ESuit::DIAMONDS, ERank::ACE}, "N", "012", "11"}, {{ESuit::HEARTS, ERank::TEN}, "j", "103", "20"},
      {{ESuit::SPADES, ERank::QUEEN}, "y", "124", "3Q"}, {{ESuit::SPADES, ERank::KING}, "z", "134", "3K"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsciiCard::ToString(c.card), c.letter);
    EXPECT_EQ(NumberCard::ToString(c.card), c.number);
    EXPECT_EQ(NormalCard::ToString(c.card), c.code);
    EXPECT_EQ(AsciiCard::GetCard(c.letter), c.card);
    EXPECT_EQ(NumberCard::GetCard(c.number), c.card);
    EXPECT_EQ(NormalCard::GetCard(c.code), c.card);
  }
}

TEST(CardFormsTest, AllCardsRoundTripInEveryForm) {
  const Pile all = AllCards();
  for (const Card& c : all.Cards) {
    EXPECT_EQ(AsciiCard::GetCard(AsciiCard::ToString(c)), c);
    EXPECT_EQ(NumberCard::GetCard(NumberCard::ToString(c)), c);
    EXPECT_EQ(NormalCard::GetCard(NormalCard::ToString(c)), c);
  }
  EXPECT_EQ(AsciiPile::Encode(all), AsciiCard::ascii);
  EXPECT_EQ(AsciiPile::Decode(AsciiPile::Encode(all)).Cards, all.Cards);
  EXPECT_EQ(NumberPile::Decode(NumberPile::Encode(all)).Cards, all.Cards);
  EXPECT_EQ(NormalPile::Decode(NormalPile::Encode(all, "7")).Cards, all.Cards);
  // 52 cards at a fixed three characters each.
  EXPECT_EQ(NumberPile::Encode(all).size(), 156u);
}

TEST(CardFormsTest, DecodingDoesNotValidate) {
  EXPECT_EQ(AsciiCard::GetCard("!"), Card(ESuit::CLUBS, ERank::EMPTY));
  EXPECT_EQ(NumberCard::GetCard("101"), Card(ESuit::CLUBS, ERank::TEN));
  EXPECT_EQ(NormalCard::GetCard("20"), Card(ESuit::HEARTS, ERank::TEN));  // "0" is the ten
  EXPECT_EQ(NormalCard::GetCard("2X"), Card(ESuit::HEARTS, ERank::EMPTY));
  // The suit digit is kept as read, even beyond the four real suits.
  EXPECT_EQ(static_cast<int>(NormalCard::GetCard("7K").Suit), 7);
  // A non-digit and a text that is too short raise different errors.
  EXPECT_THROW(NumberCard::GetCard("1x1"), FormatError);
  EXPECT_THROW(NumberCard::GetCard("10"), IndexError);
  EXPECT_THROW(NormalCard::GetCard("2"), IndexError);
}

TEST(CardFormsTest, EncodingACardOutsideTheDeckThrows) {
  // Each card is just outside one bound. Rank 14 of suit 0 would land on position 13, the ace of
  // diamonds, so checking the position alone would not catch it.
  const Card bad[] = {Card(ESuit::CLUBS, ERank::EMPTY), Card(0, 14), Card(4, 1), Card(-1, 5)};
  for (const Card& c : bad) {
    EXPECT_THROW(AsciiCard::ToString(c), IndexError);
    EXPECT_THROW(NormalCard::ToString(c), IndexError);
  }
  // The number form formats whatever it is given.
  EXPECT_EQ(NumberCard::ToString(Card(ESuit::CLUBS, ERank::EMPTY)), "001");
  // Rank 20, then suit 5 + 1.
  EXPECT_EQ(NumberCard::ToString(Card(5, 20)), "206");
}

TEST(PileFormsTest, WorkedExampleAndEmptyPiles) {
  Pile p;
  p.Cards = {Card(ESuit::CLUBS, ERank::ACE), Card(ESuit::HEARTS, ERank::TEN), Card(ESuit::SPADES, ERank::KING)};
  EXPECT_EQ(AsciiPile::Encode(p), "Ajz");
  EXPECT_EQ(NumberPile::Encode(p), "011103134");
  EXPECT_EQ(NormalPile::Encode(p, "42"), R"({"seed":42,"seedId":"42","seedStrArr":["01","20","3K"]})");

  Pile empty;
  EXPECT_EQ(AsciiPile::Encode(empty), "");
  EXPECT_EQ(NumberPile::Encode(empty), "");
  EXPECT_TRUE(AsciiPile::Decode("").Cards.empty());
  EXPECT_TRUE(NumberPile::Decode("").Cards.empty());
  EXPECT_EQ(NormalPile::Encode(empty, ""), R"({"seed":0,"seedId":"","seedStrArr":[]})");
  EXPECT_EQ(NormalPile::Encode(empty, nullptr), R"({"seed":0,"seedId":null,"seedStrArr":[]})");
  // One whole group, "011", then a remainder of two characters.
  EXPECT_THROW(NumberPile::Decode("01110"), IndexError);
}

// The minus sign is not part of the run, a later run is ignored, and leading zeros drop out.
TEST(PileFormsTest, SeedNumberIsTheFirstDigitRun) {
  struct Case {
    const char* id;
    std::int64_t seed;
  } cases[] = {{"-17", 17},
               {"lvl3_seed250", 3},
               {"A1007", 1007},
               {"abc", 0},
               {"", 0},
               {"9223372036854775807", 9223372036854775807LL},
               {"x007y", 7}};
  for (const Case& c : cases) {
    std::string json = NormalPile::Encode(Pile{}, c.id);
    // The id is pasted in unescaped, so table entries must not contain quotes or backslashes.
    EXPECT_EQ(json, R"({"seed":)" + std::to_string(c.seed) + R"(,"seedId":")" + c.id + R"(","seedStrArr":[]})");
  }
  // One above the largest 64-bit signed value throws instead of wrapping.
  EXPECT_THROW(NormalPile::Encode(Pile{}, "9223372036854775808"), OverflowError);
  // Texts that need escaping stay valid JSON.
  EXPECT_EQ(NormalPile::Encode(Pile{}, "a\"b\\c"), R"({"seed":0,"seedId":"a\"b\\c","seedStrArr":[]})");
}

TEST(PileFormsTest, NormalDecodeReadsTheRecord) {
  // Other keys ignored, keys matched without regard to case, seed and id unused.
  Pile p = NormalPile::Decode(R"({"SEEDSTRARR":["3K","01"],"extra":1,"seed":"12"})");
  ASSERT_EQ(p.Cards.size(), 2u);
  EXPECT_EQ(p.Cards[0], Card(ESuit::SPADES, ERank::KING));

  // The seed and id may be absent; only the card list is required.
  NormalPileData data = nlohmann::ordered_json::parse(R"({"seedStrArr":[]})").get<NormalPileData>();
  EXPECT_EQ(data.seed, 0);
  EXPECT_FALSE(data.seedId.has_value());

  // The list is missing, null, not an array or holds a number; the text is not JSON; or the seed
  // is text that is not numeric, unlike "12" above.
  for (const char* bad : {R"({"seed":1})", R"({"seedStrArr":null})", R"({"seedStrArr":"01"})", "not json",
                          R"({"seedStrArr":[1]})", R"({"seed":"x","seedStrArr":[]})"}) {
    EXPECT_THROW(NormalPile::Decode(bad), JsonError) << bad;
  }
  EXPECT_THROW(NormalPile::Decode(NormalPileData{}), JsonError);
}
