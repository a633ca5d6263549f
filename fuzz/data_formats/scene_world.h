// A player for the scene and template targets: one per process, in a scratch
// game directory, with the frame loop stepped by hand.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/player.h"

namespace fuzzsupport {

inline engine::Player& World() {
  static std::unique_ptr<engine::Player> player = [] {
    engine::Debug::SetStderrEnabled(false);  // malformed input is reported in the log
    auto dir = std::filesystem::temp_directory_path() / ("vdx-fuzz-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Scenes");
    engine::PlayerOptions o;
    o.gameDir = dir;
    return std::make_unique<engine::Player>(o);
  }();
  return *player;
}

}  // namespace fuzzsupport
