// Shared by the animation tests: a player stepped at fixed frame times, an
// event sink component that records which frame each message reached it, and
// the JSON examples of docs/animation.md.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/player.h"

namespace animtest {

// The JSON block that follows "<!-- example: NAME -->" in docs/animation.md.
nlohmann::json DocExample(const std::string& name);

struct Call {
  int frame;
  std::string method;
  std::string arg;
  bool operator==(const Call&) const = default;
};
void PrintTo(const Call& c, std::ostream* os);

// Declares OnEvent, onComplete and onStart in the component registry.
class EventSink : public engine::Component {
 public:
  VDX_OBJECT_TYPE(EventSink, engine::Component)
  void OnEvent(const std::string& s) { Record("OnEvent", s); }
  void onComplete(const std::string& s) { Record("onComplete", s); }
  void onStart(const std::string& s) { Record("onStart", s); }
  std::vector<Call> calls;
  static int* frame;  // the fixture's frame number

 private:
  void Record(const char* m, const std::string& s) { calls.push_back({frame ? *frame : -1, m, s}); }
};

class AnimFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // One frame of dt seconds; frame() counts them from 1.
  void Step(float dt = 0.1f);
  void Steps(int n, float dt = 0.1f);
  int frame() const { return frame_; }

  std::unique_ptr<engine::Player> player_;
  int frame_ = 0;
};

}  // namespace animtest
