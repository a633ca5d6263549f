// Pointer event sequences through the standalone input module, event by event:
// press and release, click, drags below and past the threshold, drop, scroll,
// bubbling, enter and exit, touches, selection and navigation, objects that
// are destroyed while a pointer holds them.
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/render/camera.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/events/input_module.h"
#include "tests/engine/ui/support/event_recorder.h"
#include "tests/support/player_fixture.h"

namespace {

using namespace uitest;
using Strings = std::vector<std::string>;

class PointerEvents : public vdxtest::PlayerTest {
 protected:
  void SetUp() override {
    StartPlayer();
    Journal().clear();
    auto* es = GameObject::Create("EventSystem");
    system = es->AddComponent<EventSystem>();
    module = es->AddComponent<StandaloneInputModule>();
    auto* camGo = GameObject::Create("Cam");
    camera = camGo->AddComponent<render::Camera>();
    raycaster = GameObject::Create("Raycaster")->AddComponent<RectRaycaster>();
    raycaster->camera = camera;
    root = GameObject::Create("Root");
    a = Child("A", root, {0, 0, 100, 100}, 1);
    b = Child("B", root, {200, 0, 100, 100}, 1);
    Mouse({600, 600});  // starts, with the mouse over nothing
    Journal().clear();
  }
  GameObject* Child(const std::string& name, GameObject* parent, Rect r, int depth) {
    auto* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    raycaster->targets.push_back({go, r, depth});
    return go;
  }
  // One frame with the mouse at p and the left button changed if asked.
  void Mouse(Vector2 p, int press = 0) {
    Input::SimulateMousePosition(p);
    if (press != 0) Input::SimulateMouseButton(0, press > 0);
    Step();
  }
  Strings Take() {
    Strings out = Journal();
    Journal().clear();
    return out;
  }

  EventSystem* system = nullptr;
  StandaloneInputModule* module = nullptr;
  render::Camera* camera = nullptr;
  RectRaycaster* raycaster = nullptr;
  GameObject *root = nullptr, *a = nullptr, *b = nullptr;
};

TEST_F(PointerEvents, PressReleaseClickWithPressCamera) {
  auto* rec = a->AddComponent<EventRecorder>();
  Mouse({50, 50});
  EXPECT_EQ(Take(), (Strings{"A:Enter"}));
  Mouse({50, 50}, +1);
  EXPECT_EQ(Take(), (Strings{"A:Down", "A:InitDrag"}));
  EXPECT_EQ(rec->last.pressEventCamera(), camera);
  EXPECT_EQ(rec->last.pressPosition, (Vector2{50, 50}));
  EXPECT_EQ(rec->last.pointerPress(), a);
  EXPECT_EQ(rec->last.button, InputButton::Left);
  Mouse({52, 51}, -1);  // moved 2 px: below the threshold, still a click
  EXPECT_EQ(Take(), (Strings{"A:Up", "A:Click"}));
  EXPECT_EQ(rec->last.clickCount, 1);
  EXPECT_EQ(rec->last.pressEventCamera(), camera);
  EXPECT_EQ(rec->last.pointerCurrentRaycast.gameObject(), a);
  EXPECT_EQ(rec->last.pointerPressRaycast.gameObject(), a);
  EXPECT_EQ(rec->last.delta, (Vector2{2, 1}));
}

TEST_F(PointerEvents, ReleaseElsewhereIsNoClick) {
  a->AddComponent<EventRecorder>();
  b->AddComponent<EventRecorder>();
  Mouse({50, 50}, +1);
  Take();
  Mouse({250, 50}, -1);  // no drag handler would start: the recorder is one, so it drags
  Strings got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "A:Click"), 0);
  EXPECT_EQ(std::count(got.begin(), got.end(), "B:Click"), 0);
}

