// Selectable state transitions (colour tint with its fade, animation
// triggers), buttons, toggles in a group, and the slider under the pointer.
#include <gtest/gtest.h>

#include <set>

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/controls/animation_trigger_target.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/graphic_raycaster.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/graphic.h"
#include "engine/ui/support/ui_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Exercises the controls by calling their event handlers directly with hand-made pointer data,
// then checks the resulting state, visuals and callbacks. Within these tests time passes through
// Step, which advances the fixture's player in frames of kDt, so a fade or a toggle group's own
// check needs explicit frames before its result can be read. Two small recording types keep the
// calls made on them in order, so sequences can be compared and not just end results. The last
// test sweeps a grid of screen points and holds the canvas raycaster to a slower reference built
// from the rectangle test.
constexpr float kDt = 1.0f / 60;

// Sits on the same object as a Button and stands in for an animator. Sets and resets go into one
// list, so their relative order can be checked.
class Triggers : public Component, public IAnimationTriggerTarget {
 public:
  std::vector<std::string> calls;
  void SetTrigger(const std::string& n) override { calls.push_back("set " + n); }
  void ResetTrigger(const std::string& n) override { calls.push_back("reset " + n); }
};

// Compares each channel with a tolerance of 1e-4, since faded colours come out of float
// arithmetic. It is also used negated, where one channel outside the tolerance is enough to count
// as different.
bool Near(Color a, Color b) {
  return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
         std::fabs(a.a - b.a) < 1e-4f;
}

class ControlsTest : public uitest::UITest {
 protected:
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) player->Step(kDt);
  }
  // Fills in just the event system and the button; a test that depends on the position sets it
  // afterwards. An EventSystem has to exist before the call if the handler is to change the
  // selection.
  PointerEventData Pointer(InputButton b = InputButton::Left) {
    PointerEventData d(EventSystem::current());
    d.button = b;
    return d;
  }
};

// Walks one button through its states in sequence. The event system comes first because the press
// selects through it and the deselect step goes through it directly.
TEST_F(ControlsTest, ColourTintFollowsTheSelectionStates) {
  auto* es = engine::GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  RectTransform* r = Rect("Button");
  auto* g = r->gameObject()->AddComponent<Graphic>();
  auto* b = r->gameObject()->AddComponent<Button>();
  ColorBlock cb;
  cb.normalColor = {1, 1, 1, 1};
  cb.highlightedColor = {0.8f, 0.8f, 0.8f, 1};
  cb.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  cb.selectedColor = {0.9f, 0.9f, 1, 1};
  cb.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
  cb.fadeDuration = 0.1f;
  b->set_colors(cb);
  Step();
  EXPECT_EQ(b->targetGraphic(), g);
  EXPECT_TRUE(Near(g->canvasRenderer().color(), cb.normalColor));

  // The rows depend on their order, each starting from the state the previous one left. The
  // pointer stays inside from "enter" to "exit", so after the release Selected wins over
  // Highlighted, and clearing the selection brings Highlighted back.
  struct StepCase {
    const char* what;
    std::function<void()> act;
    Selectable::SelectionState state;
    Color color;
  } steps[] = {
      {"enter", [&] { auto d = Pointer(); b->OnPointerEnter(d); }, Selectable::SelectionState::Highlighted, cb.highlightedColor},
      {"press", [&] { auto d = Pointer(); b->OnPointerDown(d); }, Selectable::SelectionState::Pressed, cb.pressedColor},
      {"release (now selected)", [&] { auto d = Pointer(); b->OnPointerUp(d); }, Selectable::SelectionState::Selected, cb.selectedColor},
      {"deselect", [&] { es->SetSelectedGameObject(nullptr); }, Selectable::SelectionState::Highlighted, cb.highlightedColor},
      {"exit", [&] { auto d = Pointer(); b->OnPointerExit(d); }, Selectable::SelectionState::Normal, cb.normalColor},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Taken before the action, so that the halfway colour can be compared with the start of the
    // fade as well as its end.
    Color before = g->canvasRenderer().color();
    s.act();
    EXPECT_EQ(b->currentSelectionState(), s.state);
    Step(3);  // halfway through the 0.1 s fade
    Color mid = g->canvasRenderer().color();
    // An instant change would fail this check, and a fade that never started would fail the next
    // one.
    EXPECT_FALSE(Near(mid, s.color));
    EXPECT_FALSE(Near(mid, before));
    // Seven frames in all, 7/60 = 0.117 s, which is past the 0.1 s fade, so the colour must have
    // arrived.
    Step(4);
    EXPECT_TRUE(Near(g->canvasRenderer().color(), s.color));
  }
  // The right button neither presses nor changes the look.
  auto right = Pointer(InputButton::Right);
  // The pointer has already left and nothing is selected, so the expected state is plain Normal.
  b->OnPointerDown(right);
  EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Normal);
  // Not interactable: disabled, through a canvas group above too.
  b->set_interactable(false);
  EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Disabled);
  Step(7);
  EXPECT_TRUE(Near(g->canvasRenderer().color(), cb.disabledColor));
  // The button's own flag goes back on, so what disables it below can only be the group.
  b->set_interactable(true);
  RectTransform* parent = Rect("Group");
  auto* group = parent->gameObject()->AddComponent<CanvasGroup>();
  r->SetParent(parent, false);
  group->set_interactable(false);
  EXPECT_FALSE(b->IsInteractable());
  EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Disabled);
}

