// The clip-list Animation component stepped at fixed frame times: what its
// curves write, which frames its events reach, looping, cross-fades, events
// added at run time, and bad clips and bindings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/assets/asset_kind.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "tests/engine/anim/support/anim_fixture.h"
#include "tests/support/log_capture.h"

using namespace engine;
using namespace engine::anim;
using animtest::Call;
using animtest::EventSink;

namespace {

// Plays clips on one object in fixed steps of 0.1 s and checks the values written and the events
// received. The first step after Play shows t = 0, so in a fresh test frame n shows t = (n - 1) *
// 0.1 and an event at 0.5 arrives in frame 6. The sink on the same object records each event as
// frame, function name and string, and frames keep counting across plays. Clips come from JSON
// text, and the last tests check the parser's messages and the decoding through the asset table.
class IndexHolder : public Component {
 public:
  VDX_OBJECT_TYPE(IndexHolder, Component)
  int AnimationId = -1;
  float amount = 0;
  bool flag = false;
};

}  // namespace

// Curves find a component and its fields by these registered strings, so they must match the
// "type" and "property" names used in the clip JSON.
ENGINE_REGISTER_COMPONENT(IndexHolder, r.Field("AnimationId", &IndexHolder::AnimationId)
                                           .Field("amount", &IndexHolder::amount)
                                           .Field("flag", &IndexHolder::flag))

namespace {

std::shared_ptr<AnimationClip> ClipOf(const std::string& json, const std::string& name = "test") {
  return AnimationClip::Parse(json, name);
}

// One second, x from 0 to 10; events at 0, 0.5 and the end.
std::shared_ptr<AnimationClip> Timeline(const char* wrap, const std::string& name) {
  // The tangents of 10 equal the slope, so x is exactly 10 * t. The events are listed out of time
  // order on purpose of no test step: the expectations below have them arrive as start, half, end.
  return ClipOf(std::string(R"({"length": 1, "wrapMode": ")") + wrap + R"(",
    "curves": [{"type": "Transform", "property": "localPosition.x",
                "curve": {"keys": [[0, 0, 10, 10], [1, 10, 10, 10]]}}],
    "events": [{"time": 1, "functionName": "OnEvent", "stringParameter": "end"},
               {"time": 0, "functionName": "OnEvent", "stringParameter": "start"},
               {"time": 0.5, "functionName": "OnEvent", "stringParameter": "half"}]})",
                name);
}

// Gives each test a fresh object carrying both the player and the event sink. They have to share
// the object, because a clip's events go to the components of the object that plays it. The
// pointers do not own anything; the components belong to go_.
class AnimationTest : public animtest::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    go_ = GameObject::Create("actor");
    sink_ = go_->AddComponent<EventSink>();
    anim_ = go_->AddComponent<Animation>();
  }
  GameObject* go_ = nullptr;
  EventSink* sink_ = nullptr;
  Animation* anim_ = nullptr;
};

TEST_F(AnimationTest, DocumentedClipDrivesScaleColourAndActiveState) {
  auto clip = AnimationClip::FromJson(animtest::DocExample("clip"), "pop");
  // The name matters: a curve's path is looked up by child name below the animated object, so this
  // child has to be called what the clip calls it.
  GameObject* shine = GameObject::Create("Shine");
  shine->transform()->SetParent(go_->transform(), false);
  auto* sprite = shine->AddComponent<render::SpriteRenderer>();
  anim_->AddClip(clip, "pop");
  ASSERT_TRUE(anim_->Play("pop"));

  Step();  // t = 0
  EXPECT_NEAR(go_->transform()->localScale().x, 0, 1e-5f);
  EXPECT_NEAR(sprite->color.a, 0, 1e-5f);
  EXPECT_TRUE(shine->activeSelf());
  Steps(5);  // t = 0.5: the peak of the scale and the alpha
  EXPECT_NEAR(go_->transform()->localScale().x, 1.2f, 1e-4f);
  EXPECT_NEAR(go_->transform()->localScale().y, 1.2f, 1e-4f);
  EXPECT_NEAR(go_->transform()->localScale().z, 1, 1e-6f) << "an axis no curve names is left alone";
  EXPECT_NEAR(sprite->color.a, 1, 1e-4f);
  EXPECT_NEAR(sprite->color.r, 1, 1e-6f);
  Steps(2);  // t = 0.7: between keys, hand-computed Hermite (0.5..1, 1 -> 0, out 0, in -2)
  // s = 0.4, dt = 0.5: h00 = 0.648, h11 = -0.096, m1 = -2 * 0.5 = -1
  EXPECT_NEAR(sprite->color.a, 0.648f + 0.096f, 1e-4f);
  Steps(3);  // t = 1: the end
  EXPECT_NEAR(go_->transform()->localScale().x, 1, 1e-4f);
  EXPECT_FALSE(shine->activeSelf()) << "the step to 0 at the end hides the object";
  // The events at 0.5 and 1 arrive in frames 6 and 11, the same frames in which the peak and the
  // end were shown.
  EXPECT_EQ(sink_->calls, (std::vector<Call>{{6, "OnEvent", "pop_peak"}, {11, "OnEvent", "pop_done"}}));
  EXPECT_FALSE(anim_->IsPlaying("pop")) << "a clip played once stops after showing its end";
}

