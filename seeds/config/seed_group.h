// All items of one seed type, indexed by difficulty or by daily-challenge key.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "seeds/config/seed_config_item.h"

namespace SolitaireSeed {

class SeedGroup {
 public:
  explicit SeedGroup(ESeedType seedType) : SeedType(seedType) {}

  ESeedType SeedType;
  std::vector<SeedConfigItemPtr> Items;                                  // normal types
  std::map<ESeedDifficulty, std::vector<SeedConfigItemPtr>> ItemDic;      // normal types
  absl::flat_hash_map<std::string, SeedConfigItemPtr> DailyChaItemDic;  // challenge types

  // Challenge types (3 and 4) go by their day key, all others by difficulty.
  void AddSeedItem(const SeedConfigItemPtr& item);
  void AddNorSeedItem(const SeedConfigItemPtr& item);
  // Keeps the first item of a repeated key and logs a warning.
  void AddChaSeedItem(const SeedConfigItemPtr& item);

  // "<dateId>-<rankId>", e.g. "405-2".
  static std::string GetDailyChallengeKey(std::int32_t dateId, std::int32_t rankId);
  // nullptr when there is no such difficulty.
  const std::vector<SeedConfigItemPtr>* GetDifficultyItems(ESeedDifficulty difficulty) const;
  SeedConfigItemPtr GetChallengeSeedItem(std::int32_t dateId, std::int32_t rankId) const;
};

}  // namespace SolitaireSeed
