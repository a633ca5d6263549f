// Pointer events on sprites with 2D colliders, through the event camera:
// delivery to the collider's object, outlines that miss (a concave polygon's
// notch), the renderer's sorting layer and order ahead of distance, and a UI
// graphic over the sprite taking the pointer first.
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/physics/colliders_2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/graphic_raycaster.h"
#include "engine/ui/events/input_module.h"
#include "engine/ui/events/physics_2d_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/ui/support/event_recorder.h"
#include "tests/support/player_fixture.h"

namespace {

using namespace uitest;
using Strings = std::vector<std::string>;
using engine::physics::BoxCollider2D;
using engine::physics::PolygonCollider2D;

// 400 x 300 pixels, an orthographic camera 10 units high: 30 pixels per unit,
// world (0, 0) at the screen's centre (200, 150).
class Physics2DRaycast : public vdxtest::PlayerTest {
 protected:
  void SetUp() override {
    PlayerOptions o;
    o.screenWidth = 400;
    o.screenHeight = 300;
    StartPlayer(o);
    Journal().clear();
    auto* es = GameObject::Create("EventSystem");
    system = es->AddComponent<EventSystem>();
    es->AddComponent<StandaloneInputModule>();
    auto* camGo = GameObject::Create("Cam");
    camGo->transform()->set_position({0, 0, -10});
    camera = camGo->AddComponent<render::Camera>();
    raycaster = camGo->AddComponent<Physics2DRaycaster>();
    Mouse({5, 5});
    Journal().clear();
  }
  void TearDown() override {
    render::SortingLayer::SetLayers({"Default"});
    PlayerTest::TearDown();
  }
  template <class C>
  C* Sprite(const std::string& name, Vector3 pos) {
    auto* go = GameObject::Create(name);
    go->transform()->set_position(pos);
    go->AddComponent<render::SpriteRenderer>();
    return go->AddComponent<C>();
  }
  static Vector2 ScreenOf(Vector2 world) { return {200 + world.x * 30, 150 + world.y * 30}; }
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
  // The objects under a screen point, front first.
  Strings Hits(Vector2 screen) {
    PointerEventData data(system);
    data.position = screen;
    std::vector<RaycastResult> results;
    system->RaycastAll(data, results);
    Strings names;
    for (auto& r : results) names.push_back(r.gameObject() ? r.gameObject()->name() : "?");
    return names;
  }

