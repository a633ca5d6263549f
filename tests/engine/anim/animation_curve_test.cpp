// Curves evaluated against hand-computed values, edited, and read from and
// written to their JSON form (directly and as a component's serialized field).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_curve.h"
#include "engine/core/component.h"
#include "engine/core/component_registry.h"

using engine::anim::AnimationCurve;
using engine::anim::Keyframe;
using engine::anim::WrapMode;

namespace {

// Checks a keyframe curve as a value: what it evaluates to inside and outside its key range, how
// its keys stay sorted by time when edited, and how it passes through JSON. Evaluation first wraps
// the time into the key range by the pre or post mode, then blends the two neighbouring keys with
// a cubic Hermite. The JSON tests cover the curve alone and then as a registered component field,
// which goes through the same conversion and reports errors with the same exception type.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Takes the curve by value and returns the changed copy, so a table row can set both wrap modes
// within one expression.
AnimationCurve With(AnimationCurve c, WrapMode pre, WrapMode post) {
  c.preWrapMode = pre;
  c.postWrapMode = post;
  return c;
}

struct Case {
  const char* what;
  AnimationCurve curve;
  float time;
  float expected;
};

TEST(AnimationCurveTest, EvaluatesToHandComputedValues) {
  // A key lists time, value, in tangent and out tangent; a segment uses the out tangent of its
  // left key and the in tangent of its right one.
  const AnimationCurve custom({{0, 0, 0, 2}, {1, 1, 0, 0}});
  const AnimationCurve uneven({{1, 2, 0, 1}, {3, 0, -1, 0}});
  // An infinite out tangent turns the segment into a step: it holds 1 up to, but not including,
  // time 1, where the next key's 5 takes over.
  const AnimationCurve step({{0, 1, 0, kInf}, {1, 5, 0, 0}});
  const AnimationCurve three({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}});
  // Wrapped times are worked relative to the first key. The offset range runs from 2 to 4, so time
  // 5 is 3 past the start, wraps to 1 past it, which is time 3 and value 1. Ping-pong on a range
  // of length 1 repeats every 2: 1.25 is on the way back at 0.75, and 2.25 is on the way out again
  // at 0.25.
  const Case cases[] = {
      {"empty curve", AnimationCurve(), 0.5f, 0},
      {"one key, before", AnimationCurve({{1, 7, 3, 3}}), -5, 7},
      {"one key, after", AnimationCurve({{1, 7, 3, 3}}), 5, 7},
      {"constant inside", AnimationCurve::Constant(0, 1, 3), 0.5f, 3},
      {"constant far after", AnimationCurve::Constant(0, 1, 3), 10, 3},
      {"linear at start", AnimationCurve::Linear(0, 0, 2, 4), 0, 0},
      {"linear quarter", AnimationCurve::Linear(0, 0, 2, 4), 0.5f, 1},
      {"linear middle", AnimationCurve::Linear(0, 0, 2, 4), 1, 2},
      {"linear at end", AnimationCurve::Linear(0, 0, 2, 4), 2, 4},
      {"linear clamped before", AnimationCurve::Linear(0, 0, 2, 4), -1, 0},
      {"linear clamped after", AnimationCurve::Linear(0, 0, 2, 4), 3, 4},
      // 3s^2 - 2s^3
      {"ease in-out quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
      {"ease in-out middle", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
      {"ease in-out three quarters", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.75f, 0.84375f},
      {"ease in-out scaled", AnimationCurve::EaseInOut(1, 10, 3, 20), 2, 15},
      // h10(0.5) * 2 + h01(0.5) * 1 = 0.125 * 2 + 0.5
      {"out tangent bends the segment", custom, 0.5f, 0.75f},
      // tangents scale with the segment's 2 s: 1 + 0.125 * 2 + (-0.125) * (-2)
      {"tangents per second on a 2 s segment", uneven, 2, 1.5f},
      {"step holds the first value", step, 0.99f, 1},
      {"step reaches the second at its time", step, 1, 5},
      {"middle key exact", three, 1, 1},
      {"second segment", three, 1.5f, 0.5f},
      {"loop after", With(AnimationCurve::Linear(0, 0, 1, 1), WrapMode::ClampForever, WrapMode::Loop), 1.25f, 0.25f},
      {"loop two lengths after", With(AnimationCurve::Linear(0, 0, 1, 1), WrapMode::ClampForever, WrapMode::Loop), 2.5f, 0.5f},
      {"loop before", With(AnimationCurve::Linear(0, 0, 1, 1), WrapMode::Loop, WrapMode::ClampForever), -0.25f, 0.75f},
      {"ping-pong coming back", With(AnimationCurve::Linear(0, 0, 1, 1), WrapMode::ClampForever, WrapMode::PingPong), 1.25f, 0.75f},
      {"ping-pong going again", With(AnimationCurve::Linear(0, 0, 1, 1), WrapMode::ClampForever, WrapMode::PingPong), 2.25f, 0.25f},
      {"ping-pong before", With(AnimationCurve::Linear(0, 0, 1, 1), WrapMode::PingPong, WrapMode::ClampForever), -0.25f, 0.25f},
      {"loop on an offset range", With(AnimationCurve::Linear(2, 0, 4, 2), WrapMode::Loop, WrapMode::Loop), 5, 1},
      {"once clamps after", With(AnimationCurve::Linear(0, 0, 1, 1), WrapMode::Once, WrapMode::Once), 3, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.what;
}

TEST(AnimationCurveTest, KeysStaySortedAndUniqueWhenEdited) {
  AnimationCurve c = AnimationCurve::Linear(0, 0, 2, 2);
  // On the curve: the slope there (1) becomes both tangents, so the shape stays.
  EXPECT_EQ(c.AddKey(1, 1), 1);
  EXPECT_NEAR(c[1].inTangent, 1, 1e-3f);
  EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-3f);
  EXPECT_EQ(c.AddKey(1, 5), -1) << "a second key at the same time";
  // A key before the first one is inserted at index 0 and shifts the rest, giving times -1, 0, 1,
  // 2. AddKey returns the index where the key landed, or -1 when it was refused.
  EXPECT_EQ(c.AddKey(Keyframe{-1, 3, 0, 0}), 0);
  EXPECT_EQ(c.length(), 4);

  // Moving the first key past the others re-sorts it.
  EXPECT_EQ(c.MoveKey(0, Keyframe{3, 9, 0, 0}), 3);
  EXPECT_FLOAT_EQ(c.EndTime(), 3);
  EXPECT_FLOAT_EQ(c.Evaluate(3), 9);
  // Onto another key's time: the key keeps its own time, takes the new value.
  EXPECT_EQ(c.MoveKey(3, Keyframe{1, 4, 0, 0}), 3);
  EXPECT_FLOAT_EQ(c[3].time, 3);
  EXPECT_FLOAT_EQ(c[3].value, 4);
  EXPECT_EQ(c.MoveKey(7, Keyframe{}), -1);

  EXPECT_TRUE(c.RemoveKey(0));
  EXPECT_FALSE(c.RemoveKey(-1));
  // Index 3 was valid before the removal above; with the keys at 1, 2 and 3 left, the last index
  // is 2.
  EXPECT_FALSE(c.RemoveKey(3));
  ASSERT_EQ(c.length(), 3);
  EXPECT_FLOAT_EQ(c.StartTime(), 1);

  // The constructor sorts its keys but rejects two at the same time, since a segment of zero
  // length has no slope to work with.
  EXPECT_THROW(AnimationCurve({{1, 0, 0, 0}, {1, 2, 0, 0}}), std::invalid_argument);
  AnimationCurve unsorted({{2, 4, 0, 0}, {0, 0, 0, 0}});
  EXPECT_FLOAT_EQ(unsorted[0].time, 0);
}

TEST(AnimationCurveTest, JsonRoundTripKeepsStepsAndWrapModes) {
  AnimationCurve c({{0, 1, 0, kInf}, {0.5f, 2, -kInf, 3}, {1, 0, 0.5f, 0}});
  c.preWrapMode = WrapMode::PingPong;
  c.postWrapMode = WrapMode::Loop;
  nlohmann::json j = c;
  // JSON has no number for infinity, so an infinite tangent is written as a string; element 3 of a
  // key is its out tangent.
  EXPECT_EQ(j["keys"][0][3], "inf");
  EXPECT_EQ(j["postWrapMode"], "Loop");
  EXPECT_EQ(nlohmann::json::parse(j.dump()).get<AnimationCurve>(), c);

  // Keys may be objects or arrays, even mixed in one list. Left-out tangents read as 0 and a
  // left-out wrap mode as ClampForever, while the name "Clamp" is another spelling of Once.
  auto read = nlohmann::json::parse(
      R"({"keys": [{"time": 0, "value": 1}, [1, 3, 2]], "preWrapMode": "Clamp"})").get<AnimationCurve>();
  ASSERT_EQ(read.length(), 2);
  EXPECT_FLOAT_EQ(read[1].inTangent, 2);
  EXPECT_FLOAT_EQ(read[1].outTangent, 0);
  EXPECT_EQ(read.preWrapMode, WrapMode::Once);
  EXPECT_EQ(read.postWrapMode, WrapMode::ClampForever);
}

TEST(AnimationCurveTest, MalformedJsonSaysWhatIsWrong) {
  struct Bad {
    const char* json;
    const char* message;
  };
  // Each input is well-formed JSON with a wrong shape, so the failure comes from the curve's
  // conversion and not from the parser. Key numbers in the messages count from 0.
  const Bad bad[] = {
      {R"([1, 2])", "must be an object"},
      {R"({"keys": 3})", "\"keys\" must be an array"},
      {R"({"keys": [[0]]})", "key 0"},
      {R"({"keys": [[0, 1], ["a", 1]]})", "key 1: a key's time must be a number"},
      {R"({"keys": [[0, 1, "up"]]})", "inTangent"},
      {R"({"keys": [{"value": 1}]})", "needs \"time\""},
      {R"({"keys": [[0, 1], [0, 2]]})", "two keys at time"},
      {R"({"keys": [], "postWrapMode": "Sideways"})", "unknown wrap mode \"Sideways\""},
      {R"({"keys": [], "preWrapMode": 2})", "must be a name"},
  };
  for (const Bad& b : bad) {
    // Just std::invalid_argument is caught; the JSON library's own exceptions do not derive from
    // it, so one that leaked out of the conversion would fail the test.
    try {
      (void)nlohmann::json::parse(b.json).get<AnimationCurve>();
      ADD_FAILURE() << b.json << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << b.json << ": " << e.what();
    }
  }
}

class CurveHolder : public engine::Component {
 public:
  VDX_OBJECT_TYPE(CurveHolder, engine::Component)
  AnimationCurve curve = AnimationCurve::EaseInOut(0, 0, 1, 1);
};
ENGINE_REGISTER_COMPONENT(CurveHolder, r.Field("curve", &CurveHolder::curve))

TEST(AnimationCurveTest, IsASerializedComponentField) {
  const engine::ComponentType* type = engine::ComponentRegistry::Find("CurveHolder");
  ASSERT_NE(type, nullptr);
  const engine::FieldInfo* field = type->FindField("curve");
  ASSERT_NE(field, nullptr);
  auto holder = type->create();
  // The field is set through its type-erased JSON setter, as the test knows it by name alone.
  field->set(*holder, nlohmann::json::parse(R"({"keys": [[0, 0, 0, 4], [2, 8, 4, 0]]})"));
  const auto& c = static_cast<CurveHolder&>(*holder).curve;
  // Half-way along the 2 s segment: 0.5 * 8 + 0.125 * (4 * 2) - 0.125 * (4 * 2) = 4, a straight
  // line because both tangents equal the slope.
  EXPECT_FLOAT_EQ(c.Evaluate(1), 4);
  EXPECT_EQ(field->get(*holder)["keys"][1][1], 8);
  EXPECT_THROW(field->set(*holder, nlohmann::json::parse(R"({"keys": "no"})")), std::invalid_argument);
}

}  // namespace