TEST_F(AnimationTest, EventsOfAClipPlayedOnceFireAtTheirFramesOnce) {
  anim_->AddClip(Timeline("Once", "t"), "t");
  anim_->Play("t");
  Steps(15);
  // Four steps run past the end, so an event that fired again after the clip stopped would show up
  // here.
  EXPECT_EQ(sink_->calls, (std::vector<Call>{{1, "OnEvent", "start"}, {6, "OnEvent", "half"}, {11, "OnEvent", "end"}}));
  EXPECT_NEAR(go_->transform()->localPosition().x, 10, 1e-4f);

  // Playing it again plays it from the start, with the same events once more.
  sink_->calls.clear();
  // Fifteen frames have passed, so the second play shows t = 0 in frame 16 and its events come 0,
  // 5 and 10 frames later.
  anim_->Play("t");
  Steps(12);
  EXPECT_EQ(sink_->calls, (std::vector<Call>{{16, "OnEvent", "start"}, {21, "OnEvent", "half"}, {26, "OnEvent", "end"}}));
}

TEST_F(AnimationTest, LoopingClipFiresItsEndEventOncePerLoop) {
  anim_->AddClip(Timeline("Loop", "loop"), "loop");
  anim_->Play("loop");
  Steps(25);  // up to t = 2.4
  // Frame 11 lands on t = 1, which is both the end of one loop and the start of the next. Both
  // events fire in that frame, the end first, and the same happens in frame 21. The next half-way
  // event would be frame 26, one step beyond this run.
  EXPECT_EQ(sink_->calls, (std::vector<Call>{{1, "OnEvent", "start"},
                                             {6, "OnEvent", "half"},
                                             {11, "OnEvent", "end"},
                                             {11, "OnEvent", "start"},
                                             {16, "OnEvent", "half"},
                                             {21, "OnEvent", "end"},
                                             {21, "OnEvent", "start"}}));
  EXPECT_TRUE(anim_->IsPlaying("loop"));
  // The normalized time keeps counting whole loops instead of wrapping, while the curve is sampled
  // at the wrapped time 0.4, giving x = 4.
  EXPECT_NEAR(anim_->GetState("loop")->normalizedTime(), 2.4f, 1e-4f);
  EXPECT_NEAR(go_->transform()->localPosition().x, 4, 1e-3f);
}

TEST_F(AnimationTest, EventsAddedWhilePlayingFireFromTheNextPlay) {
  auto clip = Timeline("Once", "t");
  anim_->AddClip(clip, "t");
  anim_->Play("t");
  Steps(3);
  // The clip is at t = 0.2 here, so the event at 0.8 still lies ahead, yet it does not fire in
  // this play: a running play keeps the events it started with.
  clip->AddEvent({0.8f, "onComplete", "t"});
  clip->AddEvent({0.0f, "onStart", "t"});
  Steps(10);
  EXPECT_EQ(sink_->calls, (std::vector<Call>{{1, "OnEvent", "start"}, {6, "OnEvent", "half"}, {11, "OnEvent", "end"}}));
  sink_->calls.clear();
  anim_->Play("t");
  Steps(11);
  // The second play starts in frame 14. At time 0 the event already in the clip fires before the
  // one added later, and 0.8 falls eight frames on, in frame 22.
  EXPECT_EQ(sink_->calls, (std::vector<Call>{{14, "OnEvent", "start"},
                                             {14, "onStart", "t"},
                                             {19, "OnEvent", "half"},
                                             {22, "onComplete", "t"},
                                             {24, "OnEvent", "end"}}));
}