  EventSystem* system = nullptr;
  render::Camera* camera = nullptr;
  Physics2DRaycaster* raycaster = nullptr;
};

TEST_F(Physics2DRaycast, PressReleaseClickOnABoxSprite) {
  auto* box = Sprite<BoxCollider2D>("Box", {1, 1, 0});
  box->size = {2, 2};  // world x 0..2, y 0..2
  auto* rec = box->gameObject()->AddComponent<EventRecorder>();
  Vector2 p = ScreenOf({1.5f, 0.5f});
  Mouse(p);
  EXPECT_EQ(Take(), (Strings{"Box:Enter"}));
  Mouse(p, +1);
  EXPECT_EQ(Take(), (Strings{"Box:Down", "Box:InitDrag"}));
  EXPECT_EQ(rec->last.pressEventCamera(), camera);
  EXPECT_EQ(rec->last.pointerPressRaycast.module(), raycaster);
  EXPECT_NEAR(rec->last.pointerPressRaycast.distance, 10.0f, 1e-4f);
  EXPECT_NEAR(rec->last.pointerPressRaycast.worldPosition.x, 1.5f, 1e-4f);
  EXPECT_NEAR(rec->last.pointerPressRaycast.worldPosition.y, 0.5f, 1e-4f);
  Mouse(p, -1);
  EXPECT_EQ(Take(), (Strings{"Box:Up", "Box:Click"}));
  EXPECT_EQ(rec->last.clickCount, 1);
  // Off the box: exit, and a press there reaches nothing.
  Mouse(ScreenOf({2.5f, 0.5f}));
  EXPECT_EQ(Take(), (Strings{"Box:Exit"}));
  Mouse(ScreenOf({2.5f, 0.5f}), +1);
  Mouse(ScreenOf({2.5f, 0.5f}), -1);
  EXPECT_EQ(Take(), Strings{});
}

TEST_F(Physics2DRaycast, WhatIsHitAndWhatIsNot) {
  // An L: its notch (the upper right square) is inside the hull but not the shape.
  auto* l = Sprite<PolygonCollider2D>("L", {0, 0, 0});
  l->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  struct Case {
    const char* what;
    Vector2 world;
    Strings hits;
  } cases[] = {
      {"lower arm", {1.5f, 0.5f}, {"L"}},
      {"upper arm", {0.5f, 1.5f}, {"L"}},
      {"notch", {1.5f, 1.5f}, {}},
      {"outside", {-0.5f, 0.5f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hits(ScreenOf(c.world)), c.hits);
  }
  // Layers the raycaster or the camera leave out are not hit; nor is a
  // disabled collider or one beyond the far plane.
  Vector2 arm = ScreenOf({0.5f, 0.5f});
  l->gameObject()->layer = 3;
  raycaster->eventMask = ~(1 << 3);
  EXPECT_EQ(Hits(arm), Strings{});
  raycaster->eventMask = -1;
  camera->cullingMask = ~(1 << 3);
  EXPECT_EQ(Hits(arm), Strings{});
  camera->cullingMask = -1;
  EXPECT_EQ(Hits(arm), Strings{"L"});
  l->set_enabled(false);
  EXPECT_EQ(Hits(arm), Strings{});
  l->set_enabled(true);
  camera->farClipPlane = 5;
  EXPECT_EQ(Hits(arm), Strings{});
  camera->farClipPlane = 1000;
  // A pointer outside the camera's viewport sees nothing through it.
  camera->rect = {0, 0, 0.5f, 1};  // the left half: x 0..200
  EXPECT_EQ(Hits(ScreenOf({0.5f, 0.5f})), Strings{});
}

TEST_F(Physics2DRaycast, SortingLayerThenOrderThenDistance) {
  // "Back" is created after "Front" so it gets the higher id, but is drawn first.
  render::SortingLayer::SetLayers({"Default", "Front"});
  render::SortingLayer::SetLayers({"Default", "Back", "Front"});
  ASSERT_GT(render::SortingLayer::NameToID("Back"), render::SortingLayer::NameToID("Front"));
  auto* near = Sprite<BoxCollider2D>("Near", {0, 0, -2});
  auto* far = Sprite<BoxCollider2D>("Far", {0, 0, 3});
  auto* ordered = Sprite<BoxCollider2D>("Ordered", {0, 0, 5});
  auto* back = Sprite<BoxCollider2D>("Back", {0, 0, -5});
  auto* front = Sprite<BoxCollider2D>("Front", {0, 0, 8});
  ordered->GetComponent<render::Renderer>()->sortingOrder = 2;
  back->GetComponent<render::Renderer>()->set_sortingLayerName("Back");
  front->GetComponent<render::Renderer>()->set_sortingLayerName("Front");
  (void)near;
  (void)far;
  EXPECT_EQ(Hits(ScreenOf({0, 0})), (Strings{"Front", "Back", "Ordered", "Near", "Far"}));
}

TEST_F(Physics2DRaycast, AUIGraphicOverTheSpriteTakesThePointer) {
  auto* box = Sprite<BoxCollider2D>("Box", {0, 0, 0});
  box->size = {4, 4};
  box->gameObject()->AddComponent<EventRecorder>();
  auto* canvasGo = GameObject::Create("Canvas");
  ui::RectTransform::Ensure(canvasGo);
  canvasGo->AddComponent<Canvas>();
  canvasGo->AddComponent<GraphicRaycaster>();
  auto* panelGo = GameObject::Create("Panel");
  auto* panel = ui::RectTransform::Ensure(panelGo);
  panel->SetParent(canvasGo->transform(), false);
  panel->set_sizeDelta({60, 60});  // the screen's centre, 170..230 x 120..180
  panelGo->AddComponent<Image>();
  panelGo->AddComponent<EventRecorder>();
  Step();  // the canvas lays out and gives the panel its depth
  Vector2 centre = ScreenOf({0, 0});
  EXPECT_EQ(Hits(centre), (Strings{"Panel", "Box"}));
  Mouse(centre);
  Mouse(centre, +1);
  Mouse(centre, -1);
  EXPECT_EQ(Take(), (Strings{"Panel:Enter", "Panel:Down", "Panel:InitDrag", "Panel:Up", "Panel:Click"}));
  // Beside the panel but on the box: the sprite gets it.
  Vector2 side = ScreenOf({1.5f, 0});  // x 245
  Mouse(side);
  Mouse(side, +1);
  Mouse(side, -1);
  EXPECT_EQ(Take(), (Strings{"Panel:Exit", "Box:Enter", "Box:Down", "Box:InitDrag", "Box:Up", "Box:Click"}));
}

}  // namespace
