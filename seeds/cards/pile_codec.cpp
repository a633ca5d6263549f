/*
 * Converts cards and whole deals between integer suit and rank pairs and three text forms. The
 * pile codecs walk the text or the cards in order and leave each card to the matching card codec,
 * so the order of the deal is kept. Decoding lets odd values through as odd cards, while the
 * letter and card-code encoders refuse them because they index a fixed alphabet. The JSON form is
 * read through NormalPileData but written directly as text, so the key names and their order stand
 * in both to_json and NormalPile::Encode and must be changed together.
 */
#include "seeds/cards/pile_codec.h"

#include "seeds/util/errors.h"
#include "seeds/util/json_util.h"
#include "seeds/util/text.h"

namespace SolitaireSeed {

namespace {

std::int32_t SuitOf(const Card& c) { return static_cast<std::int32_t>(c.Suit); }
std::int32_t RankOf(const Card& c) { return static_cast<std::int32_t>(c.Rank); }

// The alphabet runs through 13 ranks per suit: index 37 ('l') gives suit 37 / 13 = 2 and rank 37 %
// 13 + 1 = 12, the queen of hearts.
Card FromLetterIndex(std::int32_t i) {
  // Truncating division: index -1 (not a letter) gives suit 0 and rank 0.
  return Card(i / 13, i % 13 + 1);
}

std::int32_t LetterIndex(char letter) {
  std::size_t pos = AsciiCard::ascii.find(letter);
  return pos == std::string_view::npos ? -1 : static_cast<std::int32_t>(pos);
}

std::string TypeName(const nlohmann::ordered_json& j) { return j.type_name(); }

}  // namespace

Card AsciiCard::GetCard(std::string_view letter) { return FromLetterIndex(letter.empty() ? -1 : LetterIndex(letter[0])); }
Card AsciiCard::GetCard(char letter) { return FromLetterIndex(LetterIndex(letter)); }

// Inverse of FromLetterIndex: suit 2, rank 12 gives 2 * 13 + 12 - 1 = 37, 'l'. Suit and rank are
// tested one by one because the index alone would hide a bad pair: suit 0 with rank 14 gives 13,
// the ace of diamonds. The sum is taken in 64 bits since a card may hold any 32-bit values.
char AsciiCard::ToChar(const Card& card) {
  std::int64_t index = std::int64_t(SuitOf(card)) * 13 + RankOf(card) - 1;
  if (SuitOf(card) < 0 || SuitOf(card) > 3 || RankOf(card) < 1 || RankOf(card) > 13 || index < 0 || index >= 52) {
    throw IndexError("Index was outside the bounds of the array (card " + std::to_string(SuitOf(card)) + "/" +
                     std::to_string(RankOf(card)) + ").");
  }
  return ascii[static_cast<std::size_t>(index)];
}

std::string AsciiCard::ToString(const Card& card) { return std::string(1, ToChar(card)); }

Card NumberCard::GetCard(std::string_view text) {
  if (text.size() < 3) throw IndexError("Index was outside the bounds of the array (number card '" + std::string(text) + "').");
  std::int32_t rankValue = ParseInt32(text.substr(0, 2));
  // 49 is the code of '1', as suits are written one higher than stored: "123" gives rank 12 and
  // suit 2. The digit is not checked, so another character gives a suit outside the enum.
  std::int32_t suitValue = static_cast<unsigned char>(text[2]) - 49;
  return Card(suitValue, rankValue);
}

std::string NumberCard::ToString(const Card& card) {
  std::string rank = std::to_string(RankOf(card));
  // The sign is set aside so that zeros go between it and the digits: rank 5 gives "05", rank -5
  // gives "-05". A rank outside two characters makes the text longer than the three that
  // NumberPile::Decode steps by.
  bool neg = rank[0] == '-';
  std::string digits = neg ? rank.substr(1) : rank;
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return (neg ? "-" : "") + digits + std::to_string(std::int64_t(SuitOf(card)) + 1);
}

Card NormalCard::GetCard(std::string_view code) {
  if (code.size() < 2) throw IndexError("Index was outside the bounds of the array (card code '" + std::string(code) + "').");
  std::int32_t suitValue = static_cast<unsigned char>(code[0]) - 48;
  // The position in the rank string plus one is the rank, with '0' standing for ten: "20" finds
  // position 9 and gives rank 10 of suit 2. An unknown character gives rank 0, EMPTY.
  std::size_t pos = rank.find(code[1]);
  std::int32_t rankValue = pos == std::string_view::npos ? 0 : static_cast<std::int32_t>(pos) + 1;
  return Card(suitValue, rankValue);
}

std::string NormalCard::ToString(const Card& card) {
  std::int32_t s = SuitOf(card), r = RankOf(card);
  if (s < 0 || s > 3 || r < 1 || r > 13) {
    throw IndexError("Index was outside the bounds of the array (card " + std::to_string(s) + "/" + std::to_string(r) + ").");
  }
  std::string out(2, '0');
  out[0] = static_cast<char>('0' + s);
  out[1] = rank[static_cast<std::size_t>(r - 1)];
  return out;
}

Pile AsciiPile::Decode(std::string_view text) {
  Pile pile;
  pile.Cards.reserve(text.size());
  for (char c : text) pile.Cards.push_back(AsciiCard::GetCard(c));
  return pile;
}

std::string AsciiPile::Encode(const Pile& pile) {
  std::string out;
  out.reserve(pile.Cards.size());
  for (const Card& c : pile.Cards) out += AsciiCard::ToChar(c);
  return out;
}

Pile NumberPile::Decode(std::string_view text) {
  Pile pile;
  pile.Cards.reserve(text.size() / 3);
  // A tail of one or two characters still reaches GetCard, which throws.
  for (std::size_t i = 0; i < text.size(); i += 3) pile.Cards.push_back(NumberCard::GetCard(text.substr(i, 3)));
  return pile;
}

std::string NumberPile::Encode(const Pile& pile) {
  std::string out;
  out.reserve(pile.Cards.size() * 3);
  for (const Card& c : pile.Cards) out += NumberCard::ToString(c);
  return out;
}

void to_json(nlohmann::ordered_json& j, const NormalPileData& data) {
  j = nlohmann::ordered_json::object();
  j["seed"] = data.seed;
  if (data.seedId) {
    j["seedId"] = *data.seedId;
  } else {
    j["seedId"] = nullptr;
  }
  if (data.seedStrArr) {
    j["seedStrArr"] = *data.seedStrArr;
  } else {
    j["seedStrArr"] = nullptr;
  }
}

// Starts from a fresh value, so nothing from an earlier use of data survives. A key that is
// missing or null keeps its default, while a value of the wrong kind throws JsonError.
void from_json(const nlohmann::ordered_json& j, NormalPileData& data) {
  data = NormalPileData{};
  if (!j.is_object()) throw JsonError("NormalPileData: expected a JSON object, got " + TypeName(j));
  if (const auto* seed = FindKeyIgnoreCase(j, "seed"); seed && !seed->is_null()) {
    if (seed->is_number_integer()) {
      data.seed = seed->get<std::int64_t>();
    } else if (seed->is_string()) {
      try {
        data.seed = ParseInt64(seed->get<std::string>());
      } catch (const SeedError& e) {
        throw JsonError(std::string("NormalPileData: seed: ") + e.what());
      }
    } else {
      throw JsonError("NormalPileData: seed must be an integer, got " + TypeName(*seed));
    }
  }
  if (const auto* id = FindKeyIgnoreCase(j, "seedId"); id && !id->is_null()) {
    if (id->is_string()) {
      data.seedId = id->get<std::string>();
    } else if (id->is_primitive()) {
      // A number or boolean is kept as its JSON text, so 1024 becomes "1024".
      data.seedId = id->dump();
    } else {
      throw JsonError("NormalPileData: seedId must be a string, got " + TypeName(*id));
    }
  }
  if (const auto* arr = FindKeyIgnoreCase(j, "seedStrArr"); arr && !arr->is_null()) {
    if (!arr->is_array()) throw JsonError("NormalPileData: seedStrArr must be an array, got " + TypeName(*arr));
    std::vector<std::string> codes;
    codes.reserve(arr->size());
    for (const auto& e : *arr) {
      if (!e.is_string()) throw JsonError("NormalPileData: seedStrArr holds a " + TypeName(e) + ", not a card code");
      codes.push_back(e.get<std::string>());
    }
    data.seedStrArr = std::move(codes);
  }
}

Pile NormalPile::Decode(std::string_view json) {
  NormalPileData data;
  try {
    // Errors of the JSON library become JsonError, so callers need not know the library's own
    // exception types.
    data = nlohmann::ordered_json::parse(json).get<NormalPileData>();
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
  return Decode(data);
}

Pile NormalPile::Decode(const NormalPileData& data) {
  if (!data.seedStrArr) throw JsonError("NormalPileData has no seedStrArr");
  Pile pile;
  pile.Cards.reserve(data.seedStrArr->size());
  for (const std::string& code : *data.seedStrArr) pile.Cards.push_back(NormalCard::GetCard(code));
  return pile;
}

// Only the first run counts and a sign is not part of it: "a12-34" gives 12 and "-7" gives 7.
std::int64_t NormalPile::SeedNumber(const std::optional<std::string>& seedId) {
  if (!seedId || seedId->empty()) return 0;
  const std::string& s = *seedId;
  std::size_t start = 0;
  while (start < s.size() && !(s[start] >= '0' && s[start] <= '9')) ++start;
  if (start == s.size()) return 0;
  std::size_t end = start;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  return ParseInt64(std::string_view(s).substr(start, end - start));
}

std::string NormalPile::Encode(const Pile& pile, const std::optional<std::string>& seedId) {
  // Written by hand: this runs for every deal served, and the layout is fixed.
  std::string out;
  // Five characters per card: two for the code, two quotes and a comma. The rest is an estimate,
  // and the string grows if it falls short.
  out.reserve(48 + (seedId ? seedId->size() : 4) + pile.Cards.size() * 5);
  out += "{\"seed\":";
  out += std::to_string(SeedNumber(seedId));
  out += ",\"seedId\":";
  if (seedId) {
    // The library adds the quotes and escapes. With the replace handler, bytes that are not valid
    // UTF-8 become replacement characters; the default handler would throw.
    out += nlohmann::ordered_json(*seedId).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } else {
    out += "null";
  }
  out += ",\"seedStrArr\":[";
  for (std::size_t i = 0; i < pile.Cards.size(); ++i) {
    if (i) out += ',';
    out += '"';
    out += NormalCard::ToString(pile.Cards[i]);
    out += '"';
  }
  out += "]}";
  return out;
}

}  // namespace SolitaireSeed