TEST_F(AnimationTest, CrossFadeBlendsThenHandsTheEventsToTheNewClip) {
  anim_->AddClip(Timeline("Loop", "a"), "a");
  anim_->AddClip(ClipOf(R"({"length": 1, "wrapMode": "Once",
    "curves": [{"type": "Transform", "property": "localPosition.x", "curve": {"keys": [[0, 100], [1, 100]]}}],
    "events": [{"time": 0, "functionName": "OnEvent", "stringParameter": "b start"},
               {"time": 0.3, "functionName": "OnEvent", "stringParameter": "b 0.3"},
               {"time": 1, "functionName": "OnEvent", "stringParameter": "b end"}]})",
                       "b"),
                "b");
  anim_->Play("a");
  Steps(3);  // a at 0.2
  // The new clip gains 0.1 / 0.4 = 0.25 of the weight with each step, beginning in the very step
  // that shows its t = 0. That gives 0.75 * 3 + 0.25 * 100 = 27.25 in frame 4 and 2 + 50 = 52 in
  // frame 5. Clip "a" loops, so it ends because it has faded out and not because it ran out.
  ASSERT_TRUE(anim_->CrossFade("b", 0.4f));
  Step();  // frame 4: a at 0.3 (weight 0.75), b starts at 0 (weight 0.25)
  EXPECT_NEAR(go_->transform()->localPosition().x, 0.75f * 3 + 0.25f * 100, 1e-3f);
  EXPECT_TRUE(anim_->IsPlaying("a"));
  Step();  // frame 5: a 0.4 (0.5), b 0.1 (0.5)
  EXPECT_NEAR(go_->transform()->localPosition().x, 0.5f * 4 + 0.5f * 100, 1e-3f);
  Steps(3);  // frame 8: a faded out
  EXPECT_FALSE(anim_->IsPlaying("a"));
  EXPECT_NEAR(go_->transform()->localPosition().x, 100, 1e-3f);
  Steps(10);
  // Clip "b" shows t = 0 in frame 4, so its event at 0.3 arrives in frame 7 and its end in frame
  // 14, counted on its own time and not on that of "a".
  EXPECT_EQ(sink_->calls, (std::vector<Call>{{1, "OnEvent", "start"},
                                             {4, "OnEvent", "b start"},
                                             {7, "OnEvent", "b 0.3"},
                                             {14, "OnEvent", "b end"}}))
      << "a's half-way event (frame 6) falls in its fade-out and does not fire";
  EXPECT_FALSE(anim_->isPlaying());
}

TEST_F(AnimationTest, CurvesWriteNumberFieldsOfComponents) {
  // Whole-number and bool fields are driven with steps, made by the "inf" out tangent. With flat
  // tangents instead, the AnimationId curve would already be at 3 * 0.352 = 1.056 at t = 0.2,
  // where the test expects 0.
  auto* holder = go_->AddComponent<IndexHolder>();
  anim_->AddClip(ClipOf(R"({"length": 1, "curves": [
      {"type": "IndexHolder", "property": "AnimationId", "curve": {"keys": [[0, 0, 0, "inf"], [0.5, 3, 0, 0]]}},
      {"type": "IndexHolder", "property": "amount", "curve": {"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}},
      {"type": "IndexHolder", "property": "flag", "curve": {"keys": [[0, 0, 0, "inf"], [0.3, 1, 0, 0]]}}]})"),
                "c");
  anim_->Play("c");
  Steps(3);  // t = 0.2
  EXPECT_EQ(holder->AnimationId, 0);
  EXPECT_NEAR(holder->amount, 0.2f, 1e-5f);
  EXPECT_FALSE(holder->flag);
  Steps(3);  // t = 0.5
  EXPECT_EQ(holder->AnimationId, 3);
  EXPECT_TRUE(holder->flag);
}

TEST_F(AnimationTest, MissingTargetsAreSkippedAndLoggedOnce) {
  vdxtest::LogCapture log;
  anim_->AddClip(ClipOf(R"({"length": 1, "curves": [
      {"path": "Nobody", "type": "Transform", "property": "localPosition.y", "curve": {"keys": [[0, 5]]}},
      {"type": "SpriteRenderer", "property": "color.a", "curve": {"keys": [[0, 5]]}},
      {"type": "Transform", "property": "localPosition.q", "curve": {"keys": [[0, 5]]}},
      {"type": "Transform", "property": "localPosition.x", "curve": {"keys": [[0, 2], [1, 2]]}}],
      "events": [{"time": 0.2, "functionName": "NobodyHasThis", "stringParameter": "x"},
                 {"time": 0.3, "functionName": "OnEvent", "stringParameter": "still here"}]})",
                        "partial"),
                "p");
  anim_->Play("p");
  // Five steps reach t = 0.4, far enough for the events at 0.2 and 0.3.
  Steps(5);
  anim_->Stop();
  anim_->Play("p");
  Steps(5);
  EXPECT_NEAR(go_->transform()->localPosition().x, 2, 1e-5f) << "the curve that binds still plays";
  EXPECT_NEAR(go_->transform()->localPosition().y, 0, 1e-5f);
  // Three curves fail to bind, for a missing object, a missing component and an unknown axis, and
  // each warns once although the clip is played twice. An exact count also shows that the event
  // without a receiver logs no warning.
  EXPECT_EQ(log.Count(LogType::Warning), 3);
  EXPECT_TRUE(log.Contains(LogType::Warning, "animation clip 'partial': no object at path 'Nobody' under 'actor'"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "'actor' has no SpriteRenderer"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "names no axis"));
  // One "still here" for each of the two plays.
  EXPECT_EQ(sink_->calls.size(), 2u) << "the event nobody takes is ignored; the next still fires";
}

