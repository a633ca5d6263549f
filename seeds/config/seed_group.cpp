/*
 * Files each item under one of two indexes chosen by its own draw_type, and answers lookups by
 * difficulty or by day and rank. Challenge items never enter the difficulty index or the plain
 * list.
 */
#include "seeds/config/seed_group.h"

#include "seeds/util/log.h"

namespace SolitaireSeed {

void SeedGroup::AddSeedItem(const SeedConfigItemPtr& item) {
  if (item->draw_type == ESeedType::DayChallenge_Draw1 || item->draw_type == ESeedType::DayChallenge_Draw3) {
    AddChaSeedItem(item);
  } else {
    AddNorSeedItem(item);
  }
}

void SeedGroup::AddNorSeedItem(const SeedConfigItemPtr& item) {
  Items.push_back(item);
  ItemDic[item->seed_tep].push_back(item);
}

void SeedGroup::AddChaSeedItem(const SeedConfigItemPtr& item) {
  // The dash keeps keys apart: day 1 rank 23 and day 12 rank 3 would both read "123" without it.
  std::string key = GetDailyChallengeKey(item->date_id, item->rank_id);
  if (!DailyChaItemDic.emplace(key, item).second) Log::W("dailyChallenge seed " + key + " 重复!!!!!!");
}

std::string SeedGroup::GetDailyChallengeKey(std::int32_t dateId, std::int32_t rankId) {
  return std::to_string(dateId) + "-" + std::to_string(rankId);
}

const std::vector<SeedConfigItemPtr>* SeedGroup::GetDifficultyItems(ESeedDifficulty difficulty) const {
  auto it = ItemDic.find(difficulty);
  // Points into the group's own map, so it must not outlive the group.
  return it == ItemDic.end() ? nullptr : &it->second;
}

SeedConfigItemPtr SeedGroup::GetChallengeSeedItem(std::int32_t dateId, std::int32_t rankId) const {
  auto it = DailyChaItemDic.find(GetDailyChallengeKey(dateId, rankId));
  return it == DailyChaItemDic.end() ? nullptr : it->second;
}

}  // namespace SolitaireSeed