TEST_F(ControlsTest, AnimationTransitionResetsTheOthersAndSetsOneTrigger) {
  RectTransform* r = Rect("Animated");
  auto* t = r->gameObject()->AddComponent<Triggers>();
  auto* b = r->gameObject()->AddComponent<Button>();
  b->set_transition(Selectable::Transition::Animation);
  // Drops whatever adding the button and switching the transition recorded, leaving the press
  // alone in the list.
  t->calls.clear();
  auto d = Pointer();
  b->OnPointerDown(d);
  // Every trigger is reset before the new one is set, the pressed one included, so no earlier
  // trigger stays pending beside it.
  std::vector<std::string> want = {"reset Normal", "reset Highlighted", "reset Pressed", "reset Selected",
                                   "reset Disabled", "set Pressed"};
  EXPECT_EQ(t->calls, want);
  t->calls.clear();
  b->set_interactable(false);
  // Guards the back() below, which is undefined on an empty vector.
  ASSERT_FALSE(t->calls.empty());
  EXPECT_EQ(t->calls.back(), "set Disabled");
  // The five states by number, with the trigger names.
  EXPECT_EQ(static_cast<int>(Selectable::SelectionState::Selected), 3);
  AnimationTriggers names;
  EXPECT_EQ(names.highlightedTrigger, "Highlighted");
  EXPECT_EQ(names.disabledTrigger, "Disabled");
}

// Replaces the transition step without calling the base, recording each state together with its
// instant flag.
class PlainState : public Button {
 public:
  std::vector<std::pair<SelectionState, bool>> shown;
  void DoStateTransition(SelectionState s, bool instant) override { shown.emplace_back(s, instant); }
};

TEST_F(ControlsTest, TransitionStepIsOverridableAndInstantOnEnable) {
  RectTransform* r = Rect("Custom");
  auto* b = r->gameObject()->AddComponent<PlainState>();
  ASSERT_FALSE(b->shown.empty());
  // Enabling shows the state at once, with the flag true; the pointer entering later passes false,
  // which allows a fade.
  EXPECT_EQ(b->shown.back(), std::make_pair(Selectable::SelectionState::Normal, true));
  auto d = Pointer();
  b->OnPointerEnter(d);
  EXPECT_EQ(b->shown.back(), std::make_pair(Selectable::SelectionState::Highlighted, false));
}

