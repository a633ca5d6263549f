// A running player in a temporary directory and four seed tables of 20,000
// items each, shared by the seed benchmarks.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/player_prefs.h"
#include "seeds/cards/pile_codec.h"
#include "seeds/random/random_pile.h"
#include "seeds/system/seed_setting.h"
#include "seeds/system/seed_system.h"
#include "seeds/util/log.h"

namespace seedbench {

// The position matters: World fills the table at index i with items of seed type i + 1, so
// reordering the names would put items of another type under each name.
inline const char* kTableNames[4] = {"solitaire_seed_config", "solitaire_normal3_config",
                                     "solitaire_challenge1_config", "solitaire_challenge3_config"};

// Seed table i (seed type i + 1) with `count` items, plain JSON.
inline std::string MakeTable(int i, int count) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  const int type = i + 1;
  for (int k = 0; k < count; ++k) {
    nlohmann::ordered_json j;
    j["seed_id"] = "S" + std::to_string(type) + "_" + std::to_string(k);
    // Each type draws its piles from its own number range: type 1 from 100000 and type 2 from
    // 200000. Up to 100,000 items per table, no number is used by two types.
    j["draw_sort"] = SolitaireSeed::AsciiPile::Encode(SolitaireSeed::RandomPile::Decode(type * 100000.0 + k));
    j["draw_type"] = type;
    // In types 1 and 2 the first 30 items get 1000 and the rest cycle through 1 to 6, so k = 30
    // gives 1 and k = 35 gives 6. Types 3 and 4 cycle from the first item.
    j["seed_tep"] = type <= 2 ? (k < 30 ? 1000 : 1 + k % 6) : 1 + k % 6;
    // Types 3 and 4 put four consecutive items under each date: k = 0 to 3 get 1 and k = 4 to 7
    // get 2.
    j["date_id"] = type >= 3 ? 1 + k / 4 : 0;
    // Type 3 numbers the four items of a date 1 to 4, so k = 5 is date 2, rank 2. In type 4 all
    // four share rank 3.
    j["rank_id"] = type >= 3 ? (type == 4 ? 3 : 1 + k % 4) : 0;
    j["ws_tep"] = k % 3;
    a.push_back(std::move(j));
  }
  return a.dump();
}

class World {
 public:
  explicit World(int itemsPerTable = 20000) {
    // The process id keeps benchmarks that run at the same time apart. Ids are reused, so whatever
    // an earlier process left under this name is removed first.
    dir_ = std::filesystem::temp_directory_path() / ("seeds_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Persistent");
    engine::Debug::SetStderrEnabled(false);
    SolitaireSeed::Log::SetLevel(SolitaireSeed::LogLevel::Error);  // the per-item warnings are not measured
    engine::PlayerOptions o;
    o.gameDir = dir_;
    player_ = std::make_unique<engine::Player>(o);
    player_->Start();
    for (int i = 0; i < 4; ++i) tables[kTableNames[i]] = MakeTable(i, itemsPerTable);
    constants["seed_computer_config"] = "1=30_5-0,20,40,30,10,0,0;10-0,10,30,30,20,10,0|2=1_10-0,30,30,20,20,0,0|3=1|4=1";
    constants["seed_computer_figure"] = "1=1-1;1;2;2;3;2;3;4|2=0-2;3;4";
    constants["seed_computer_level_index"] = "1=0.3-5,1,5-10,6,8-20,3,8;1-5,2,6-30,4,8";
  }
  // The directory is removed last, after the facade is reset, the preferences are closed and the
  // player is gone, since the player runs in it.
  ~World() {
    SolitaireSeed::SeedSystem::Reset();
    engine::PlayerPrefs::Close();
    player_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A fresh facade with the functions the scripts would install.
  void ResetFacade() {
    using SolitaireSeed::SeedSystem;
    // Coroutines of the previous setting object are stopped while it can still be reached, before
    // the reset. On first use there may be no such object, hence the test.
    if (auto* s = SeedSystem::Setting.Get()) s->StopAllCoroutines();
    SeedSystem::Reset();
    SolitaireSeed::SeedSetting::CdnBase = "http://127.0.0.1:9";
    SeedSystem::CanUsePacakeConfig = true;
    // This function and the next capture the world by pointer, so the world must outlive every
    // call made through the facade. An unknown key gives an empty string here, while an unknown
    // table gives no value at all.
    SeedSystem::GetConstantFunc = [this](const std::string& k) {
      auto it = constants.find(k);
      return it == constants.end() ? std::string() : it->second;
    };
    SeedSystem::LoadTextFileFunc = [this](const std::string& n) -> std::optional<std::string> {
      auto it = tables.find(n);
      if (it == tables.end()) return std::nullopt;
      return it->second;
    };
  }

  std::map<std::string, std::string> tables, constants;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<engine::Player> player_;
};

}  // namespace seedbench
