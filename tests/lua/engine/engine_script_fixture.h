// A started player with the engine's script bindings open in a fresh Lua
// state: the setting of the script-level engine tests. A test that needs a
// screen size or the renderer says so through the constructor.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/render_system.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"
#include "tests/support/temp_dir.h"

namespace vdxtest {

class EngineScriptTest : public ::testing::Test {
 protected:
  struct Setting {
    int screenWidth = 0;  // 0: the player's default
    int screenHeight = 0;
    bool renderer = false;  // draw frames on the headless GL device
  };
  EngineScriptTest() = default;
  explicit EngineScriptTest(Setting setting) : setting_(setting) {}

  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);
    engine::PlayerOptions o;
    o.gameDir = gameDir_.path();
    if (setting_.screenWidth > 0) o.screenWidth = setting_.screenWidth;
    if (setting_.screenHeight > 0) o.screenHeight = setting_.screenHeight;
    player = std::make_unique<engine::Player>(o);
    if (setting_.renderer) player->GetSystem<engine::render::RenderSystem>();
    player->Start();
    state = std::make_unique<lua::State>(false);
    lua::RegisterEngineLua(*state);
  }
  void TearDown() override {
    state.reset();
    player.reset();
    engine::Debug::SetStderrEnabled(true);
  }
  void Run(const std::string& code) { state->DoString(code, "test"); }
  std::string Eval(const std::string& e) { return state->Eval<std::string>(e); }
  // `n` frames of `dt` seconds each.
  void Step(int n, float dt) {
    for (int i = 0; i < n; ++i) player->Step(dt);
  }

  // The player's game directory (its persistent data, resources, scenes).
  TempDir gameDir_{"script-game"};
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<lua::State> state;

 private:
  Setting setting_;
};

}  // namespace vdxtest
