// The Animator stepped at fixed frame times on the documented controller:
// trigger-driven transitions with exit times, the state it reports, clip
// events of the playing state, speed parameters, update modes, bad input.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/assets/asset_kind.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/events/event_data.h"
#include "tests/engine/anim/support/anim_fixture.h"
#include "tests/support/log_capture.h"

using namespace engine;
using namespace engine::anim;
using animtest::Call;
using animtest::EventSink;

namespace {

// Steps an Animator frame by frame through a controller built from the documented example, and
// feeds the controller parser good and broken JSON. ButtonClips supplies the two clips that
// ButtonController's lookup hands to the parser by name, and the fixture puts the result on a
// fresh object beside an event sink. Tests set triggers or parameters, advance frames, then read
// the reported state, the sink's calls or captured warnings. Frame counts matter: a step is 0.1 s
// and the first one leaves the default state at time 0, so an added or dropped step shifts the
// later expectations.
std::map<std::string, std::shared_ptr<AnimationClip>> ButtonClips() {
  // Each clip holds localScale.x constant, 1 in one and 0.9 in the other, so reading the scale
  // tells which clip is posing the object. The events sit at the start, middle and end of clips to
  // cover both boundaries.
  return {
      {"btn_normal", AnimationClip::Parse(R"({"length": 1, "wrapMode": "Loop",
          "curves": [{"type": "Transform", "property": "localScale.x", "curve": {"keys": [[0, 1], [1, 1]]}}],
          "events": [{"time": 0.5, "functionName": "OnEvent", "stringParameter": "normal half"}]})",
                                          "btn_normal")},
      {"btn_pressed", AnimationClip::Parse(R"({"length": 0.4,
          "curves": [{"type": "Transform", "property": "localScale.x", "curve": {"keys": [[0, 0.9], [0.4, 0.9]]}}],
          "events": [{"time": 0, "functionName": "OnEvent", "stringParameter": "pressed"},
                     {"time": 0.4, "functionName": "OnEvent", "stringParameter": "pressed end"}]})",
                                           "btn_pressed")},
  };
}

// The lookup captures the clip map by value, so it does not depend on this function's local. A
// name outside the map yields null, which the parser reports as a clip not found.
std::shared_ptr<AnimatorController> ButtonController() {
  auto clips = ButtonClips();
  return AnimatorController::FromJson(animtest::DocExample("controller"), "button",
                                      [clips](const std::string& n) {
                                        auto it = clips.find(n);
                                        return it == clips.end() ? nullptr : it->second;
                                      });
}

// Gives each test its own object, sink and animator on a newly parsed controller, so parameters
// and state set in one test do not reach the next.
class AnimatorTest : public animtest::AnimFixture {
 protected:
  // The base SetUp runs before any object is created. The object's name, "button", is the one the
  // warnings are expected to quote.
  void SetUp() override {
    AnimFixture::SetUp();
    go_ = GameObject::Create("button");
    sink_ = go_->AddComponent<EventSink>();
    animator_ = go_->AddComponent<Animator>();
    animator_->runtimeAnimatorController = ButtonController();
  }
  // During a transition this is still the state being left; the target is read through
  // GetNextAnimatorStateInfo.
  std::string State() const {
    auto info = animator_->GetCurrentAnimatorStateInfo(0);
    return info.stateName;
  }
  GameObject* go_ = nullptr;
  EventSink* sink_ = nullptr;
  Animator* animator_ = nullptr;
};