TEST_F(PointerEvents, DragPastThresholdThenDrop) {
  auto* ra = a->AddComponent<EventRecorder>();
  b->AddComponent<EventRecorder>();
  Mouse({50, 50});
  Mouse({50, 50}, +1);
  Take();
  Mouse({55, 55});  // 7.07 px < 10: no drag yet
  EXPECT_EQ(Take(), Strings{});
  Mouse({60, 50});  // 10 px from the press: the drag begins
  EXPECT_EQ(Take(), (Strings{"A:BeginDrag", "A:Drag"}));
  EXPECT_TRUE(ra->last.dragging);
  Mouse({250, 50});  // over B: exit A, enter B, drag continues on A
  EXPECT_EQ(Take(), (Strings{"A:Exit", "B:Enter", "A:Drag"}));
  Mouse({250, 50}, -1);
  EXPECT_EQ(Take(), (Strings{"A:Up", "B:Drop", "A:EndDrag"}));
  EXPECT_EQ(ra->last.pointerDrag(), a);
}

TEST_F(PointerEvents, DragThresholdIsTheSystemsSetting) {
  system->pixelDragThreshold = 30;
  a->AddComponent<EventRecorder>();
  Mouse({10, 10}, +1);
  Take();
  Mouse({35, 10});
  EXPECT_EQ(Take(), Strings{});
  Mouse({40, 10});
  EXPECT_EQ(Take(), (Strings{"A:BeginDrag", "A:Drag"}));
}

TEST_F(PointerEvents, BubblesToNearestHandlingParent) {
  // C is inside A and handles nothing: its press and click go to A; the drag
  // handler is looked up the same way.
  auto* c = Child("C", a, {10, 10, 20, 20}, 2);
  auto* rec = a->AddComponent<EventRecorder>();
  auto* clickRoot = root->AddComponent<ClickOnly>();
  Mouse({15, 15});
  EXPECT_EQ(Take(), (Strings{"A:Enter"}));  // entered C, A and Root; only A listens
  Mouse({15, 15}, +1);
  EXPECT_EQ(Take(), (Strings{"A:Down", "A:InitDrag"}));
  EXPECT_EQ(rec->last.pointerPress(), a);
  EXPECT_EQ(rec->last.rawPointerPress(), c);
  Mouse({15, 15}, -1);
  EXPECT_EQ(Take(), (Strings{"A:Up", "A:Click"}));
  EXPECT_EQ(clickRoot->clicks, 0);  // the nearest handler took it
}

TEST_F(PointerEvents, ClickOnlyObjectBecomesThePressedOne) {
  auto* click = a->AddComponent<ClickOnly>();
  Mouse({50, 50}, +1);
  Mouse({50, 50}, -1);
  EXPECT_EQ(click->clicks, 1);
}

TEST_F(PointerEvents, ScrollDeltaGoesToNearestScrollHandler) {
  auto* c = Child("C", a, {10, 10, 20, 20}, 2);
  (void)c;
  auto* rec = a->AddComponent<EventRecorder>();
  Mouse({15, 15});
  Take();
  Input::SimulateScroll({0, -3});
  Step();
  EXPECT_EQ(Take(), (Strings{"A:Scroll"}));
  EXPECT_EQ(rec->last.scrollDelta, (Vector2{0, -3}));
  EXPECT_TRUE(rec->last.IsScrolling());
  Step();
  EXPECT_EQ(Take(), Strings{});  // the delta lasts one frame
}

TEST_F(PointerEvents, DoubleClickCountsWithinTime) {
  auto* rec = a->AddComponent<EventRecorder>();
  Mouse({50, 50}, +1);
  Mouse({50, 50}, -1);
  Mouse({50, 50}, +1);
  Mouse({50, 50}, -1);
  EXPECT_EQ(rec->last.clickCount, 2);
  Step(30);  // half a second
  Mouse({50, 50}, +1);
  Mouse({50, 50}, -1);
  EXPECT_EQ(rec->last.clickCount, 1);
}

