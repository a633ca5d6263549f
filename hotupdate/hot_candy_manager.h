// The candy package at start-up: whether this run loads from a downloaded
// ("candy") package or the built-in one, and the candy state the scripts read
// to choose the next download. The content is split into download groups that
// follow the player's map areas; the groups up to the player's next area are
// required. A static class; main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/project_manifest.h"

namespace VDX {

struct CandyStatus {
  std::int32_t canUseAreaId = 7;
  std::vector<std::string> willDownGroupNames;
  bool needDown = false;
  std::int32_t downAreaId = 7;
  std::vector<std::string> checkGroupNames;
};

// Analytics payload of the activation events; keys in declaration order.
struct CandyEventData {
  std::string msg;
  std::string g_res_version = "1.1.1";
  std::int32_t g_ad_count = 0;
  double g_use_seconds = 0.0;

  CandyEventData() = default;
  CandyEventData(std::string message, std::string version)
      : msg(std::move(message)), g_res_version(std::move(version)) {}
  std::string ToJson() const;
};

// The record the scripts keep under "TownTaskAreaKey".
struct TaskVO {
  std::int32_t taskArea = 0;
};

class HotCandyManager {
 public:
  static inline bool canDownCandy = false;
  static inline bool isNeedForceCandy = false;
  static inline const std::string KEY_NOW_CANDY_VERSION = "KEY_NOW_CANDY_VERSION";
  static inline const std::string TOWN_TASK_AREA_KEY = "TownTaskAreaKey";
  // The MD5 of the manifest of a candy package whose scripts failed to start:
  // that package is not used again until a different download is activated.
  static inline const std::string KEY_FAILED_CANDY = "KEY_FAILED_CANDY_MANIFEST";
  static inline std::shared_ptr<CandyStatus> candyStatus = std::make_shared<CandyStatus>();

  // Groups in the order they are required and verified.
  static const std::vector<std::string>& GroupOrder();
  // Last map area held once the group of that index is installed (index 0..20).
  static std::int32_t LastAreaOfGroup(int groupIndex);
  // Group index holding an area's content / to download while in the area.
  static int HoldingGroupOfArea(std::int32_t areaId);
  static int DownGroupOfArea(std::int32_t areaId);

  static void CheckStartGame();
  static void CheckDownStatus();
  static std::int32_t CheckGroupCanUse(const ProjectManifest* localManifest,
                                       const std::vector<std::string>& allGroupName);
  static std::int32_t CopyFromDownToCandy();
  static bool GetFreeSizeEnough();
  static std::int32_t GetNowAreaId();

  static bool CheckNeedDown() { return candyStatus->needDown; }
  static std::int32_t GetCandyAreaId() { return candyStatus->canUseAreaId; }
  static std::vector<std::string> GetGropList() { return candyStatus->willDownGroupNames; }
  static bool GetIsCanDownCandy() { return canDownCandy; }
  static bool GetIsNeedForceCandy() { return isNeedForceCandy; }
  static void StartLoadCandyRes();
  static void StartForceLoadCandyRes();

  // "require 'Application'" raised in this run. On the candy package: logged,
  // the package marked (KEY_FAILED_CANDY) and the run moved to the built-in
  // package; true then. False on the built-in package (nothing to fall back to).
  static bool FallBackToBuiltin(const std::string& error);

  // Back to the state of a fresh process (tests).
  static void Reset();
};

// Makes the candy state the group selection of every manifest read and puts
// CheckStartGame at its step of the start-up. Idempotent.
void InstallHotUpdate();

}  // namespace VDX
