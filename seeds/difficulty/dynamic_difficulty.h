// Configured difficulty curves: the scripts place the player in a layer and
// name a curve; the count of today's games picks a position on the curve and so
// a difficulty. Read from the constants "seed_computer_figure" (curves) and
// "seed_computer_level_index" (layering), once at start-up.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "seeds/config/seed_services.h"

namespace SolitaireSeed {

struct DifficultyLineData {
  std::int32_t lineFlag = 0;
  bool isOpen = false;
  std::vector<std::int32_t> difficultyList;

  // '<curve>=<open>-<d1>;<d2>;...'. False for the wrong shape; malformed
  // numbers throw FormatError/OverflowError.
  bool parse(std::string_view text);
};

struct LevelDifficultyData {
  std::int32_t level = 0;
  std::int32_t startIndex = 0;
  std::int32_t endIndex = 0;

  // '<level>,<start>,<end>'. False unless exactly three parts.
  bool parse(std::string_view text);
};

struct LayerLevelData {
  float layer = 0.0f;
  std::vector<std::shared_ptr<LevelDifficultyData>> levelDifficultyList;

  // '<layer>-<band>-<band>...'. A layer value that is not a number ("." as the
  // decimal separator, whatever the locale) leaves the entry without bands.
  void parse(std::string_view text);
  // The curve position for the count of today's games; 0 without bands.
  std::int32_t GetDynamicIndex(std::int32_t enterCount) const;
};

class DynamicDifficultyModel {
 public:
  SeedServices services;

  std::map<std::int32_t, std::shared_ptr<DifficultyLineData>> difficultyLineDic;
  std::map<std::int32_t, std::vector<std::shared_ptr<LayerLevelData>>> layerDifficultyDic;

  // Malformed numbers and repeated curve or scheme numbers throw.
  void InitModel();
  bool CheckLineIsOpen(std::int32_t lineFlag) const;
  // 0 when no dynamic difficulty applies.
  std::int32_t GetDynamicDifficulty(std::int32_t layerFlag, float layer, std::int32_t lineFlag,
                                    std::int32_t todayEnterCount) const;
};

}  // namespace SolitaireSeed
