// The player's platform options: what the desktop defaults read from the device
// (safe area, device name, clipboard), a trace of every platform call, and a
// real JVM with a game's Android layer (or test doubles) for --platform android.
#pragma once
#include <CLI/CLI.hpp>

#include <string>

namespace vdx_player {

struct PlatformOptions {
  std::string javaClassPath;
  std::string safeArea;  // "X,Y,W,H" in pixels, bottom-left origin
  std::string deviceName;
  std::string clipboard;
  bool trace = false;

  void Add(CLI::App& cli);
  // Before the player starts; `android` when --platform android. Throws
  // std::runtime_error with a message for the user on a bad value.
  void Apply(bool android) const;
  // Once the player exists (its screen is set up).
  void ApplyScreen() const;
};

}  // namespace vdx_player