// Walks one full cycle, Normal to Pressed to Selected and back to Normal. The steps form one
// timeline, so each check depends on the frames before it.
TEST_F(AnimatorTest, FollowsTriggersAndExitTimesAndReportsTheState) {
  Step();  // frame 1: the default state at its start
  auto info = animator_->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Normal"));
  EXPECT_TRUE(info.IsName("Base Layer.Normal"));
  EXPECT_FALSE(info.IsName("Pressed"));
  EXPECT_FLOAT_EQ(info.normalizedTime, 0);
  EXPECT_FLOAT_EQ(info.length, 1);
  EXPECT_TRUE(info.loop);

  animator_->SetTrigger("Selected");  // waits: Normal has no transition on it
  Steps(2);                           // frame 3: Normal at 0.2
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-5f);

  animator_->SetTrigger("Pressed");
  // The blend lasts one frame. Until it ends, the current state stays Normal and Pressed shows
  // only as the next state.
  Step();  // frame 4: the transition to Pressed starts (0.1 s)
  EXPECT_EQ(State(), "Normal");
  EXPECT_TRUE(animator_->IsInTransition(0));
  EXPECT_TRUE(animator_->GetNextAnimatorStateInfo(0).IsName("Pressed"));

  Step();  // frame 5: Pressed, at speed 2: 0.2 s of its 0.4 s clip
  EXPECT_FALSE(animator_->IsInTransition(0));
  info = animator_->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Pressed"));
  EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(info.length, 0.4f);
  EXPECT_FLOAT_EQ(info.speed, 2);
  // Exactly 0.9 means the blend is over; a mix with Normal's scale of 1 would lie between the two.
  EXPECT_NEAR(go_->transform()->localScale().x, 0.9f, 1e-5f);

  // Another 0.1 s at speed 2 adds 0.2 s, so the clip stands at 0.4 of 0.4 s, normalized time 1.
  Step();  // frame 6: Pressed reaches its exit time; the waiting trigger takes it to Selected
  info = animator_->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Selected"));
  EXPECT_FLOAT_EQ(info.normalizedTime, 0);
  EXPECT_FLOAT_EQ(info.length, 0.5f);

  animator_->SetFloat("Power", 2);  // Selected's speed parameter
  Steps(4);                         // frame 10: 0.8 s of a 0.5 s loop
  EXPECT_EQ(State(), "Selected");
  // Four frames of 0.1 s at speed 2 give 0.8 s, and 0.8 / 0.5 = 1.6. Normalized time keeps
  // counting past 1 in a loop instead of wrapping.
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.6f, 1e-4f);
  // 1.0 s over a 0.5 s clip is normalized time 2, reached on this very frame.
  Step();  // frame 11: exit time 2 without conditions
  EXPECT_EQ(State(), "Normal");
  Steps(5);  // frame 16: Normal at 0.5

  // Pressed's time 0 event fires on frame 4, when the transition begins, and its end event on
  // frame 6, although the state is left in that frame. Normal's event fires once, because the
  // first visit ended before 0.5 s.
  EXPECT_EQ(sink_->calls, (std::vector<Call>{{4, "OnEvent", "pressed"},
                                             {6, "OnEvent", "pressed end"},
                                             {16, "OnEvent", "normal half"}}));
  EXPECT_FALSE(animator_->GetBool("Pressed")) << "triggers are consumed by the transition";
}

TEST_F(AnimatorTest, PlayJumpsAndResetTriggerCancels) {
  Step();
  EXPECT_TRUE(animator_->Play("Selected"));
  Step();
  EXPECT_EQ(State(), "Selected");
  // Takes the layer-qualified name and a normalized start time; the new position is readable at
  // once, without a step.
  EXPECT_TRUE(animator_->Play("Base Layer.Pressed", 0, 0.5f));
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
  animator_->Play("Normal");
  animator_->SetTrigger("Pressed");
  // The reset comes before any frame can consume the trigger, so three steps, enough to reach
  // Pressed, leave Normal playing.
  animator_->ResetTrigger("Pressed");
  Steps(3);
  EXPECT_EQ(State(), "Normal");

  vdxtest::LogCapture log;
  EXPECT_FALSE(animator_->Play("Missing"));
  animator_->SetTrigger("Power");  // a Float, not a trigger
  animator_->SetBool("Nothing", true);
  EXPECT_TRUE(log.Contains(LogType::Warning, "Animator on 'button': no state named 'Missing'"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "SetTrigger 'Power': no Trigger parameter of that name"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "SetBool 'Nothing'"));
}

// Both animators share one controller asset yet keep separate playback times.
TEST_F(AnimatorTest, UpdateModeChoosesScaledOrUnscaledTime) {
  GameObject* other = GameObject::Create("unscaled");
  auto* unscaled = other->AddComponent<Animator>();
  unscaled->runtimeAnimatorController = animator_->runtimeAnimatorController;
  unscaled->updateMode = AnimatorUpdateMode::UnscaledTime;
  Step();
  Time::set_timeScale(0);
  Steps(3);
  // At scale 0 the three frames add nothing here, while the unscaled animator gains 3 x 0.1 = 0.3.
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0, 1e-6f);
  EXPECT_NEAR(unscaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-5f);
  // Restored before the disabled check, which would otherwise pass for an enabled animator too.
  Time::set_timeScale(1);

  animator_->set_enabled(false);  // a disabled animator stands still
  Steps(2);
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0, 1e-6f);
}

