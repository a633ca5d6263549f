/*
 * Addresses are put together on each call, so a change to CdnBase, SeedSystem::IsDebug or
 * CacheDirName shows in the next one, with no stored copy to refresh.
 */
#include "seeds/system/seed_setting.h"

#include <filesystem>

#include "build_settings.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "seeds/system/seed_system.h"

namespace SolitaireSeed {

std::string SeedSetting::CdnBase = build_settings::kSeedCdnBase;

std::string SeedSetting::Url() const { return MakeUrl(); }

std::string SeedSetting::CachePath() const { return MakeCachePath(CacheDirName); }

std::string SeedSetting::MakeUrl() {
  return CdnBase + (SeedSystem::IsDebug ? "/solitaire_seed_test" : "/solitaire_seed");
}

std::string SeedSetting::MakeCachePath(const std::string& cacheDirName) {
  // An absolute cacheDirName would replace the data directory, as path joining does; the result
  // uses forward slashes.
  return (std::filesystem::path(engine::Application::persistentDataPath()) / cacheDirName).generic_string();
}

SeedSetting* SeedSetting::GetSeedSetting() {
  // A component already in the scene wins, so its own CacheDirName stays in use.
  if (auto* found = engine::FindObjectOfType<SeedSetting>(true)) return found;
  auto* go = engine::GameObject::Create("SeedSetting");
  auto* setting = go->AddComponent<SeedSetting>();
  engine::Object::DontDestroyOnLoad(go);
  return setting;
}

}  // namespace SolitaireSeed
