/*
 * Runs animation tests on a player stepped by hand, with a frame counter that event sinks read
 * through a shared static pointer. SetUp points it at the fixture's counter, and Step raises that
 * counter before the player moves, so a message sent during the first step is recorded as frame 1.
 * Separately, DocExample scans the documentation line by line for a marked JSON block and throws
 * when it finds none.
 */
#include "tests/engine/anim/support/anim_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/component_registry.h"
#include "engine/core/log.h"

namespace animtest {

int* EventSink::frame = nullptr;

}  // namespace animtest

using animtest::EventSink;
ENGINE_REGISTER_COMPONENT(EventSink, r.Message("OnEvent", &EventSink::OnEvent)
                                         .Message("onComplete", &EventSink::onComplete)
                                         .Message("onStart", &EventSink::onStart))

namespace animtest {

nlohmann::json DocExample(const std::string& name) {
  std::ifstream in(std::string(VDX_SOURCE_DIR) + "/docs/animation.md");
  if (!in) throw std::runtime_error("docs/animation.md cannot be read");
  std::string line, body;
  bool marked = false, inside = false;
  while (std::getline(in, line)) {
    if (inside) {
      if (line.rfind("```", 0) == 0) return nlohmann::json::parse(body);
      body += line + "\n";
    } else if (line == "<!-- example: " + name + " -->") {
      // Stays set until a fence turns up, so prose may stand between the marker and its JSON
      // block.
      marked = true;
    } else if (marked && line.rfind("```json", 0) == 0) {
      inside = true;
    }
  }
  throw std::runtime_error("docs/animation.md has no example '" + name + "'");
}

void PrintTo(const Call& c, std::ostream* os) { *os << "{frame " << c.frame << ", " << c.method << "(" << c.arg << ")}"; }

void AnimFixture::SetUp() {
  engine::Debug::SetStderrEnabled(false);
  player_ = std::make_unique<engine::Player>();
  EventSink::frame = &frame_;
}

void AnimFixture::TearDown() {
  // Cleared before the player goes, so a message sent during its teardown records frame -1.
  EventSink::frame = nullptr;
  player_.reset();
  engine::Debug::SetStderrEnabled(true);
}

void AnimFixture::Step(float dt) {
  ++frame_;
  player_->Step(dt);
}

void AnimFixture::Steps(int n, float dt) {
  for (int i = 0; i < n; ++i) Step(dt);
}

}  // namespace animtest
