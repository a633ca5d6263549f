/*
 * PlaySeed adds the seed to the history, saves it and opens a game record. OnGameEnd closes that
 * record and sends the result with the seconds between. InitModel comes first, since it replaces
 * the whole history with the stored one; changes reach the preferences only through SaveModel.
 */
#include "seeds/system/seed_model.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/io/player_prefs.h"
#include "seeds/config/seed_config_item.h"
#include "seeds/events/seed_ta_event.h"
#include "seeds/util/log.h"
#include "seeds/util/time_tool.h"

namespace SolitaireSeed {

std::string SeedModel::ToJson(const SeedVO& vo) {
  nlohmann::ordered_json j;
  j["HistorySeedIds"] = vo.HistorySeedIds;
  return j.dump();
}

SeedVO SeedModel::FromJson(const std::string& text) {
  const auto j = nlohmann::json::parse(text);
  SeedVO vo;
  // Valid JSON of another shape gives an empty history, and entries that are not strings are
  // skipped.
  if (j.is_object()) {
    auto it = j.find("HistorySeedIds");
    if (it != j.end() && it->is_array())
      for (const auto& id : *it)
        if (id.is_string()) vo.HistorySeedIds.push_back(id.get<std::string>());
  }
  return vo;
}

void SeedModel::InitModel() {
  const std::string text = engine::PlayerPrefs::GetString(KEY, "");
  // Nothing stored means a new history; an empty text must not reach the parser, which throws on
  // it.
  vo = text.empty() ? SeedVO{} : FromJson(text);
  playData.reset();
}

void SeedModel::PlaySeed(const std::shared_ptr<SeedConfigItem>& item) {
  if (!item) return;
  auto data = std::make_shared<PlaySeedData>();
  data->Item = item;
  data->Time = TimeTool::GetCurrentLocalTimestamp();
  playData = data;

  const std::string seedId = item->SeedIdText();
  auto& ids = vo.HistorySeedIds;
  ids.push_back(seedId);
  // Drops the oldest from the front: 31 ids lose one. A seed played twice takes two places.
  if (ids.size() > static_cast<size_t>(SEED_MAX)) ids.erase(ids.begin(), ids.end() - SEED_MAX);
  SaveModel();

  Log::I("[SeedModel] 使用的种子ID是:" + seedId + "   标签类型是:" +
         std::to_string(static_cast<int>(item->seed_tep)));
  SeedTaEventHelper::SendEvent(*item, "enter", 0, 0, 0);
}

void SeedModel::OnGameEnd(const std::string& result, int32_t step, int32_t magic) {
  if (!playData) return;
  // The record is taken out before the event is sent, so a second call for the same game sends
  // nothing.
  auto data = std::move(playData);
  playData.reset();
  const int64_t seconds = TimeTool::GetCurrentLocalTimestamp() - data->Time;
  if (data->Item) SeedTaEventHelper::SendEvent(*data->Item, result, static_cast<int32_t>(seconds), step, magic);
}

bool SeedModel::ContainsSeed(const std::string& seedId) const {
  return std::find(vo.HistorySeedIds.begin(), vo.HistorySeedIds.end(), seedId) != vo.HistorySeedIds.end();
}

void SeedModel::SaveModel() {
  engine::PlayerPrefs::SetString(KEY, ToJson(vo));
  engine::PlayerPrefs::Save();
}

}  // namespace SolitaireSeed
