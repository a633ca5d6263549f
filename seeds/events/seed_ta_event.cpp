/*
 * Builds one analytics record from a seed item and the outcome of a deal, serialises it, and
 * passes the text to the facade's sink and to the log. Mode and draw count are derived from the
 * item's type number, while the debug flag and table version come from the shared state of
 * SeedSystem.
 */
#include "seeds/events/seed_ta_event.h"

#include <nlohmann/json.hpp>

#include "seeds/config/seed_config_item.h"
#include "seeds/net/versions.h"
#include "seeds/system/seed_system.h"
#include "seeds/util/log.h"

namespace SolitaireSeed {

std::string SeedTaEvent::ToJson() const {
  // The ordered variant keeps insertion order; the plain json type would sort the keys by name.
  nlohmann::ordered_json j;
  j["g_seed_id_str"] = g_seed_id_str;
  j["g_user_is_debug"] = g_user_is_debug;
  j["g_seed_result"] = g_seed_result;
  j["g_draw_way"] = g_draw_way;
  j["g_draw_type"] = g_draw_type;
  j["g_seed_time"] = g_seed_time;
  j["g_seed_step"] = g_seed_step;
  j["g_seed_magic"] = g_seed_magic;
  j["g_seed_tep"] = g_seed_tep;
  j["g_ws_tep"] = g_ws_tep;
  j["g_seed_version"] = g_seed_version;
  return j.dump();
}

// Takes a raw number so that a type outside the known modes gives an empty name.
std::string SeedTaEventHelper::GameTypeToName(int type) {
  switch (type) {
    case 0: return "normal";
    case 1: return "daily_challenge";
    case 2: return "active_normal";
    default: return "";
  }
}

std::string SeedTaEventHelper::GameTypeToName(EGameType type) { return GameTypeToName(static_cast<int>(type)); }

SeedTaEvent SeedTaEventHelper::MakeEvent(const SeedConfigItem& seedItem, const std::string& result,
                                         int32_t playTime, int32_t step, int32_t magic) {
  const int drawType = static_cast<int>(seedItem.draw_type);
  SeedTaEvent e;
  e.g_seed_id_str = seedItem.seed_id.value_or("");
  e.g_user_is_debug = SeedSystem::IsDebug ? "test" : "formal";
  e.g_seed_result = result;
  e.g_draw_way = GameTypeToName((drawType - 1) / 2);
  // Reports 1 or 3, not the EDraw value. Type 4 gives (4 - 1) / 2 = 1, "daily_challenge", and 3
  // here.
  e.g_draw_type = (drawType % 2 != 0) ? 1 : 3;
  e.g_seed_time = playTime;
  e.g_seed_step = step;
  e.g_seed_magic = magic;
  e.g_seed_tep = static_cast<int32_t>(seedItem.seed_tep);
  e.g_ws_tep = seedItem.ws_tep;
  std::shared_ptr<VersionManifest> local;
  if (SeedSystem::Versions) local = SeedSystem::Versions->Version();
  // With no version manager or no manifest, the version of a default-built manifest is reported.
  e.g_seed_version = local ? local->version : VersionManifest().version;
  return e;
}

void SeedTaEventHelper::SendEvent(const SeedConfigItem& seedItem, const std::string& result,
                                  int32_t playTime, int32_t step, int32_t magic) {
  const std::string json = MakeEvent(seedItem, result, playTime, step, magic).ToJson();
  SeedSystem::TaEvent("g_seed", json);
  Log::I(json);
}

void SeedTaEventHelper::SendDownEvent(const std::string& /*status*/, const std::string& /*seedTypes*/) {}

}  // namespace SolitaireSeed