TEST_F(AnimationTest, UnknownClipNamesWarnAndPlayNothing) {
  vdxtest::LogCapture log;
  EXPECT_FALSE(anim_->Play("ghost"));
  EXPECT_FALSE(anim_->CrossFade("ghost"));
  EXPECT_FALSE(anim_->Play()) << "no default clip";
  EXPECT_TRUE(log.Contains(LogType::Warning, "Animation on 'actor': no clip named 'ghost' to play"));
  // A refused Play must leave nothing behind that a later frame would start.
  Step();
  EXPECT_FALSE(anim_->isPlaying());
}

TEST(AnimationClipTest, MalformedClipsNameTheAssetAndTheFault) {
  struct Bad {
    const char* json;
    const char* message;
  };
  // A fault inside a curve is reported with the curve's index and its path:type.property in front
  // of the key's own message, so it can be found in a large clip.
  const Bad bad[] = {
      {R"([])", "animation clip 'bad': the clip must be a JSON object"},
      {R"({"curves": {}})", "\"curves\" must be an array"},
      {R"({"curves": [{"property": "active", "curve": {"keys": []}}]})", "curve 0 has no \"type\""},
      {R"({"curves": [{"type": "GameObject", "property": "active"}]})", "curve 0 has no \"curve\""},
      {R"({"curves": [{"path": "A", "type": "GameObject", "property": "active", "curve": {"keys": [[0, "x"]]}}]})",
       "curve 0 (A:GameObject.active): key 0: a key's value must be a number"},
      {R"({"events": [{"time": 1}]})", "event 0 has no \"functionName\""},
      {R"({"events": [{"time": -1, "functionName": "f"}]})", "must not be negative"},
      {R"({"wrapMode": "Forever"})", "unknown wrap mode \"Forever\""},
      {R"({"length": "long"})", "\"length\" must be a finite number"},
      {R"({"curves": [)", "animation clip 'bad': not JSON"},
      {R"({"length": 1e999})", "animation clip 'bad': not JSON"},  // too large for a double
  };
  // Every fault has to surface as ClipError, including the parser's own. The JSON library reports
  // a number too large for a double with a different exception type than a syntax error, so Parse
  // has to convert both kinds.
  for (const Bad& b : bad) {
    try {
      AnimationClip::Parse(b.json, "bad");
      ADD_FAILURE() << b.json << " was accepted";
    } catch (const ClipError& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << b.json << ": " << e.what();
    }
  }
}

TEST(AnimationClipTest, KindDecodesThroughTheAssetTable) {
  const AssetKindInfo* kind = FindAssetKind(AssetKind::AnimationClip);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->type(), TypeOf<AnimationClip>());
  EXPECT_STREQ(kind->packType, "AnimationClip");
  // A decode context that resolves nothing: a clip names no other assets, so it must decode
  // without a dependency.
  struct NoDeps : AssetDecodeContext {
    std::shared_ptr<Object> LoadDependency(const std::string&, const ObjectType*) override { return nullptr; }
    std::string Origin(const std::string& n) const override { return n; }
  } ctx;
  std::string error;
  auto obj = kind->decode(animtest::DocExample("clip").dump(), "pop", ctx, error);
  auto clip = std::dynamic_pointer_cast<AnimationClip>(obj);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->name(), "pop");
  EXPECT_EQ(clip->curves().size(), 4u);
  EXPECT_EQ(clip->events().size(), 2u);
  // JSON round trip keeps everything that plays.
  auto again = AnimationClip::FromJson(clip->ToJson(), "pop");
  // The clips are compared through their JSON, so a field lost on reading or writing shows up only
  // if the first ToJson still wrote it.
  EXPECT_EQ(again->ToJson(), clip->ToJson());

  // Unlike Parse, the table's decode function does not throw: it returns null and leaves the
  // message in error.
  EXPECT_EQ(kind->decode(R"({"curves": 1})", "broken", ctx, error), nullptr);
  EXPECT_EQ(error, "animation clip 'broken': \"curves\" must be an array");
}

}  // namespace