TEST_F(ControlsTest, ButtonClickAndSubmit) {
  RectTransform* r = Rect("Button");
  auto* b = r->gameObject()->AddComponent<Button>();
  int clicks = 0;
  b->onClick().AddListener([&] { ++clicks; });
  auto left = Pointer();
  b->OnPointerClick(left);
  auto right = Pointer(InputButton::Right);
  b->OnPointerClick(right);
  BaseEventData submit(nullptr);
  b->OnSubmit(submit);
  // The left click and the submit count; the right click does not.
  EXPECT_EQ(clicks, 2);
  b->set_interactable(false);
  b->OnPointerClick(left);
  EXPECT_EQ(clicks, 2);
  // A listener that destroys the button ends the click safely.
  b->set_interactable(true);
  // Listeners run on the next submit: the counter reaches 3 and the button is destroyed during its
  // own event. From here on b and r must not be used, so the last check reads just the local
  // counter.
  b->onClick().AddListener([&] { Object::DestroyImmediate(r->gameObject()); });
  b->OnSubmit(submit);
  EXPECT_EQ(clicks, 3);
}

TEST_F(ControlsTest, ToggleGroupKeepsOneOn) {
  auto* groupGo = Rect("Group")->gameObject();
  auto* group = groupGo->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> events;
  for (int i = 0; i < 3; ++i) {
    auto* t = Rect("T" + std::to_string(i))->gameObject()->AddComponent<Toggle>();
    t->set_group(group);
    // The index is captured by value because the loop variable is gone when the listener runs; the
    // event list outlives the loop and is captured by reference.
    t->onValueChanged.AddListener([&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  Step();  // the group makes sure one is on
  EXPECT_TRUE(toggles[0]->isOn());
  events.clear();
  auto click = Pointer();
  toggles[2]->OnPointerClick(click);
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  // The toggle that gives way reports before the one that was clicked, so a listener on the new
  // one already finds the old one off.
  EXPECT_EQ(events, (std::vector<std::string>{"0-", "2+"}));
  toggles[2]->OnPointerClick(click);  // the last one on cannot switch off
  EXPECT_TRUE(toggles[2]->isOn());
  group->set_allowSwitchOff(true);
  toggles[2]->OnPointerClick(click);
  EXPECT_FALSE(group->AnyTogglesOn());
  toggles[1]->SetIsOnWithoutNotify(true);
  EXPECT_EQ(group->GetFirstActiveToggle(), toggles[1]);
  // The clicks above left entries behind; the list must be empty to show that passing false
  // switches the toggles off silently.
  events.clear();
  group->SetAllTogglesOff(false);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ControlsTest, SliderValueFromThePointerAndItsVisuals) {
  RectTransform* root = Rect("Slider");
  root->set_sizeDelta({200, 20});  // x from -100 to 100; screen points are its points
  auto* slider = root->gameObject()->AddComponent<Slider>();
  RectTransform* fillArea = Rect("FillArea", root);
  fillArea->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  RectTransform* fill = Rect("Fill", fillArea);
  RectTransform* handleArea = Rect("HandleArea", root);
  handleArea->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  RectTransform* handle = Rect("Handle", handleArea);
  handle->set_sizeDelta({10, 10});
  slider->set_fillRect(fill);
  slider->set_handleRect(handle);
  slider->set_minValue(0);
  slider->set_maxValue(10);
  std::vector<float> seen;
  // Added after the range is set, so changes made by the setup do not appear in the list.
  slider->onValueChanged().AddListener([&](float v) { seen.push_back(v); });
  auto d = Pointer();
  d.position = {50, 0};  // three quarters along
  // The value comes from the position along the width: (50 + 100) / 200 = 0.75, and 0.75 of the
  // range 0 to 10 is 7.5.
  slider->OnPointerDown(d);
  EXPECT_NEAR(slider->value(), 7.5f, 1e-4);
  EXPECT_NEAR(fill->anchorMax().x, 0.75f, 1e-5);
  EXPECT_NEAR(handle->anchorMin().x, 0.75f, 1e-5);
  // Rounds the value already held, 7.5 to 8, and notifies, which is why 8 appears in the list
  // below.
  slider->set_wholeNumbers(true);
  EXPECT_EQ(slider->value(), 8);
  d.position = {-150, 0};  // past the start: clamped
  // (-150 + 100) / 200 is -0.25, held at 0, so the value stops at the minimum.
  slider->OnDrag(d);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(seen, (std::vector<float>{7.5f, 8, 0}));
  slider->SetValueWithoutNotify(3);
  EXPECT_EQ(seen.size(), 3u);
  slider->set_direction(Slider::Direction::RightToLeft);
  // The fill now grows from the right edge: 3 of 10 puts its left anchor at 1 - 0.3 = 0.7.
  EXPECT_NEAR(fill->anchorMin().x, 0.7f, 1e-5);
}

}  // namespace

namespace {

// The canvas raycaster's shortcut for unrotated overlay graphics gives what
// the general screen-point test gives, over nested, scaled, padded and
// rotated rectangles.
TEST_F(ControlsTest, GraphicRaycastAgreesWithTheRectangleTest) {
  RectTransform* root = Rect("Canvas");
  root->gameObject()->AddComponent<Canvas>();
  RectTransform* scaled = Rect("Scaled", root);
  scaled->set_localScale({2, 0.5f, 1});
  scaled->set_anchoredPosition({30, -20});
  RectTransform* turned = Rect("Turned", root);
  turned->set_localEulerAngles({0, 0, 30});
  std::vector<Graphic*> graphics;
  int n = 0;
  // Four graphics under each parent, growing and overlapping: the third has uneven padding with
  // one negative side, the fourth is rotated by itself, so both kinds of rectangle occur under
  // every parent.
  for (RectTransform* parent : {root, scaled, turned}) {
    for (int i = 0; i < 4; ++i) {
      RectTransform* r = Rect("G" + std::to_string(n++), parent);
      r->set_sizeDelta({40.0f + 10 * i, 30.0f + 5 * i});
      r->set_anchoredPosition({-60.0f + 35 * i, 25.0f * (i % 2)});
      if (i == 3) r->set_localEulerAngles({0, 0, 45});
      auto* g = r->gameObject()->AddComponent<Graphic>();
      if (i == 2) g->set_raycastPadding({5, -4, 3, 2});
      graphics.push_back(g);
    }
  }
  // A frame has to run before the graphics have depths; the check below stops the test if one is
  // still negative.
  Step();
  for (Graphic* g : graphics) ASSERT_GE(g->depth(), 0);
  int checked = 0, hits = 0;
  for (float x = 0; x <= 400; x += 7) {
    for (float y = 0; y <= 300; y += 7) {
      std::vector<Graphic*> got;
      GraphicRaycaster::Raycast(nullptr, {x, y}, graphics, got);
      // The reference answer: a graphic counts when its padded rectangle holds the point and its
      // own Raycast agrees.
      std::set<Graphic*> want;
      for (Graphic* g : graphics)
        if (RectTransformUtility::RectangleContainsScreenPoint(g->rectTransform(), {x, y}, nullptr, g->raycastPadding()) &&
            g->Raycast({x, y}, nullptr))
          want.insert(g);
      EXPECT_EQ(std::set<Graphic*>(got.begin(), got.end()), want) << x << "," << y;
      // The set comparison ignores order and repeats. Strictly falling depth covers both:
      // frontmost first, and no graphic listed twice.
      for (size_t i = 1; i < got.size(); ++i) EXPECT_GT(got[i - 1]->depth(), got[i]->depth());
      ++checked;
      hits += static_cast<int>(want.size());
    }
  }
  // Guards against a grid that misses everything, where two empty sets would agree at each point.
  // Overlapping graphics count separately, so hits can exceed the number of points hit.
  EXPECT_GT(hits, checked / 10);  // the grid does cross the graphics
}

}  // namespace
