/*
 * Works out how much of the candy package can be used and which download groups the player needs
 * next. The saved task record gives the current area, the band tables turn it into group indexes,
 * and hashing the package files against the project manifest tells how many leading groups are
 * complete. CheckDownStatus compares these and writes the shared candyStatus record. The getters,
 * the scripts and the manifest group selection read that record, so until CheckDownStatus has run
 * they see its defaults.
 */
#include "hotupdate/hot_candy_manager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/io/player_prefs.h"
#include "foundation/composite_format.h"
#include "foundation/log.h"
#include "host/build_config.h"
#include "host/subsystems.h"
#include "hotupdate/package_files.h"
#include "platform/sdk_bridge.h"
#include "resources/res_kit_util.h"

namespace fs = std::filesystem;

namespace VDX {

namespace {

// Group indexes throughout this code are positions in this list, and verification stops at the
// first incomplete group, so moving a name changes what counts as installed. kLastArea needs an
// entry for each name here.
const std::vector<std::string> kGroupOrder = {
    "Default", "Map1_1", "Map1_2", "Map1_3", "Map2_1", "Map2_2", "Map2_3", "Map3_1", "Map3_2", "Map3_3",
    "Map4_1",  "Map4_2", "Map4_3", "Map5_1", "Map5_2", "Map6_1", "Map6_2", "Map7_1", "Map7_2", "Map8_1"};

constexpr std::int32_t kLastArea[21] = {7, 7, 7, 10, 14, 18, 23, 26, 29, 32, 35, 38, 41, 44, 46, 49, 51, 54, 56, 59, 61};

// Upper area bound of each band; band i maps to group index i + 2.
constexpr std::int32_t kHoldingUpTo[18] = {7, 10, 14, 18, 23, 26, 29, 32, 35, 38, 41, 44, 46, 49, 51, 54, 56, 57};
// Each bound except the last is one below its partner in kHoldingUpTo, so the next group is asked
// for one area early: area 7 is held by group 2 but already asks for group 3.
constexpr std::int32_t kDownUpTo[18] = {6, 9, 13, 17, 22, 25, 28, 31, 34, 37, 40, 43, 45, 48, 50, 53, 55, 57};
constexpr std::int32_t kLastMapArea = 57;

int BandOf(const std::int32_t (&bounds)[18], std::int32_t area) {
  // Areas outside the map are read as its nearest end.
  area = std::clamp(area, 0, kLastMapArea);
  for (int i = 0; i < 18; ++i)
    if (area <= bounds[i]) return i + 2;
  return 19;
}

// lastIndex is inclusive. CheckDownStatus passes -1 when no group is complete, which gives an
// empty list.
std::vector<std::string> GroupsUpTo(int lastIndex) {
  std::vector<std::string> out;
  for (int i = 0; i <= lastIndex && i < static_cast<int>(kGroupOrder.size()); ++i) out.push_back(kGroupOrder[i]);
  return out;
}

bool IsDebug() { return BuildConfig::Instance()->IsDebug(); }

void DebugLog(const std::string& line) {
  if (IsDebug()) Log::I(line);
}

}  // namespace

std::string CandyEventData::ToJson() const {
  // ordered_json keeps the keys in the order they are assigned; the plain json type would sort
  // them by name.
  nlohmann::ordered_json j;
  j["msg"] = msg;
  j["g_res_version"] = g_res_version;
  j["g_ad_count"] = g_ad_count;
  j["g_use_seconds"] = g_use_seconds;
  return j.dump();
}

const std::vector<std::string>& HotCandyManager::GroupOrder() { return kGroupOrder; }

std::int32_t HotCandyManager::LastAreaOfGroup(int groupIndex) {
  return kLastArea[std::clamp(groupIndex, 0, 20)];
}

int HotCandyManager::HoldingGroupOfArea(std::int32_t areaId) { return BandOf(kHoldingUpTo, areaId); }
int HotCandyManager::DownGroupOfArea(std::int32_t areaId) { return BandOf(kDownUpTo, areaId); }

// No saved text, or text that is not a JSON object, reads as area 1. The false argument to parse
// turns a syntax error into a discarded value instead of an exception.
std::int32_t HotCandyManager::GetNowAreaId() {
  const std::string text = engine::PlayerPrefs::GetString(TOWN_TASK_AREA_KEY, "");
  if (text.empty()) return 1;
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::W("HotCandyManager: " + TOWN_TASK_AREA_KEY + " is not a task record, area 1 assumed");
    return 1;
  }
  auto it = j.find("taskArea");
  // A value such as 3.0 is a float to the library, so it reads as 0 too; BandOf then puts it in
  // the first band.
  if (it == j.end() || !it->is_number_integer()) return 0;  // a record without the field reads as 0
  return it->get<std::int32_t>();
}

