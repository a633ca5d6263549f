// A player without rendering for the UI's maths and scheduling tests, with
// helpers that build rectangles under a fixed-size parent.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/temp_dir.h"

namespace uitest {

class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);
    token_ = engine::Debug::AddLogHandler([this](const std::string& c, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error || t == engine::LogType::Exception) errors.push_back(c);
    });
    engine::PlayerOptions o;
    o.gameDir = gameDir_.path();
    o.screenWidth = 400;
    o.screenHeight = 300;
    player = std::make_unique<engine::Player>(o);
  }
  void TearDown() override {
    player.reset();
    engine::Debug::RemoveLogHandler(token_);
    engine::Debug::SetStderrEnabled(true);
  }
  // A rectangle object, optionally under `parent`.
  static engine::ui::RectTransform* Rect(const std::string& name, engine::ui::RectTransform* parent = nullptr) {
    auto* go = engine::GameObject::Create(name);
    auto* rt = engine::ui::RectTransform::Ensure(go);
    if (parent) rt->SetParent(parent, false);
    return rt;
  }
  vdxtest::TempDir gameDir_{"ui-game"};  // the player's game directory
  std::unique_ptr<engine::Player> player;
  std::vector<std::string> errors;

 private:
  int token_ = 0;
};

}  // namespace uitest
