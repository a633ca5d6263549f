// PhysicsTools and PolygonTouchManager against real colliders and the main camera.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/debug_lines.h"
#include "foundation/physics_tools.h"

using namespace engine;
using namespace engine::physics;

namespace {

class PhysicsToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerOptions o;
    o.gameDir = ::testing::TempDir();
    o.screenWidth = 200;
    o.screenHeight = 100;
    player = std::make_unique<Player>(o);
    // Line drawing is switched on because the ray test counts the lines drawn. The switch is
    // static, so TearDown turns it off again.
    render::DebugLines::SetEnabled(true);
  }
  void TearDown() override {
    render::DebugLines::SetEnabled(false);
    player.reset();
  }
  // An orthographic main camera at (0, 0, -10) showing y -5..5 and, on the
  // 200 x 100 screen, x -10..10: a pixel is 0.1 units.
  render::Camera* MainCamera() {
    auto* go = GameObject::Create("Main Camera");
    // The tag marks this as the main camera. The last test removes it and the pointer lookup stops
    // working.
    go->tag = "MainCamera";
    go->transform()->set_position({0, 0, -10});
    auto* cam = go->AddComponent<render::Camera>();
    cam->orthographicSize = 5;
    return cam;
  }
  // Puts each component on a new object of its own, so the order of calls is also the age of the
  // objects, which decides between overlapping colliders.
  template <class T>
  T* At(Vector3 pos, const char* name = "Shape") {
    auto* go = GameObject::Create(name);
    go->transform()->set_position(pos);
    return go->AddComponent<T>();
  }
  void PointerAt(float x, float y) {
    // The position is set before the frame is stepped, so the tests query the pointer after a full
    // frame with it.
    Input::SimulateMousePosition({x, y});
    player->Step(1.0f / 60);
  }
  std::unique_ptr<Player> player;
};