// Returns the number of complete groups at the front of allGroupName, or -1 when the manifest has
// none to check. With Default and Map1_1 intact and one changed file in Map1_2 the result is 2,
// whatever the state of later groups. A group absent from the manifest counts as incomplete, a
// group without files as complete.
std::int32_t HotCandyManager::CheckGroupCanUse(const ProjectManifest* localManifest,
                                               const std::vector<std::string>& allGroupName) {
  if (!localManifest || localManifest->GroupList.empty()) return -1;
  std::map<std::string, const GroupData*> byName;
  for (const auto& g : localManifest->GroupList) byName[g.Name] = &g;
  const fs::path candy = ResKitUtil::CandyPath();
  for (std::size_t k = 0; k < allGroupName.size(); ++k) {
    auto it = byName.find(allGroupName[k]);
    if (it == byName.end()) return static_cast<std::int32_t>(k);
    for (const auto& file : it->second->DataList) {
      fs::path full = hotupdate::PathInside(candy, file.Name);
      std::error_code ec;
      if (full.empty() || !fs::is_regular_file(full, ec)) {
        Log::I("mirk11 not exited fullName" + (full.empty() ? file.Name : full.string()));
        return static_cast<std::int32_t>(k);
      }
      if (hotupdate::FileMd5(full) != file.Md5) {
        Log::I("mirk11 Exists fullName" + full.string());
        return static_cast<std::int32_t>(k);
      }
    }
  }
  return static_cast<std::int32_t>(allGroupName.size());
}

// Example for area 10: b is 3 and d is 4. With four complete groups, a - 1 = 3 is below 4, so a
// download is needed, areas up to 10 are usable and downAreaId becomes 14. With five complete
// groups nothing is needed and areas up to 14 are usable.
void HotCandyManager::CheckDownStatus() {
  // The record is changed in place, so a holder of the shared pointer sees the new values.
  auto& st = *candyStatus;
  const fs::path candy = ResKitUtil::CandyPath();
  const fs::path manifestPath = candy / "project.manifest";
  std::error_code ec;
  const bool dirExists = fs::is_directory(candy, ec);
  const bool hasManifest = dirExists && fs::is_regular_file(manifestPath, ec);
  std::string text;
  if (hasManifest) {
    auto t = ResKitUtil::LoadTextFromPath("project.manifest", candy.string());
    if (t) text = *t;
  }
  if (!dirExists || (hasManifest && text.empty())) {
    st.needDown = true;
    st.canUseAreaId = 7;
    st.downAreaId = 7;
    st.willDownGroupNames = {"Default", "Map1_1", "Map1_2"};
    st.checkGroupNames = st.willDownGroupNames;
    return;
  }
  // A directory without a manifest leaves candyStatus as it was.
  if (!hasManifest) return;
  auto manifest = ProjectManifest::Parse(text);
  if (!manifest) manifest = std::make_shared<ProjectManifest>();  // unreadable: no groups
  const std::int32_t a = CheckGroupCanUse(manifest.get(), kGroupOrder);
  const std::int32_t i = GetNowAreaId();
  const int b = HoldingGroupOfArea(i);
  const int d = DownGroupOfArea(i);
  Log::I(Format("mirk11 areaId {0} belongIndex {1}  downIndex{2} index {3}",
                {std::to_string(i), std::to_string(b), std::to_string(d), std::to_string(a)}));
  int c = 0;
  // The manifest lists no groups, so nothing was verified; the usable area is taken from the
  // player's own band.
  if (a == -1) {
    st.needDown = true;
    st.canUseAreaId = LastAreaOfGroup(b);
    c = b;
  } else if (a - 1 < d) {
    st.needDown = true;
    // Not even "Default" complete (a = 0): nothing of the candy package is
    // usable; the area stays at the first-start value.
    st.canUseAreaId = a >= 1 ? LastAreaOfGroup(a - 1) : 7;
    c = a - 1;
    Log::I(Format("mirk11 needDown canUseAreaId {0} needDownIndex {1}",
                  {std::to_string(st.canUseAreaId), std::to_string(d)}));
  } else {
    st.needDown = false;
    st.canUseAreaId = LastAreaOfGroup(d);
    c = d;
    Log::I(Format("mirk11 canUseAreaId {0} needDownIndex {1}", {std::to_string(st.canUseAreaId), std::to_string(d)}));
  }
  st.downAreaId = LastAreaOfGroup(d);
  st.willDownGroupNames = GroupsUpTo(d);
  st.checkGroupNames = GroupsUpTo(c);
}

bool HotCandyManager::GetFreeSizeEnough() {
  // The native services start before this check; without them the desktop default answers.
  auto& native = SDKBridge::Instance()->nativeManager;
  const std::int64_t free = native ? native->getPhoneFreeSize() : NativeManager().getPhoneFreeSize();
  DebugLog(Format("** 可用空间为: {0} M", {std::to_string(free)}));
  // The bound is strict: 300 is refused, 301 is enough.
  return free > 300;
}

void HotCandyManager::StartLoadCandyRes() { Log::E("要强更新啊"); }
void HotCandyManager::StartForceLoadCandyRes() { Log::E("要强更新啊"); }

void HotCandyManager::Reset() {
  canDownCandy = false;
  isNeedForceCandy = false;
  // A new record replaces the old one, so a holder of the earlier pointer keeps the earlier
  // values.
  candyStatus = std::make_shared<CandyStatus>();
}

void InstallHotUpdate() {
  // The lambda asks for the list at each call, so a later CheckDownStatus takes effect without
  // installing again.
  ProjectManifest::GroupSelection = [] { return HotCandyManager::GetGropList(); };
  Subsystem s;
  s.start = [] { HotCandyManager::CheckStartGame(); };
  s.scriptsFailed = [](const std::string& error) { return HotCandyManager::FallBackToBuiltin(error); };
  Subsystems::Get().Join(SubsystemSlot::HotUpdate, std::move(s));
}

}  // namespace VDX
