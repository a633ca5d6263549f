// A running player over a fresh game directory in the temporary directory, with
// the log captured for assertions.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "tests/support/temp_dir.h"

namespace enginetest {

struct LoggedLine {
  std::string text;
  std::string stack;
  engine::LogType type;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "Scenes");
    engine::Debug::SetStderrEnabled(false);
    // Added before the player starts, so messages logged while it is being built are captured too.
    logToken_ = engine::Debug::AddLogHandler([this](const std::string& c, const std::string& s, engine::LogType t) {
      logs.push_back({c, s, t});
    });
    StartPlayer();
  }
  void TearDown() override {
    // The player goes while the handler is still in place, so its shutdown messages are recorded.
    // The handler captures `this` and must be gone before the fixture is.
    player.reset();
    engine::Debug::RemoveLogHandler(logToken_);
    engine::Debug::SetStderrEnabled(true);
  }
  // Called with the game directory already set and before the player is built, so an override can
  // change the options.
  virtual void Configure(engine::PlayerOptions&) {}
  void StartPlayer() {
    engine::PlayerOptions o;
    o.gameDir = dir_;
    Configure(o);
    player = std::make_unique<engine::Player>(o);
  }
  void WriteScene(const std::string& name, const std::string& json) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // load can read it.
    std::ofstream(dir_ / "Scenes" / (name + ".scene.json")) << json;
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) player->Step(dt);
  }
  int Count(engine::LogType type) const {
    int n = 0;
    for (auto& l : logs) n += l.type == type;
    return n;
  }
  bool Logged(const std::string& part) const {
    for (auto& l : logs)
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }

  // Must stay above `dir_`, which is initialized from it.
  vdxtest::TempDir tempDir_{"core"};
  const std::filesystem::path dir_ = tempDir_.path();
  std::unique_ptr<engine::Player> player;
  std::vector<LoggedLine> logs;
  int logToken_ = 0;
};

}  // namespace enginetest