TEST_F(PhysicsToolsTest, ColliderRayReachesTwoHundredUnitsAndDrawsTheHit) {
  auto* sphere = At<SphereCollider>({0, 0, 10});  // radius 0.5: front at z 9.5
  // The front of the sphere is at z 9.5. From -190.5 the distance is exactly 200 and still counts;
  // from -191 it is 200.5 and misses.
  struct Case {
    const char* what;
    float originZ;
    bool hit;
  } cases[] = {{"near", 0, true}, {"at 200 units", -190.5f, true}, {"past 200 units", -191, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the lines of the previous case, so the count below is this ray's alone: one for a hit
    // and none for a miss.
    render::DebugLines::Clear();
    RaycastHit hit = VDX::PhysicsTools::ColliderRay(sphere, render::Ray{{0, 0, c.originZ}, {0, 0, 1}});
    EXPECT_EQ(hit.collider != nullptr, c.hit);
    EXPECT_EQ(render::DebugLines::count(), c.hit ? 1 : 0);
    if (c.hit) {
      // The hit point lies on the sphere's near surface, wherever the ray started.
      EXPECT_NEAR(hit.point.z, 9.5f, 1e-4);
    }
  }
  // A null collider is accepted and gives a result without a collider, the same as a miss.
  EXPECT_EQ(VDX::PhysicsTools::ColliderRay(nullptr, render::Ray{}).collider, nullptr);
}

TEST_F(PhysicsToolsTest, Collider2DRayTakesXAndYOfThePosition) {
  auto* box = At<BoxCollider2D>({3, 0, 0});
  // The z of 99 must not matter. This point and the next lie on either side of the box's right
  // edge, between x 3.4 and 3.6.
  EXPECT_TRUE(VDX::PhysicsTools::Collider2DRay(box, {3.4f, 0.4f, 99}));
  EXPECT_FALSE(VDX::PhysicsTools::Collider2DRay(box, {3.6f, 0, 0}));
  EXPECT_FALSE(VDX::PhysicsTools::Collider2DRay(nullptr, {0, 0, 0}));
}

TEST_F(PhysicsToolsTest, TouchFindsTheFirstColliderUnderThePointer) {
  MainCamera();
  auto* manager = At<VDX::PolygonTouchManager>({}, "Touch");
  auto* left = At<BoxCollider2D>({-5, 0, 0}, "Left");
  // Has the same position as "Left" but is created after it, so the pointer is over both and only
  // their age decides.
  auto* overlap = At<CircleCollider2D>({-5, 0, 0}, "LeftToo");
  auto* right = At<BoxCollider2D>({5, 2, 0}, "Right");
  (void)overlap;
  // Pixels count from the lower left, so (50 - 100) * 0.1 gives x -5 and (50 - 50) * 0.1 gives y
  // 0.
  PointerAt(50, 50);  // world (-5, 0): both left ones, the older first
  EXPECT_EQ(manager->GetTouchGameObject(), left->gameObject());
  PointerAt(150, 70);  // world (5, 2)
  EXPECT_EQ(manager->GetTouchGameObject(), right->gameObject());
  PointerAt(100, 50);  // world (0, 0): nothing
  EXPECT_EQ(manager->GetTouchGameObject(), nullptr);
}

TEST_F(PhysicsToolsTest, TouchOutsideTheScreenIsClampedToTheNearestEdge) {
  MainCamera();
  auto* manager = At<VDX::PolygonTouchManager>({}, "Touch");
  // Thin strips just inside each edge of the view (x -10..10, y -5..5).
  auto* leftEdge = At<BoxCollider2D>({-10, 0, 0}, "LeftEdge");
  // The strip covers x -10.05 to -9.95, so only a point at the very edge of the view can touch it.
  leftEdge->size = {0.1f, 10};
  auto* topEdge = At<BoxCollider2D>({0, 5, 0}, "TopEdge");
  topEdge->size = {20, 0.1f};
  auto* corner = At<BoxCollider2D>({10, -5, 0}, "BottomRight");
  corner->size = {0.1f, 0.1f};
  // A pointer at (-500, 50) is clamped to pixel x 0, which is world x -10; (100, 1000) becomes the
  // top at world y 5. The third case goes out on both axes and lands in the corner (10, -5). The
  // last one shows that a pointer inside the screen is not pulled to an edge.
  struct Case {
    const char* what;
    float x, y;
    GameObject* expected;
  } cases[] = {{"far left", -500, 50, leftEdge->gameObject()},
               {"above", 100, 1000, topEdge->gameObject()},
               {"below and right", 900, -40, corner->gameObject()},
               {"inside, away from the edges", 100, 50, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointerAt(c.x, c.y);
    EXPECT_EQ(manager->GetTouchGameObject(), c.expected);
  }
}

TEST_F(PhysicsToolsTest, TouchUsesTheMainCamerasDepthAndPosition) {
  // A camera moved to (4, 1, -3): the screen centre is world (4, 1) at z 0.
  auto* cam = MainCamera();
  // Pixel (100, 50) would be world (0, 0) with the camera at its usual place, so only a conversion
  // that uses the real camera position finds the box at (4, 1).
  cam->transform()->set_position({4, 1, -3});
  auto* manager = At<VDX::PolygonTouchManager>({}, "Touch");
  auto* box = At<BoxCollider2D>({4, 1, 0});
  PointerAt(100, 50);
  EXPECT_EQ(manager->GetTouchGameObject(), box->gameObject());
  Vector2 p;
  // The result arrives through p and the return value tells whether it was filled, so the test
  // stops here if the conversion failed.
  ASSERT_TRUE(VDX::PolygonTouchManager::PointerWorldPoint(p));
  EXPECT_NEAR(p.x, 4, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  // Without a main camera there is nothing to convert with.
  cam->gameObject()->tag = "Untagged";
  // The box is still under the pointer, so null can only come from the missing camera.
  EXPECT_EQ(manager->GetTouchGameObject(), nullptr);
}

}  // namespace
