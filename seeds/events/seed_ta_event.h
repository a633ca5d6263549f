// The "g_seed" analytics records and their sink. The package never talks to an
// analytics service: it hands (name, JSON) to the scripts' sink on the facade.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "seeds/config/seed_enums.h"

namespace SolitaireSeed {

class SeedConfigItem;

struct SeedTaEvent {
  std::string g_seed_id_str;
  std::string g_user_is_debug;
  std::string g_seed_result;
  std::string g_draw_way;
  int32_t g_draw_type = 0;
  int32_t g_seed_time = 0;
  int32_t g_seed_step = 0;
  int32_t g_seed_magic = 0;
  int32_t g_seed_tep = 0;
  int32_t g_ws_tep = -1;
  std::string g_seed_version;

  // Compact JSON, keys in declaration order.
  std::string ToJson() const;
};

struct SeedDownEvent {
  std::string g_seed_down_status;
  std::string g_down_current_version;
  std::string g_down_target_version;
  std::string g_seed_down_types;
};

class SeedTaEventHelper {
 public:
  static std::string GameTypeToName(EGameType type);
  static std::string GameTypeToName(int type);
  // Builds one "g_seed" event for the item and sends it to SeedSystem::TaEvent.
  static void SendEvent(const SeedConfigItem& seedItem, const std::string& result,
                        int32_t playTime, int32_t step, int32_t magic);
  static SeedTaEvent MakeEvent(const SeedConfigItem& seedItem, const std::string& result,
                               int32_t playTime, int32_t step, int32_t magic);
  // Download reports from the version manager; nothing is sent in this design.
  static void SendDownEvent(const std::string& status, const std::string& seedTypes);
};

}  // namespace SolitaireSeed
