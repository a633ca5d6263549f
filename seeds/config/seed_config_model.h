// The seed tables, indexed by type, difficulty and daily-challenge key, and the
// tuning constants that switch seed deals on per mode and weight the difficulty
// draws. Filled once at start-up; new tables take effect at the next start.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <absl/container/flat_hash_map.h>
#include <vector>

#include "seeds/config/seed_config_item.h"
#include "seeds/config/seed_constant.h"
#include "seeds/config/seed_group.h"
#include "seeds/config/seed_services.h"
#include "seeds/random/clock_random.h"

namespace SolitaireSeed {

class SeedConfigModel {
 public:
  SeedServices services;

  ClockRandom random;
  std::optional<std::vector<SeedConfigItemPtr>> items;  // null until a source was read
  // Open addressing: 80,000 keys are inserted at every start.
  absl::flat_hash_map<std::string, SeedConfigItemPtr> itemDic;
  std::map<ESeedType, std::shared_ptr<SeedGroup>> seedGroupDic;
  std::int32_t LimitOpenIndex = 0;
  std::map<std::int32_t, std::shared_ptr<SeedConstant>> seedConstantDic;
  std::shared_ptr<SeedConstant> CurSeedConstant;

  // Tables, then constants, then Normal_Draw1 made current. Malformed constants
  // and repeated item keys throw.
  void InitModel();
  void LoadConstantConfig();
  void InitNewConstantConfig();
  void InitSeedConstant(const std::string& text);
  // nullptr for an empty text; a row without "-" throws IndexError.
  std::shared_ptr<SeedProbConstant> InitSeedProbConstant(const std::string& text);
  void UpdateCurSeedConstant(ESeedType seedType);
  bool IsOpen() const;

  // "<seedId>-<seedType>", e.g. "A1007-2".
  static std::string GetSeedItemKey(const std::string& seedId, ESeedType seedType);
  SeedConfigItemPtr GetSeedItem(const std::string& seedId, ESeedType seedType) const;
  std::shared_ptr<SeedGroup> GetSeedGroup(EGameType gameType, EDraw draw) const;
  const std::vector<SeedConfigItemPtr>* GetItems(EGameType gameType, EDraw draw, ESeedDifficulty difficulty) const;
  SeedConfigItemPtr RandomSeedItem(EGameType gameType, EDraw draw, ESeedDifficulty difficulty);
  bool IsNewUserLevel(EGameType gameType, EDraw draw, std::int32_t enterCount) const;
  SeedConfigItemPtr GetNewbieSeed(EGameType gameType, EDraw draw, std::int32_t gameCount) const;

  // Needs a current constant with at least one row (ArgumentError otherwise).
  std::shared_ptr<SeedProbConstant> GetSeedProbConstant(std::int32_t todayCount) const;
  ESeedDifficulty RandomDifficulty(std::int32_t todayCount);
  // The difficulty that the draw r in [0, 99] gives with this row's weights.
  static ESeedDifficulty PickDifficulty(const SeedProbConstant& row, std::int32_t r);

  std::vector<SeedConfigItemPtr> LoadCacheConfig();
  std::vector<SeedConfigItemPtr> LoadPackageConfig();
};

}  // namespace SolitaireSeed
