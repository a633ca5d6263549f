// Play history: the last SEED_MAX seed ids served, persisted in the player
// preferences so that the same deal is not served again soon.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SolitaireSeed {

class SeedConfigItem;

// The persisted record: {"HistorySeedIds":[...]}, oldest first.
struct SeedVO {
  std::vector<std::string> HistorySeedIds;
};

// The game in progress.
struct PlaySeedData {
  int64_t Time = 0;  // Unix seconds when the game started
  std::shared_ptr<SeedConfigItem> Item;
};

class SeedModel {
 public:
  static constexpr int SEED_MAX = 30;
  static constexpr const char* KEY = "SEED_MODLE_KEY";

  SeedVO vo;
  std::shared_ptr<PlaySeedData> playData;

  // Reads the history from the preferences; a stored text that is not valid
  // JSON throws (nlohmann::json::parse_error).
  void InitModel();
  const std::vector<std::string>& GetHistorySeedIds() const { return vo.HistorySeedIds; }
  void PlaySeed(const std::shared_ptr<SeedConfigItem>& item);
  void OnGameEnd(const std::string& result, int32_t step, int32_t magic);
  bool ContainsSeed(const std::string& seedId) const;
  void SaveModel();

  static std::string ToJson(const SeedVO& vo);
  static SeedVO FromJson(const std::string& text);
};

}  // namespace SolitaireSeed
