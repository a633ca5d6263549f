// Debug lines in world space (ray casts, collider outlines), drawn by every
// camera over its scene while drawing is switched on. The switch is off by
// default, so a release run draws nothing; a debug run (the player's debug
// overlay, tests) turns it on. A line lasts `duration` seconds of game time, or
// one rendered frame when the duration is 0.
#pragma once
#include "engine/core/math.h"

namespace engine::render {

class Camera;

class DebugLines {
 public:
  static void SetEnabled(bool on);
  static bool enabled();
  static void Add(Vector3 from, Vector3 to, Color color = Color::white(), float duration = 0);
  static int count();  // lines waiting to be drawn
  static void Clear();

  // ---- internal: the render system's steps ----
  static void DrawForCamera(const Camera& camera);
  static void EndFrame();  // drops the lines that have had their time
  static void ReleaseGpu();
};

}  // namespace engine::render
