// Stepping a player until something holds, and a test fixture with a player
// over a fresh game directory and the log captured.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/player.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace vdxtest {

// Whichever comes first ends the wait. The pause between frames lets the
// threads under test (loaders, transfers, servers) move on.
struct StepLimit {
  int frames = 500;
  double seconds = 30;
  std::chrono::microseconds pause{1000};
  float dt = 1.0f / 60;
};

// Steps frames until `done()` holds: true then, false when a limit came first.
// `done` is checked before every frame, so a condition already true steps none.
// `stepped`, when given, gets the number of frames stepped.
bool StepUntil(engine::Player& player, const std::function<bool()>& done, const StepLimit& limit = {},
               int* stepped = nullptr);

class PlayerTest : public ::testing::Test {
 protected:
  void TearDown() override { player.reset(); }

  // A player over the game directory (options.gameDir is set to it).
  void StartPlayer(engine::PlayerOptions options = {}) {
    options.gameDir = dir.path();
    player = std::make_unique<engine::Player>(std::move(options));
  }
  void Step(int frames = 1, float dt = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) player->Step(dt);
  }
  bool StepUntil(const std::function<bool()>& done, const StepLimit& limit = {}) {
    return vdxtest::StepUntil(*player, done, limit);
  }

  TempDir dir{"player"};
  LogCapture log;
  std::unique_ptr<engine::Player> player;
};

}  // namespace vdxtest
