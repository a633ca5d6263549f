/*
 * Defines the numbering that ties a seed type to its game mode and draw count, plus the name
 * tables that let enum values be read from text. The helper converts between the three enums by
 * arithmetic alone, so their numeric values are part of the logic and must change together. Each
 * EnumNames overload feeds SeedEnumTable, which reshapes it into name and number pairs at compile
 * time.
 */
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/core/enum_names.h"

namespace SolitaireSeed {

// A seed table's type: game mode and draw count.
enum class ESeedType : std::int32_t {
  // Odd numbers are Draw1 and even ones Draw3, with one consecutive pair per game mode; a new type
  // must extend this pattern.
  Normal_Draw1 = 1,
  Normal_Draw3 = 2,
  DayChallenge_Draw1 = 3,
  DayChallenge_Draw3 = 4,
  ActiveNormal_Draw1 = 5,
  ActiveNormal_Draw3 = 6,
};
constexpr auto EnumNames(ESeedType) {
  using enum ESeedType;
  return engine::MakeEnumNames<ESeedType>({{"Normal_Draw1", Normal_Draw1}, {"Normal_Draw3", Normal_Draw3},
      {"DayChallenge_Draw1", DayChallenge_Draw1}, {"DayChallenge_Draw3", DayChallenge_Draw3},
      {"ActiveNormal_Draw1", ActiveNormal_Draw1}, {"ActiveNormal_Draw3", ActiveNormal_Draw3}});
}

enum class EGameType : std::int32_t { Normal = 0, DayChallenge = 1, ActiveNormal = 2 };
constexpr auto EnumNames(EGameType) {
  using enum EGameType;
  return engine::MakeEnumNames<EGameType>({{"Normal", Normal}, {"DayChallenge", DayChallenge},
      {"ActiveNormal", ActiveNormal}});
}

// Draw3 has the value 2, so the number is not the count of cards drawn.
enum class EDraw : std::int32_t { Draw1 = 1, Draw3 = 2 };
constexpr auto EnumNames(EDraw) {
  using enum EDraw;
  return engine::MakeEnumNames<EDraw>({{"Draw1", Draw1}, {"Draw3", Draw3}});
}

enum class ESeedDifficulty : std::int32_t {
  Temp = 0,
  Difficulty1 = 1,
  Difficulty2 = 2,
  Difficulty3 = 3,
  Difficulty4 = 4,
  Difficulty5 = 5,
  Difficulty6 = 6,
  // Far outside 0 to 6, so a difficulty cannot be used unchecked as an array index.
  Newbie = 1000,
};
constexpr auto EnumNames(ESeedDifficulty) {
  using enum ESeedDifficulty;
  return engine::MakeEnumNames<ESeedDifficulty>({{"Temp", Temp}, {"Difficulty1", Difficulty1},
      {"Difficulty2", Difficulty2}, {"Difficulty3", Difficulty3}, {"Difficulty4", Difficulty4},
      {"Difficulty5", Difficulty5}, {"Difficulty6", Difficulty6}, {"Newbie", Newbie}});
}

// The names and numbers of a seed enum as the table readers match them, made
// from the enum's one name table above.
template <class E>
constexpr auto SeedEnumTable() {
  constexpr auto names = EnumNames(E{});
  std::array<std::pair<std::string_view, std::int32_t>, names.size()> out{};
  for (std::size_t i = 0; i < names.size(); ++i) out[i] = {names[i].name, static_cast<std::int32_t>(names[i].value)};
  return out;
}

class SeedConfigItem;

class SeedConfigHelper {
 public:
  static EDraw GetDraw(ESeedType seedType) {
    return (static_cast<std::int32_t>(seedType) % 2 != 0) ? EDraw::Draw1 : EDraw::Draw3;
  }
  static EGameType GetGameType(ESeedType seedType) {
    // Types start at 1, hence the subtraction: 3 and 4 give 2 / 2 and 3 / 2, both 1, DayChallenge.
    return static_cast<EGameType>((static_cast<std::int32_t>(seedType) - 1) / 2);
  }
  static ESeedType GetSeedType(EGameType gameType, EDraw draw) {
    // Inverse of the two getters: DayChallenge with Draw3 gives 1 * 2 + 1 + 1 = 4,
    // DayChallenge_Draw3.
    return static_cast<ESeedType>(static_cast<std::int32_t>(gameType) * 2 + (draw == EDraw::Draw1 ? 0 : 1) + 1);
  }
  static EDraw GetDraw(const SeedConfigItem& item);
  static EGameType GetGameType(const SeedConfigItem& item);
};

}  // namespace SolitaireSeed