TEST_F(PointerEvents, RightButtonPressesWithItsButton) {
  auto* rec = a->AddComponent<EventRecorder>();
  Mouse({50, 50});
  Take();
  Input::SimulateMouseButton(1, true);
  Step();
  EXPECT_EQ(Take(), (Strings{"A:Down", "A:InitDrag"}));
  EXPECT_EQ(rec->last.button, InputButton::Right);
  Input::SimulateMouseButton(1, false);
  Step();
  EXPECT_EQ(Take(), (Strings{"A:Up", "A:Click"}));
  EXPECT_EQ(rec->last.button, InputButton::Right);
}

TEST_F(PointerEvents, DestroyedWhilePressedGetsNothingAndNothingCrashes) {
  auto* rec = a->AddComponent<EventRecorder>();
  b->AddComponent<EventRecorder>();
  Mouse({50, 50}, +1);
  Take();
  Object::DestroyImmediate(a);
  Mouse({55, 55});
  Mouse({250, 50});
  Mouse({250, 50}, -1);
  for (const std::string& e : Take()) EXPECT_NE(e.rfind("A:", 0), 0u) << e;
  (void)rec;
}

TEST_F(PointerEvents, HandlerThatDestroysItsObjectStopsDelivery) {
  auto* rec = a->AddComponent<EventRecorder>();
  Ref<GameObject> keep(a);
  rec->onEvent = [&](const std::string& kind) {
    if (kind == "Down") Object::DestroyImmediate(keep.Get());
  };
  Mouse({50, 50}, +1);
  Mouse({50, 50}, -1);
  EXPECT_EQ(Take(), (Strings{"A:Down"}));
  EXPECT_FALSE(keep);
}

TEST_F(PointerEvents, InactiveAndDisabledHandlersAreSkipped) {
  auto* rec = a->AddComponent<EventRecorder>();
  rec->set_enabled(false);
  auto* click = root->AddComponent<ClickOnly>();
  Mouse({50, 50}, +1);
  Mouse({50, 50}, -1);
  EXPECT_EQ(Take(), (Strings{"Root:Click"}));  // bubbled past the disabled one
  EXPECT_EQ(click->clicks, 1);
}

TEST_F(PointerEvents, TouchPressMoveRelease) {
  auto* rec = a->AddComponent<EventRecorder>();
  Input::SimulateTouches({Touch{3, {40, 40}, {}, TouchPhase::Began}});
  Step();
  EXPECT_EQ(Take(), (Strings{"A:Enter", "A:Down", "A:InitDrag"}));
  EXPECT_EQ(rec->last.pointerId, 3);
  Input::SimulateTouches({Touch{3, {70, 40}, {30, 0}, TouchPhase::Moved}});
  Step();
  EXPECT_EQ(Take(), (Strings{"A:BeginDrag", "A:Drag"}));
  EXPECT_EQ(rec->last.delta, (Vector2{30, 0}));
  Input::SimulateTouches({Touch{3, {70, 40}, {}, TouchPhase::Ended}});
  Step();
  // Pressed and dragged on the same object and released over it: a click.
  EXPECT_EQ(Take(), (Strings{"A:Up", "A:Click", "A:EndDrag", "A:Exit"}));
}

TEST_F(PointerEvents, TouchTapClicks) {
  auto* click = a->AddComponent<ClickOnly>();
  Input::SimulateTouches({Touch{0, {40, 40}, {}, TouchPhase::Began}});
  Step();
  Input::SimulateTouches({Touch{0, {40, 40}, {}, TouchPhase::Ended}});
  Step();
  EXPECT_EQ(click->clicks, 1);
}

