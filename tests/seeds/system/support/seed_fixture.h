// A running player in a temporary game directory, with the seed facade reset
// and the scripts' four functions installed from plain maps.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/player_prefs.h"
#include "seeds/cards/pile_codec.h"
#include "seeds/random/random_pile.h"
#include "seeds/system/seed_setting.h"
#include "seeds/system/seed_system.h"
#include "tests/support/temp_dir.h"

namespace seedtest {

// A valid 52-letter deal, different for every n.
inline std::string Deal(int n) {
  return SolitaireSeed::AsciiPile::Encode(SolitaireSeed::RandomPile::Decode(static_cast<double>(n)));
}

inline nlohmann::ordered_json Item(const std::string& id, int type, int tep, int deal, int date = 0, int rank = 0,
                                   int ws = -1) {
  nlohmann::ordered_json j;
  j["seed_id"] = id;
  j["draw_sort"] = Deal(deal);
  j["draw_type"] = type;
  j["seed_tep"] = tep;
  j["date_id"] = date;
  j["rank_id"] = rank;
  if (ws >= 0) j["ws_tep"] = ws;
  return j;
}

// The seed id inside a deal JSON ("" for no deal).
inline std::string SeedIdOf(const std::string& dealJson) {
  if (dealJson.empty()) return "";
  auto j = nlohmann::json::parse(dealJson);
  return j["seedId"].is_null() ? "null" : j["seedId"].get<std::string>();
}

class SeedFixture : public ::testing::Test {
 protected:
  vdxtest::TempDir temp{"seeds-system"};
  const std::filesystem::path dir = temp.path();
  std::unique_ptr<engine::Player> player;
  std::map<std::string, std::string> constants;  // the scripts' constant store
  std::map<std::string, std::string> files;      // the scripts' package files
  std::vector<std::pair<std::string, std::string>> events;
  int todayCount = 0;

  void SetUp() override {
    // Loopback only: a proxy from the environment must not take part.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    std::filesystem::create_directories(dir / "Resources");
    std::filesystem::create_directories(dir / "Scenes");
    std::filesystem::create_directories(dir / "Persistent");
    StartPlayer();
    SolitaireSeed::SeedSystem::Reset();
    SolitaireSeed::SeedSetting::CdnBase = "http://127.0.0.1:9";  // nothing listens there
    InstallFunctions();
  }

  void TearDown() override {
    SolitaireSeed::SeedSystem::Reset();
    StopPlayer();
  }

  void StartPlayer() {
    engine::PlayerOptions o;
    o.gameDir = dir;
    player = std::make_unique<engine::Player>(o);
    player->Start();
  }
  void StopPlayer() {
    engine::PlayerPrefs::Close();
    player.reset();
  }

  void InstallFunctions() {
    using SolitaireSeed::SeedSystem;
    SeedSystem::CanUsePacakeConfig = true;
    SeedSystem::GetConstantFunc = [this](const std::string& key) {
      auto it = constants.find(key);
      return it == constants.end() ? std::string() : it->second;
    };
    SeedSystem::LoadTextFileFunc = [this](const std::string& name) -> std::optional<std::string> {
      auto it = files.find(name);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    SeedSystem::GetTodayCountFunc = [this] { return todayCount; };
    SeedSystem::TaEventFunc = [this](const std::string& n, const std::string& d) { events.emplace_back(n, d); };
  }

  std::string CacheDir() const { return (dir / "Persistent" / "Seed").string(); }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) player->Step(1.0f / 60.0f);
  }
  // Steps frames until pred holds or `seconds` of wall time pass.
  bool RunUntil(const std::function<bool()>& pred, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

}  // namespace seedtest
