// The collider tools as scripts call them: VDX.PhysicsTools, VDX.PolygonTouchManager
// and the Engine collider classes, against the real engine.
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/render/debug_lines.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

// Starts a player, switches on debug lines, puts the pointer at mid-screen, then runs one Lua
// script whose own asserts check ray casts, 2D overlap and touch picking. The C++ side afterwards
// checks the number of debug lines and the error log. The debug line switch is static, so it
// outlives a test and TearDown turns it off before the host goes down.
class PhysicsScriptTest : public HostTest {
 protected:
  void TearDown() override {
    engine::render::DebugLines::SetEnabled(false);
    HostTest::TearDown();
  }
};

TEST_F(PhysicsScriptTest, CollidersAndToolsFromLua) {
  StartPlayer();
  Step();
  engine::render::DebugLines::SetEnabled(true);
  // The pointer at the middle of the 720 x 1280 screen.
  engine::Input::SimulateMousePosition({360, 640});
  Step();
  // The ball's near side lies at z = 50 - 2 = 48, hence the distance of 48 from the origin. From z
  // = -160 that side is 208 away: past the tool's reach of 200, yet within the 300 given to
  // Raycast directly. The 2 x 3 box reaches 1 sideways and 1.5 up from its centre, so (0.9, 1.4)
  // is inside whatever its z, and x = 1.1 is outside.
  Env().DoString(R"(
    local cam = Engine.GameObject('Main Camera')
    cam.tag = 'MainCamera'
    cam.transform.position = Engine.Vector3(0, 0, -10)
    cam:AddComponent('Camera')

    local ball = Engine.GameObject('Ball')
    ball.transform.position = Engine.Vector3(0, 0, 50)
    local sphere = ball:AddComponent('SphereCollider')
    sphere.radius = 2
    local hit = VDX.PhysicsTools.ColliderRay(sphere, Engine.Ray(Engine.Vector3(0, 0, 0), Engine.Vector3(0, 0, 1)))
    assert(hit.collider == sphere, 'hit the sphere')
    assert(math.abs(hit.distance - 48) < 1e-4 and math.abs(hit.point.z - 48) < 1e-4)
    local far = VDX.PhysicsTools.ColliderRay(sphere, Engine.Ray(Engine.Vector3(0, 0, -160), Engine.Vector3(0, 0, 1)))
    assert(far.collider == nil, 'beyond 200 units')
    assert(sphere:Raycast(Engine.Ray(Engine.Vector3(0, 0, -160), Engine.Vector3(0, 0, 1)), 300) ~= nil)

    local card = Engine.GameObject('Card')
    local box = card:AddComponent('BoxCollider2D')
    box.size = Engine.Vector2(2, 3)
    assert(VDX.PhysicsTools.Collider2DRay(box, Engine.Vector3(0.9, 1.4, 7)))
    assert(not VDX.PhysicsTools.Collider2DRay(box, Engine.Vector3(1.1, 0, 0)))
    local poly = Engine.GameObject('Poly'):AddComponent('PolygonCollider2D')
    poly.points = {Engine.Vector2(-1, -1), Engine.Vector2(1, -1), Engine.Vector2(0, 1)}
    assert(#Engine.Physics2D.OverlapPointAll(Engine.Vector2(0, 0)) == 2)
    assert(Engine.Physics2D.OverlapPoint(Engine.Vector2(0, 0)) == box)

    local touch = Engine.GameObject('Touch'):AddComponent('PolygonTouchManager')
    assert(touch:GetTouchGameObject() == card, 'the card under the pointer')
  )");
  EXPECT_EQ(engine::render::DebugLines::count(), 1);
  // Turns each logged error into a failure that shows its text.
  for (const auto& line : Logged(engine::LogType::Error)) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace host_test