TEST_F(AnimatorTest, AButtonsAnimationTransitionDrivesTheAnimator) {
  vdxtest::LogCapture log;
  auto* button = go_->AddComponent<ui::Button>();
  button->set_transition(ui::Selectable::Transition::Animation);
  Step();
  ui::PointerEventData press;
  press.button = ui::InputButton::Left;
  button->OnPointerDown(press);  // sets "Pressed", resets the other state triggers
  // One frame starts the blend and the second lands in Pressed; a third would already reach its
  // exit time.
  Steps(2);
  EXPECT_EQ(State(), "Pressed");
  // A second round of state changes, so that a repeated warning would raise the count below.
  button->OnPointerUp(press);
  button->OnPointerDown(press);
  Steps(2);
  // The controller has no "Normal" trigger: said once, however often the
  // button sets it; resetting the ones it lacks is quiet.
  EXPECT_EQ(log.Count(LogType::Warning), 1);
  EXPECT_TRUE(log.Contains(LogType::Warning, "SetTrigger 'Normal': no Trigger parameter of that name"));
  animator_->set_enabled(false);
  EXPECT_FALSE(animator_->CanTakeTriggers());
}

TEST(AnimatorControllerTest, MalformedControllersNameTheAssetAndTheFault) {
  struct Bad {
    const char* json;
    // Matched as a substring of the exception text; the first row also pins the prefix that names
    // the asset.
    const char* message;
  };
  // Some rows fix the order of checks: the "Vector" row also has empty layers, yet the parameter
  // type must be the fault reported.
  const Bad bad[] = {
      {R"([])", "animator controller 'ctl': the controller must be a JSON object"},
      {R"({"layers": []})", "the controller has no layers"},
      {R"({"layers": [{"states": []}]})", "layer \"Base Layer\" has no states"},
      {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "the name \"A\" is empty or taken"},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "B", "exitTime": 1}]}]}]})",
       "state \"A\", transition 0 goes to \"B\", which is no state of layer \"Base Layer\""},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})",
       "has neither conditions nor an exit time"},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "p"}]}]}]}]})",
       "condition 0 names \"p\", which is no parameter"},
      {R"({"parameters": [{"name": "f", "type": "Float"}],
           "layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "f", "mode": "If"}]}]}]}]})",
       "mode If does not fit Float parameter \"f\""},
      {R"({"parameters": [{"name": "x", "type": "Vector"}], "layers": []})", "unknown type \"Vector\""},
      {R"({"layers": [{"states": [{"name": "A", "clip": "gone"}]}]})", "plays clip \"gone\", which is not found"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": 3}}]}]})", "\"curves\" must be an array"},
      {R"({"layers": [{"defaultState": "Z", "states": [{"name": "A"}]}]})", "the default state \"Z\" does not exist"},
      {R"({"layers": )", "not JSON"},
      {R"({"layers": [], "x": 1e999})", "not JSON"},  // too large for a double
  };
  for (const Bad& b : bad) {
    try {
      // The lookup finds nothing, which is what makes the "gone" row fail.
      AnimatorController::Parse(b.json, "ctl", [](const std::string&) { return nullptr; });
      // Reached only if Parse did not throw. The failure is non-fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << b.json << " was accepted";
    } catch (const ControllerError& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << b.json << ": " << e.what();
    }
  }
}

// Decodes through the registered asset kind, where clips come from the decode context instead of a
// lookup passed by the test.
TEST(AnimatorControllerTest, KindFindsClipsInTheSameSource) {
  const AssetKindInfo* kind = FindAssetKind(AssetKind::AnimatorController);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->type(), TypeOf<AnimatorController>());
  // Stands in for the asset source: it records each name requested, checks that a clip type is
  // wanted, and returns null for a name it lacks.
  struct Clips : AssetDecodeContext {
    std::map<std::string, std::shared_ptr<AnimationClip>> clips = ButtonClips();
    std::vector<std::string> asked;
    std::shared_ptr<Object> LoadDependency(const std::string& n, const ObjectType* type) override {
      asked.push_back(n);
      EXPECT_EQ(type, TypeOf<AnimationClip>());
      auto it = clips.find(n);
      return it == clips.end() ? nullptr : it->second;
    }
    std::string Origin(const std::string& n) const override { return n; }
  } ctx;
  std::string error;
  auto c = std::dynamic_pointer_cast<AnimatorController>(
      kind->decode(animtest::DocExample("controller").dump(), "button", ctx, error));
  ASSERT_NE(c, nullptr) << error;
  // Each external clip is requested once, in this order; the inline clip is never asked for,
  // though it counts among the three below.
  EXPECT_EQ(ctx.asked, (std::vector<std::string>{"btn_normal", "btn_pressed"}));
  EXPECT_EQ(c->animationClips().size(), 3u) << "two assets and the inline clip";
  // With one dependency gone, decode returns null and fills the error string instead of throwing.
  ctx.clips.erase("btn_pressed");
  EXPECT_EQ(kind->decode(animtest::DocExample("controller").dump(), "button", ctx, error), nullptr);
  EXPECT_NE(error.find("plays clip \"btn_pressed\", which is not found"), std::string::npos) << error;
}

}  // namespace
