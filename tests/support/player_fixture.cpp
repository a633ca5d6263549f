/*
 * Runs a player's frames in a polling loop whose limits are looked at only between frames, so one
 * long Step can overrun the deadline.
 */
#include "tests/support/player_fixture.h"

#include <thread>

namespace vdxtest {

bool StepUntil(engine::Player& player, const std::function<bool()>& done, const StepLimit& limit, int* stepped) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit.seconds));
  int frames = 0;
  bool held = done();
  while (!held && frames < limit.frames && Clock::now() < end) {
    player.Step(limit.dt);
    ++frames;
    if (limit.pause.count() > 0) std::this_thread::sleep_for(limit.pause);
    // Evaluated before the loop tests the limits again, so a condition met by the last allowed
    // frame still returns true.
    held = done();
  }
  if (stepped) *stepped = frames;
  return held;
}

}  // namespace vdxtest
