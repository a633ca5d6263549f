// The packed sample game in a player of the host tests, with the seed package's
// bindings it deals through, on a fresh persistent directory (so its first
// game is the first deal of the newbie sequence of its seed tables).
#pragma once
#include <map>
#include <string>

#include "engine/io/player_prefs.h"
#include "host/scriptor_manager.h"
#include "host/support/host_fixture.h"
#include "lua/state.h"
#include "seeds/lua_bindings.h"
#include "seeds/system/seed_system.h"

namespace host_test {

class SampleGameTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    lua::State::AddOpener("seeds", &SolitaireSeed::RegisterSeedsLua);
    // The game deals differently once a restart happened in this process;
    // earlier tests of this binary may have restarted.
    VDX::ScriptorManager::isRestarted = false;
    // A fresh start of the app: the seed package reads this test's history.
    SolitaireSeed::SeedSystem::Reset();
  }
  // A player on the sample game with these text preferences set before its
  // first frame; no frame runs yet.
  void StartSampleGame(const std::map<std::string, std::string>& prefs = {},
                       const std::string& persistent = "Persistent") {
    engine::PlayerOptions options;
    options.gameDir = VDX_GAME_DIR;
    options.persistentDataPath = root_ / persistent;
    options.firstScene = "Boot";
    player_ = std::make_unique<engine::Player>(options);
    for (const auto& [key, value] : prefs) engine::PlayerPrefs::SetString(key, value);
  }
  // The deal text the game logged for its game number `nth` (1-based), or "".
  std::string LoggedDeal(int nth = 1) const {
    int seen = 0;
    for (const std::string& line : Logged(engine::LogType::Log))
      if (line.rfind("[game] deal ", 0) == 0 && ++seen == nth) return line.substr(12);
    return "";
  }
};

}  // namespace host_test
