/*
 * Serves deals as encoded text and ties the seed models together through static state. Init loads
 * the models once; after that a GetSolitaire call sets the seed type, refreshes the constants and
 * picks a deal, where an empty string means there is none to serve. The caller reports the deal it
 * plays with PlaySeed, which looks the id up under the type set last, and its end with OnGameEnd.
 * The history that PlaySeed fills is what later random picks try to avoid.
 */
#include "seeds/system/seed_system.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "seeds/cards/pile_codec.h"
#include "seeds/config/seed_config_model.h"
#include "seeds/difficulty/dynamic_difficulty.h"
#include "seeds/net/versions.h"
#include "seeds/random/clock_random.h"
#include "seeds/random/random_pile.h"
#include "seeds/system/builtin_text.h"
#include "seeds/system/seed_model.h"
#include "seeds/system/seed_setting.h"
#include "seeds/util/log.h"

namespace SolitaireSeed {

bool SeedSystem::CanUsePacakeConfig = false;
bool SeedSystem::IsDebug = false;
std::function<void(const std::string&, const std::string&)> SeedSystem::TaEventFunc;
std::function<std::string(const std::string&)> SeedSystem::GetConstantFunc;
std::function<int32_t()> SeedSystem::GetTodayCountFunc;
std::function<std::optional<std::string>(const std::string&)> SeedSystem::LoadTextFileFunc;
engine::Ref<SeedSetting> SeedSystem::Setting;
bool SeedSystem::init = false;
// The type is fully qualified because inside the class the member of the same name hides it.
std::shared_ptr<Versions> SeedSystem::Versions = std::make_shared<::SolitaireSeed::Versions>();
std::shared_ptr<SeedModel> SeedSystem::SeedModel = std::make_shared<::SolitaireSeed::SeedModel>();
std::shared_ptr<SeedConfigModel> SeedSystem::ConfigModel = std::make_shared<SeedConfigModel>();
std::shared_ptr<DynamicDifficultyModel> SeedSystem::DynamicModel = std::make_shared<DynamicDifficultyModel>();
ESeedType SeedSystem::curSeedType = ESeedType::Normal_Draw1;

namespace {

std::string DealOf(const SeedConfigItem& item) {
  return NormalPile::Encode(AsciiPile::Decode(item.draw_sort.value_or("")), item.seed_id);
}

// Up to ten uniform picks, stopping at the first seed not played recently; the
// tenth pick is served even when it was.
std::string PickDeal(const SeedGroup& group, int difficulty) {
  const std::vector<std::shared_ptr<SeedConfigItem>>* candidates = group.GetDifficultyItems(static_cast<ESeedDifficulty>(difficulty));
  // A difficulty without rows falls back to the whole group rather than serving nothing.
  if (candidates == nullptr || candidates->empty()) candidates = &group.Items;
  if (candidates->empty()) return "";
  ClockRandom rng;
  const auto count = static_cast<int32_t>(candidates->size());
  std::shared_ptr<SeedConfigItem> item;
  // The list is not empty here and at least one pick is made, so item is set after the loop. A
  // single candidate is served however recently it was played.
  for (int i = 0; i < 10; ++i) {
    item = (*candidates)[static_cast<size_t>(rng.Next(count))];
    if (!SeedSystem::SeedModel->ContainsSeed(item->seed_id.value_or(""))) break;
  }
  return DealOf(*item);
}

}  // namespace

std::string SeedSystem::GetConstant(const std::string& key) {
  return GetConstantFunc ? GetConstantFunc(key) : std::string();
}

int32_t SeedSystem::GetTodayCount() { return GetTodayCountFunc ? GetTodayCountFunc() : 0; }

std::optional<std::string> SeedSystem::LoadTextFile(const std::string& name) {
  // A hook replaces the built-in texts altogether: its nullopt is final and LoadBuiltinText is not
  // tried.
  if (LoadTextFileFunc) return LoadTextFileFunc(name);
  return LoadBuiltinText(name);
}

void SeedSystem::TaEvent(const std::string& name, const std::string& data) {
  if (TaEventFunc) TaEventFunc(name, data);
}

engine::Coroutine SeedSystem::StartCoroutine(engine::Task routine) {
  // Coroutines run on the SeedSetting component, which Init finds or creates and Reset lets go.
  SeedSetting* setting = Setting.Get();
  if (setting == nullptr) throw std::logic_error("SeedSystem.Setting is not set: call SeedSystem.Init first");
  return setting->StartCoroutine(std::move(routine));
}

// The lambdas read the hooks, flags and Setting when called, so those may change later without
// wiring again. The services themselves are stored in the present models; a replaced ConfigModel
// or DynamicModel needs this call again.
void SeedSystem::WireServices() {
  SeedServices services;
  services.GetConstant = [](const std::string& key) { return GetConstant(key); };
  services.LoadTextFile = [](const std::string& name) { return LoadTextFile(name); };
  services.IsDebug = [] { return IsDebug; };
  services.CanUsePacakeConfig = [] { return CanUsePacakeConfig; };
  services.CachePath = [] {
    if (SeedSetting* s = Setting.Get()) return s->CachePath();
    return SeedSetting::MakeCachePath();
  };
  services.HasCacheVersion = [] { return Versions && Versions->CacheVeirsion != nullptr; };
  ConfigModel->services = services;
  DynamicModel->services = services;
}

// Services are wired before the models' InitModel runs, and Setting is found before a coroutine
// could need it. The flag is set last: when a step throws, as SeedModel does on stored text that
// is not JSON, init stays false and the next call starts over.
void SeedSystem::Init() {
  if (init) return;
  WireServices();
  Setting = SeedSetting::GetSeedSetting();
  Versions->Init();
  SeedModel->InitModel();
  ConfigModel->InitModel();
  DynamicModel->InitModel();
  Versions->RequestServerVersion();
  init = true;
}

bool SeedSystem::IsOpen() { return ConfigModel->IsOpen(); }

std::string SeedSystem::GetSolitaireNor1Seed(int32_t layerFlag, float layer, int32_t lineFlag,
                                             int32_t totalEnterCount, int32_t todayEnterCount,
                                             bool bUseNewUserSeed) {
  curSeedType = ESeedType::Normal_Draw1;
  ConfigModel->UpdateCurSeedConstant(curSeedType);
  return GetSeed(EGameType::Normal, EDraw::Draw1, layerFlag, layer, lineFlag, totalEnterCount,
                 todayEnterCount, bUseNewUserSeed);
}

std::string SeedSystem::GetSolitaireNor3Seed(int32_t layerFlag, float layer, int32_t lineFlag,
                                             int32_t totalEnterCount, int32_t todayEnterCount) {
  curSeedType = ESeedType::Normal_Draw3;
  ConfigModel->UpdateCurSeedConstant(curSeedType);
  // The new-user flag matters only for draw one, so it is fixed to false here.
  return GetSeed(EGameType::Normal, EDraw::Draw3, layerFlag, layer, lineFlag, totalEnterCount,
                 todayEnterCount, false);
}

std::string SeedSystem::GetSolitaireCha1Seed(int32_t dateId, int32_t rankId) {
  curSeedType = ESeedType::DayChallenge_Draw1;
  ConfigModel->UpdateCurSeedConstant(curSeedType);
  return GetSolitaireChaSeed(EDraw::Draw1, dateId, rankId);
}

std::string SeedSystem::GetSolitaireCha3Seed(int32_t dateId) {
  curSeedType = ESeedType::DayChallenge_Draw3;
  ConfigModel->UpdateCurSeedConstant(curSeedType);
  // Draw-three challenges have one deal a day, stored with rank 3.
  return GetSolitaireChaSeed(EDraw::Draw3, dateId, 3);
}

// Challenge deals are looked up by date and rank, not drawn: recent history and difficulty play no
// part, so a deal played before is served again.
std::string SeedSystem::GetSolitaireChaSeed(EDraw draw, int32_t dateId, int32_t rankId) {
  if (!IsOpen()) return "";
  auto group = ConfigModel->GetSeedGroup(EGameType::DayChallenge, draw);
  if (!group) return "";
  auto item = group->GetChallengeSeedItem(dateId, rankId);
  return item ? DealOf(*item) : "";
}

// After the draw-one gate the newbie sequence is tried, then a random pick from the group. With a
// LimitOpenIndex of 10, entry 10 without bUseNewUserSeed returns empty and entry 11 goes on. A
// newbie seed is served without a look at the history.
std::string SeedSystem::GetSeed(EGameType type, EDraw draw, int32_t layerFlag, float layer,
                                int32_t lineFlag, int32_t totalEnterCount, int32_t todayEnterCount,
                                bool bUseNewUserSeed) {
  if (!IsOpen()) return "";
  // During a new player's first games, normal draw-one seeds come only from the
  // newbie sequence, and only when the caller asks for it.
  if (type == EGameType::Normal && draw == EDraw::Draw1 && totalEnterCount <= ConfigModel->LimitOpenIndex &&
      !bUseNewUserSeed)
    return "";
  Log::I("[SeedSystem] 开始获取种子 drawIndex : " + std::to_string(totalEnterCount));
  if (auto newbie = ConfigModel->GetNewbieSeed(type, draw, totalEnterCount)) return DealOf(*newbie);
  auto group = ConfigModel->GetSeedGroup(type, draw);
  // A group without normal items (a daily-challenge group) counts as missing,
  // before any difficulty is drawn from rows such a type may not have.
  if (!group || group->Items.empty()) return "";
  int difficulty = static_cast<int>(ConfigModel->RandomDifficulty(todayEnterCount));
  if (DynamicModel->CheckLineIsOpen(lineFlag)) {
    const int d = DynamicModel->GetDynamicDifficulty(layerFlag, layer, lineFlag, todayEnterCount);
    // Zero or less keeps the random difficulty: a random 2 stays 2 for d = 0 and becomes 4 for d =
    // 4.
    if (d > 0) difficulty = d;
  }
  return PickDeal(*group, difficulty);
}

// Unlike the longer overload, this one has no draw-one gate and no dynamic difficulty, and takes
// today's count from the hook (0 without one).
std::string SeedSystem::GetSeed(EGameType type, EDraw draw, int32_t drawIndex) {
  if (!IsOpen()) return "";
  Log::I("[SeedSystem] 开始获取种子 drawIndex : " + std::to_string(drawIndex));
  if (auto newbie = ConfigModel->GetNewbieSeed(type, draw, drawIndex)) return DealOf(*newbie);
  auto group = ConfigModel->GetSeedGroup(type, draw);
  // A group without normal items (a daily-challenge group) counts as missing,
  // before any difficulty is drawn from rows such a type may not have.
  if (!group || group->Items.empty()) return "";
  const int32_t todayCount = GetTodayCount();
  Log::I("[SeedSystem] 这是今日第: " + std::to_string(todayCount) + " 次进关.");
  const int difficulty = static_cast<int>(ConfigModel->RandomDifficulty(todayCount));
  return PickDeal(*group, difficulty);
}

void SeedSystem::PlaySeed(const std::string& seedId) {
  if (seedId.empty()) return;
  auto item = ConfigModel->GetSeedItem(seedId, curSeedType);
  // An id not found under curSeedType changes nothing: no history entry and no new game record.
  if (item) SeedModel->PlaySeed(item);
}

void SeedSystem::OnGameEnd(const std::string& result, int32_t step, int32_t magic) {
  SeedModel->OnGameEnd(result, step, magic);
}

// Puts the statics of this class back to their starting values with new models, so Init must run
// again to load them. SeedSetting::CdnBase is not touched. Wiring comes last because it writes
// into the models just created.
void SeedSystem::Reset() {
  CanUsePacakeConfig = false;
  IsDebug = false;
  TaEventFunc = nullptr;
  GetConstantFunc = nullptr;
  GetTodayCountFunc = nullptr;
  LoadTextFileFunc = nullptr;
  Setting = nullptr;
  init = false;
  Versions = std::make_shared<::SolitaireSeed::Versions>();
  SeedModel = std::make_shared<::SolitaireSeed::SeedModel>();
  ConfigModel = std::make_shared<SeedConfigModel>();
  DynamicModel = std::make_shared<DynamicDifficultyModel>();
  curSeedType = ESeedType::Normal_Draw1;
  WireServices();
}

}  // namespace SolitaireSeed
