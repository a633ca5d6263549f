// The debug overlay of the player, for game developers: the frame-time graph of
// the last seconds, the last frame's draw calls, the resource registry's live
// resources and the memory of their assets, and the last log lines, drawn by
// the GUI pass over the game. F1 shows and hides it.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

#include "engine/core/component.h"

namespace VDX {

class DebugOverlay : public engine::Component {
 public:
  DebugOverlay();
  ~DebugOverlay() override;
  VDX_OBJECT_TYPE(DebugOverlay, engine::Component)
  unsigned FrameHooks() const override { return kUpdate; }

  static constexpr std::size_t kFrames = 180;
  static constexpr std::size_t kLogLines = 8;
  bool visible = true;

  void Update() override;
  void OnGUI() override;

  // An overlay on an object that survives scene loads; debug lines are drawn
  // while it exists.
  static DebugOverlay* Install(bool visible);

  struct RegistryStats {
    std::size_t resources = 0;
    std::size_t assetBytes = 0;  // textures as RGBA pixels, texts and bytes as stored
  };
  static RegistryStats ReadRegistry();
  const std::deque<float>& frameTimes() const { return frameMs_; }
  const std::deque<std::string>& logLines() const { return log_; }

 protected:
  void OnDestroyNow() override;

 private:
  std::deque<float> frameMs_;
  std::deque<std::string> log_;
  int token_ = 0;
};

}  // namespace VDX
