// Frame time of the running player. Scaled time stops while timeScale is 0.
#pragma once

namespace engine {

class Time {
 public:
  static float deltaTime();          // scaled frame time (fixedDeltaTime inside FixedUpdate)
  static float unscaledDeltaTime();  // real frame time
  static float time();               // scaled game time since start
  static float unscaledTime();
  static double timeAsDouble();
  static double unscaledTimeAsDouble();
  static float realtimeSinceStartup();  // wall clock since the player started
  static float timeScale();
  static void set_timeScale(float scale);  // negative values are refused (clamped to 0)
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float step);
  static float fixedTime();
  static float maximumDeltaTime();        // frame time is capped at this (default 1/3 s)
  static void set_maximumDeltaTime(float v);
  static int frameCount();
  static bool inFixedTimeStep();
};

}  // namespace engine
