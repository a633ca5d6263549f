/*
 * Reads and adjusts the clock values in the current world's TimeState; apart from
 * realtimeSinceStartup, which samples the steady clock, the getters return stored values. The
 * world is looked up on each call, so settings made without one go to a static fallback state.
 */
#include "engine/core/time.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

namespace {
// Without a running player the clock reads zero and settings are kept here.
TimeState& T() {
  static TimeState idle;
  World* w = CurrentWorld();
  return w ? w->time : idle;
}
}  // namespace

float Time::deltaTime() {
  const TimeState& t = T();
  return t.inFixedTimeStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
// Inside a fixed step this is the fixed clock, matching what deltaTime returns there.
float Time::time() {
  const TimeState& t = T();
  return static_cast<float>(t.inFixedTimeStep ? t.fixedTime : t.time);
}
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
double Time::timeAsDouble() {
  const TimeState& t = T();
  return t.inFixedTimeStep ? t.fixedTime : t.time;
}
double Time::unscaledTimeAsDouble() { return T().unscaledTime; }
float Time::realtimeSinceStartup() {
  auto d = std::chrono::steady_clock::now() - T().start;
  return std::chrono::duration<float>(d).count();
}
float Time::timeScale() { return T().timeScale; }
void Time::set_timeScale(float scale) { T().timeScale = std::max(0.0f, scale); }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
void Time::set_fixedDeltaTime(float step) { T().fixedDeltaTime = std::max(step, 0.0001f); }
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::maximumDeltaTime() { return T().maximumDeltaTime; }
// A cap below one fixed step is raised to it: with a step of 0.02, asking for 0.01 stores 0.02.
void Time::set_maximumDeltaTime(float v) { T().maximumDeltaTime = std::max(v, T().fixedDeltaTime); }
int Time::frameCount() { return T().frameCount; }
bool Time::inFixedTimeStep() { return T().inFixedTimeStep; }

namespace detail {
// Stays on the frame clock even inside a fixed step, unlike timeAsDouble.
double ScaledTimeNow() { return T().time; }
double RealtimeNow() { return T().unscaledTime; }
}  // namespace detail

}  // namespace engine
