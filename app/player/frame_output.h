// What the player does with its frames: render them (headless by default, or in
// a desktop window), write screenshots, and report frame times at the end.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Player;
class DesktopWindow;
}  // namespace engine

namespace vdx_player {

struct FrameOutputOptions {
  bool window = false;
  bool noRender = false;
  std::string screenshot;          // the last frame
  std::vector<std::string> every;  // {N, DIR}: every Nth frame
};

class FrameOutput {
 public:
  // Starts the renderer (and the window); throws std::runtime_error with the
  // reason when either cannot start or the options are bad.
  FrameOutput(engine::Player& player, const FrameOutputOptions& options);
  ~FrameOutput();
  int Run(int frames, bool realtime);
  // Writes the last-frame screenshot and prints the frame-time line.
  void Finish();
  // False when a screenshot could not be written.
  bool ok() const { return ok_; }

 private:
  void OnFrame();
  engine::Player& player_;
  FrameOutputOptions options_;
  std::unique_ptr<engine::DesktopWindow> window_;
  int everyN_ = 0;
  std::string everyDir_;
  int listener_ = 0;
  bool ok_ = true;
  std::vector<double> frameMs_;
  double frameStart_ = 0;
};

}  // namespace vdx_player