TEST_F(PointerEvents, SelectionAndNavigation) {
  a->AddComponent<EventRecorder>();
  b->AddComponent<EventRecorder>();
  system->SetSelectedGameObject(a);
  EXPECT_EQ(Take(), (Strings{"A:Select"}));
  system->SetSelectedGameObject(a);  // already selected: nothing
  EXPECT_EQ(Take(), Strings{});
  Input::SimulateKeyDown(KeyCode::RightArrow);
  Step();
  Input::SimulateKeyUp(KeyCode::RightArrow);
  Input::SimulateKeyDown(KeyCode::Return);
  Step();
  Input::SimulateKeyUp(KeyCode::Return);
  Input::SimulateKeyDown(KeyCode::Escape);
  Step();
  EXPECT_EQ(Take(), (Strings{"A:MoveRight", "A:Submit", "A:Cancel"}));
  system->SetSelectedGameObject(b);
  EXPECT_EQ(Take(), (Strings{"A:Deselect", "B:Select"}));
  // A press on nothing selectable clears the selection.
  Mouse({500, 500}, +1);
  EXPECT_EQ(Take(), (Strings{"B:Deselect"}));
  EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

TEST_F(PointerEvents, SelectingFromInsideSelectIsRefused) {
  auto* rec = a->AddComponent<EventRecorder>();
  b->AddComponent<EventRecorder>();
  rec->onEvent = [&](const std::string& kind) {
    if (kind == "Select") system->SetSelectedGameObject(b);
  };
  system->SetSelectedGameObject(a);
  EXPECT_EQ(system->currentSelectedGameObject(), a);
  EXPECT_TRUE(log.Contains("while already selecting"));
}

TEST_F(PointerEvents, EventTriggerEntriesPerKind) {
  auto* trigger = a->AddComponent<EventTrigger>();
  Strings got;
  trigger->GetOrAddEntry(EventTriggerType::PointerClick).callback.AddListener([&](BaseEventData* d) {
    got.push_back("click " + std::to_string(static_cast<PointerEventData*>(d)->clickCount));
  });
  trigger->GetOrAddEntry(EventTriggerType::PointerDown).callback.AddListener([&](BaseEventData*) { got.push_back("down"); });
  Mouse({50, 50}, +1);
  Mouse({50, 50}, -1);
  EXPECT_EQ(got, (Strings{"down", "click 1"}));
}

TEST_F(PointerEvents, FrontmostHitWins) {
  // C overlaps B with a higher depth: C is what the pointer is over.
  auto* c = Child("C", root, {200, 0, 50, 50}, 5);
  c->AddComponent<EventRecorder>();
  b->AddComponent<EventRecorder>();
  Mouse({210, 10});
  EXPECT_EQ(Take(), (Strings{"C:Enter"}));
  EXPECT_TRUE(system->IsPointerOverGameObject());
  Mouse({500, 500});
  EXPECT_EQ(Take(), (Strings{"C:Exit"}));
  EXPECT_FALSE(system->IsPointerOverGameObject());
}

// A module whose mouse-state step keeps the pointer inside the screen, as a
// game's module does; everything else stays the standard module's.
class ClampingModule : public StandaloneInputModule {
 protected:
  MouseState& GetMousePointerEventData(int id) override {
    struct Clamped : BaseInput {
      const BaseInput* inner;
      Vector2 mousePosition() const override {
        Vector2 p = inner->mousePosition();
        return {std::clamp(p.x, 0.0f, 720.0f), std::clamp(p.y, 0.0f, 1280.0f)};
      }
    } clamped;
    clamped.inner = &defaultInput_;
    BaseInput* before = inputOverride;
    inputOverride = &clamped;
    MouseState& s = StandaloneInputModule::GetMousePointerEventData(id);
    inputOverride = before;
    return s;
  }
};

TEST_F(PointerEvents, SubclassReplacesTheMouseStateStep) {
  module->set_enabled(false);
  auto* clamp = system->gameObject()->AddComponent<ClampingModule>();
  auto* rec = a->AddComponent<EventRecorder>();
  Mouse({-50, 40});  // outside on the left: seen at x = 0, over A
  EXPECT_EQ(Take(), (Strings{"A:Enter"}));
  EXPECT_EQ(rec->last.position, (Vector2{0, 40}));
  EXPECT_EQ(system->currentInputModule(), clamp);
}

}  // namespace
