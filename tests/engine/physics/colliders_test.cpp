// Ray casts against each 3D collider kind and point queries against each 2D
// kind, from tables of hand-computed cases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"
#include "engine/physics/colliders_2d.h"
#include "engine/render/mesh.h"

using namespace engine;
using namespace engine::physics;

namespace {

// Builds colliders on fresh game objects under a live Player and compares what their queries
// return with tabulated answers. A test calls Make for a placed collider, fills in its shape
// fields, then passes it with its table to CheckRays or CheckPoints, which name the failing row
// through SCOPED_TRACE. The table values are in world space, so they check the object's position,
// scale and rotation along with the shape. The last test queries Physics2D for whole lists
// instead, so a collider left alive by another test would upset it.
class PhysicsTest : public ::testing::Test {
 protected:
  // The Player has to exist before a test calls Make, so it is created here, one for each test.
  void SetUp() override {
    PlayerOptions o;
    o.gameDir = ::testing::TempDir();
    player = std::make_unique<Player>(o);
  }
  void TearDown() override { player.reset(); }
  // Places the object before adding the component, so the collider starts with its final
  // transform. The angles are in degrees and the defaults leave the object unmoved, unscaled and
  // unturned. The caller gets a plain pointer that it must not delete.
  template <class T>
  T* Make(Vector3 pos = {}, Vector3 scale = {1, 1, 1}, Vector3 euler = {}) {
    auto* go = GameObject::Create("Collider");
    go->transform()->set_position(pos);
    go->transform()->set_localScale(scale);
    go->transform()->set_eulerAngles(euler);
    return go->template AddComponent<T>();
  }
  std::unique_ptr<Player> player;
};

// One ray and its expected result in world space. A row that expects a miss can leave out point,
// normal and distance, because CheckRays does not compare them then.
struct RayCase {
  const char* what;
  Vector3 origin, direction;
  float maxDistance;
  bool hit;
  Vector3 point{}, normal{};
  // Measured in world units whatever the length of direction: a direction of (0, 0, 10) still
  // gives 4 for a face 4 units away.
  float distance = 0;
};

// Calls the collider's own Raycast, so other colliders in the scene cannot affect the result.
void CheckRays(const Collider& c, const std::vector<RayCase>& cases) {
  for (const RayCase& rc : cases) {
    SCOPED_TRACE(rc.what);
    // A new hit for each row: a miss must leave its collider null, and a reused one could still
    // hold the pointer from the row before.
    RaycastHit hit;
    bool got = c.Raycast(render::Ray{rc.origin, rc.direction}, hit, rc.maxDistance);
    // A wrong hit or miss ends this table, since the remaining fields would mean nothing, but the
    // calling test carries on after the call.
    ASSERT_EQ(got, rc.hit);
    if (!got) {
      EXPECT_EQ(hit.collider, nullptr);
      continue;
    }
    EXPECT_EQ(hit.collider, &c);
    EXPECT_NEAR(hit.distance, rc.distance, 1e-4);
    EXPECT_NEAR(hit.point.x, rc.point.x, 1e-4);
    EXPECT_NEAR(hit.point.y, rc.point.y, 1e-4);
    EXPECT_NEAR(hit.point.z, rc.point.z, 1e-4);
    EXPECT_NEAR(hit.normal.x, rc.normal.x, 1e-4);
    EXPECT_NEAR(hit.normal.y, rc.normal.y, 1e-4);
    EXPECT_NEAR(hit.normal.z, rc.normal.z, 1e-4);
  }
}

const float kR2 = std::sqrt(2.0f);

TEST_F(PhysicsTest, BoxRays) {
  // A 2 x 4 x 2 box at (0, 1, 5): x -1..1, y -1..3, z 4..6.
  auto* box = Make<BoxCollider>({0, 1, 5});
  box->size = {2, 4, 2};
  // The diagonal ray is at x -2 when it reaches z 4, still outside the box, so it enters through
  // the side at (-1, 0, 5), having gone 2 along x and 2 along z. The maximum distance is
  // inclusive: 4 reaches the face at z 4, 3.9 does not. Starting inside or having a zero direction
  // counts as a miss.
  CheckRays(*box, {
      {"front face", {0, 0, 0}, {0, 0, 1}, 200, true, {0, 0, 4}, {0, 0, -1}, 4},
      {"unnormalised direction", {0, 0, 0}, {0, 0, 10}, 200, true, {0, 0, 4}, {0, 0, -1}, 4},
      {"top face from above", {0.5f, 10, 5}, {0, -1, 0}, 200, true, {0.5f, 3, 5}, {0, 1, 0}, 7},
      {"diagonal, enters the side", {-3, 0, 3}, {1, 0, 1}, 200, true, {-1, 0, 5}, {-1, 0, 0}, 2 * kR2},
      {"passes beside", {1.5f, 0, 0}, {0, 0, 1}, 200, false},
      {"points away", {0, 0, 0}, {0, 0, -1}, 200, false},
      {"too short", {0, 0, 0}, {0, 0, 1}, 3.9f, false},
      {"exactly long enough", {0, 0, 0}, {0, 0, 1}, 4, true, {0, 0, 4}, {0, 0, -1}, 4},
      {"starts inside", {0, 1, 5}, {0, 0, 1}, 200, false},
      {"no direction", {0, 0, 0}, {0, 0, 0}, 200, false},
  });
  // Scaled 2 x 1 x 1 (x -1..1, z 9.5..10.5), then the same turned 90 degrees about z.
  auto* scaled = Make<BoxCollider>({0, 0, 10}, {2, 1, 1});
  CheckRays(*scaled, {
      {"scaled, front", {0.9f, 0, 0}, {0, 0, 1}, 200, true, {0.9f, 0, 9.5f}, {0, 0, -1}, 9.5f},
      {"scaled, side", {-5, 0, 10}, {1, 0, 0}, 200, true, {-1, 0, 10}, {-1, 0, 0}, 4},
      {"scaled, just outside", {1.1f, 0, 0}, {0, 0, 1}, 200, false},
  });
  // The long side now runs along y, giving x -0.5..0.5 and y -1..1. The ray from y -5 therefore
  // travels 4, and x 0.6, which was inside before the turn, misses. The normal must be turned to
  // world space too.
  auto* turned = Make<BoxCollider>({0, 0, 10}, {2, 1, 1}, {0, 0, 90});
  CheckRays(*turned, {
      {"turned, from below", {0, -5, 10}, {0, 1, 0}, 200, true, {0, -1, 10}, {0, -1, 0}, 4},
      {"turned, x now narrow", {0.6f, 0, 0}, {0, 0, 1}, 200, false},
  });
}

TEST_F(PhysicsTest, SphereRays) {
  // Centre (0, 0, 1) of an object at z 10 scaled (2, 1, 1): world centre (0, 0, 11),
  // radius 0.5 * 2 = 1.
  auto* s = Make<SphereCollider>({0, 0, 10}, {2, 1, 1});
  s->center = {0, 0, 1};
  // For the off-centre ray, 0.6 squared plus 0.8 squared is 1, so it enters 0.8 before the centre,
  // at z 10.2, with normal (0.6, 0, -0.8). With the smaller scale the radius would be 0.5 and this
  // ray would miss.
  CheckRays(*s, {
      {"head on", {0, 0, 0}, {0, 0, 1}, 200, true, {0, 0, 10}, {0, 0, -1}, 10},
      {"off centre", {0.6f, 0, 0}, {0, 0, 1}, 200, true, {0.6f, 0, 10.2f}, {0.6f, 0, -0.8f}, 10.2f},
      {"misses", {1.1f, 0, 0}, {0, 0, 1}, 200, false},
      {"behind the origin", {0, 0, 20}, {0, 0, 1}, 200, false},
      {"starts inside", {0, 0, 11}, {1, 0, 0}, 200, false},
      {"200 units away", {0, 0, -190}, {0, 0, 1}, 200, true, {0, 0, 10}, {0, 0, -1}, 200},
      {"past 200 units", {0, 0, -190.5f}, {0, 0, 1}, 200, false},
  });
}

TEST_F(PhysicsTest, CapsuleRays) {
  // Upright: the axis from y -1 to 1, radius 0.5 (ends at y -1.5 and 1.5).
  auto* c = Make<CapsuleCollider>();
  // The height includes both caps: 3 less two radii of 0.5 leaves an axis of length 2.
  c->height = 3;
  // Off the axis, 0.3 across and 0.4 up make the radius 0.5, so the ray meets the cap at y 1 + 0.4
  // = 1.4 and the normal is (0.3, 0.4) / 0.5. At y 0.9 the ray is still beside the straight part,
  // so its normal has no upward share.
  CheckRays(*c, {
      {"side", {-5, 0, 0}, {1, 0, 0}, 200, true, {-0.5f, 0, 0}, {-1, 0, 0}, 4.5f},
      {"side near the end", {-5, 0.9f, 0}, {1, 0, 0}, 200, true, {-0.5f, 0.9f, 0}, {-1, 0, 0}, 4.5f},
      {"top cap", {0, 5, 0}, {0, -1, 0}, 200, true, {0, 1.5f, 0}, {0, 1, 0}, 3.5f},
      {"cap off the axis", {0.3f, 5, 0}, {0, -1, 0}, 200, true, {0.3f, 1.4f, 0}, {0.6f, 0.8f, 0}, 3.6f},
      {"above the cap", {-5, 1.6f, 0}, {1, 0, 0}, 200, false},
      {"starts inside", {0, 0, 0}, {1, 0, 0}, 200, false},
  });
  auto* lying = Make<CapsuleCollider>({0, 0, 10});
  lying->height = 3;
  lying->direction = 2;  // along z: the axis from z 9 to 11
  CheckRays(*lying, {
      {"along the axis", {0, 0, 0}, {0, 0, 1}, 200, true, {0, 0, 8.5f}, {0, 0, -1}, 8.5f},
      {"across", {0, 5, 10.5f}, {0, -1, 0}, 200, true, {0, 0.5f, 10.5f}, {0, 1, 0}, 4.5f},
  });
}

TEST_F(PhysicsTest, MeshRaysHitFrontFaces) {
  // A square at z 5 from -1 to 1, wound clockwise as seen from -z.
  auto mesh = std::make_shared<render::Mesh>();
  mesh->set_vertices({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}});
  // Both triangles are wound the same way, so the whole square faces -z. Stops the test if the
  // indices are refused, as the ray cases need them.
  ASSERT_TRUE(mesh->set_triangles({0, 1, 2, 0, 2, 3}));
  auto* m = Make<MeshCollider>();
  m->sharedMesh = mesh;
  // The slanted ray ends on the square's top edge, which counts as a hit, and its distance is the
  // length of (0, 1, 5). The back-face row meets the square from behind and must pass through.
  CheckRays(*m, {
      {"first triangle", {0.5f, 0.25f, 0}, {0, 0, 1}, 200, true, {0.5f, 0.25f, 5}, {0, 0, -1}, 5},
      {"second triangle", {0.5f, -0.5f, 0}, {0, 0, 1}, 200, true, {0.5f, -0.5f, 5}, {0, 0, -1}, 5},
      {"slanted", {0, 0, 0}, {0, 1, 5}, 200, true, {0, 1, 5}, {0, 0, -1}, std::sqrt(26.0f)},
      {"back face", {0, 0, 10}, {0, 0, -1}, 200, false},
      {"outside", {1.5f, 0, 0}, {0, 0, 1}, 200, false},
      {"too short", {0, 0, 0}, {0, 0, 1}, 4.5f, false},
  });
  // The same mesh on an object at z 2 scaled 2: the square at z 12 from -2 to 2.
  auto* big = Make<MeshCollider>({0, 0, 2}, {2, 2, 2});
  // Two colliders share one mesh, so each must apply its own transform: z becomes 5 * 2 + 2 = 12,
  // and x 1.5 is inside only because of the scale.
  big->sharedMesh = mesh;
  CheckRays(*big, {{"scaled", {1.5f, 0, 0}, {0, 0, 1}, 200, true, {1.5f, 0, 12}, {0, 0, -1}, 12}});
  // With no mesh assigned, a ray cast is a plain miss.
  auto* none = Make<MeshCollider>();
  CheckRays(*none, {{"no mesh", {0, 0, 0}, {0, 0, 1}, 200, false}});
}

TEST_F(PhysicsTest, DisabledOrInactiveCollidersAreNotHit) {
  auto* box = Make<BoxCollider>({0, 0, 5});
  RaycastHit hit;
  render::Ray ray{{0, 0, 0}, {0, 0, 1}};
  // Shows that the ray does hit at first, so the later misses can only come from the changed
  // state.
  EXPECT_TRUE(box->Raycast(ray, hit, 200));
  box->set_enabled(false);
  EXPECT_FALSE(box->Raycast(ray, hit, 200));
  // Enabled again first, so that the inactive object alone explains the last miss.
  box->set_enabled(true);
  box->gameObject()->SetActive(false);
  EXPECT_FALSE(box->Raycast(ray, hit, 200));
}

struct PointCase {
  const char* what;
  Vector2 point;
  bool inside;
};

// Uses EXPECT, so one wrong point does not hide the rest of the table.
void CheckPoints(const Collider2D& c, const std::vector<PointCase>& cases) {
  for (const PointCase& pc : cases) {
    SCOPED_TRACE(pc.what);
    EXPECT_EQ(c.OverlapPoint(pc.point), pc.inside) << pc.point.x << ", " << pc.point.y;
  }
}

TEST_F(PhysicsTest, BoxPoints) {
  // Size 2 x 4 with offset (1, 0) on an object at (10, 0): x 10..12, y -2..2.
  auto* b = Make<BoxCollider2D>({10, 0, 0});
  b->size = {2, 4};
  b->offset = {1, 0};
  // Points on the outline count as inside, corners included.
  CheckPoints(*b, {{"middle", {11, 0}, true},
                   {"left edge", {10, 0}, true},
                   {"corner", {12, 2}, true},
                   {"just right", {12.01f, 0}, false},
                   {"just left", {9.99f, 0}, false},
                   {"above", {11, 2.01f}, false}});
  // Turned 90 degrees: x -2..2, y -1..1.
  auto* t = Make<BoxCollider2D>({0, 0, 3}, {1, 1, 1}, {0, 0, 90});
  t->size = {2, 4};
  // The object's z of 3 plays no part in a 2D query.
  CheckPoints(*t, {{"turned, long side now x", {1.9f, 0}, true}, {"turned, short side now y", {0, 1.5f}, false}});
}

TEST_F(PhysicsTest, CirclePoints) {
  // Radius 1 scaled by the larger scale (2): radius 2 around (0, 5).
  auto* c = Make<CircleCollider2D>({0, 5, 0}, {2, 1, 1});
  c->radius = 1;
  // The diagonal point is 1.5 away on both axes: 2.25 + 2.25 = 4.5 exceeds the squared radius 4,
  // though a bounding square would accept it.
  CheckPoints(*c, {{"centre", {0, 5}, true},
                   {"on the outline", {2, 5}, true},
                   {"inside, up", {0, 6.9f}, true},
                   {"outside, diagonal", {1.5f, 6.5f}, false},
                   {"outside, right", {2.01f, 5}, false}});
}

TEST_F(PhysicsTest, ConcavePolygonPoints) {
  // A U: arms x 0..1 and 2..3 up to y 3, joined by a base y 0..1.
  const std::vector<Vector2> u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  // The point above the notch is level with the tops of both arms but on neither edge, which
  // catches a crossing count that mishandles vertices at the query's height.
  const std::vector<PointCase> cases{{"left arm", {0.5f, 2}, true},
                                     {"right arm", {2.5f, 2.5f}, true},
                                     {"the notch", {1.5f, 2}, false},
                                     {"base", {1.5f, 0.5f}, true},
                                     {"inner edge of the arm", {2, 2}, true},
                                     {"floor of the notch", {1.5f, 1}, true},
                                     {"outer corner", {3, 3}, true},
                                     {"outside", {3.5f, 1}, false},
                                     {"above the notch", {1.5f, 3}, false}};
  auto* ccw = Make<PolygonCollider2D>();
  ccw->points = u;
  CheckPoints(*ccw, cases);
  auto* cw = Make<PolygonCollider2D>();
  // The same outline in reverse order: the winding must not change any answer.
  cw->points = std::vector<Vector2>(u.rbegin(), u.rend());
  CheckPoints(*cw, cases);
  // Moved and scaled: the U doubled around (10, 10).
  auto* moved = Make<PolygonCollider2D>({10, 10, 0}, {2, 2, 1});
  moved->points = u;
  // Undoing the transform gives (11 - 10) / 2 = 0.5 and (14 - 10) / 2 = 2, the left arm point of
  // the table above; (13, 14) becomes (1.5, 2), in the notch.
  CheckPoints(*moved, {{"moved, left arm", {11, 14}, true}, {"moved, notch", {13, 14}, false}});
  // A bow tie crosses itself: its two lobes are inside, above and below the crossing not.
  auto* bow = Make<PolygonCollider2D>();
  bow->points = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  CheckPoints(*bow, {{"left lobe", {0.5f, 1}, true},
                     {"right lobe", {1.5f, 1}, true},
                     {"below the crossing", {1, 0.5f}, false},
                     {"above the crossing", {1, 1.5f}, false}});
  // Changing the outline takes effect at the next query.
  ccw->points = {{0, 0}, {1, 0}, {1, 1}};
  // This point was in the left arm of the old outline, so an outline kept from the earlier queries
  // would still report it.
  EXPECT_FALSE(ccw->OverlapPoint({0.5f, 2}));
  EXPECT_TRUE(ccw->OverlapPoint({0.9f, 0.1f}));
}

TEST_F(PhysicsTest, EdgePoints) {
  auto* e = Make<EdgeCollider2D>();
  e->points = {{0, 0}, {2, 0}, {2, 2}};
  // The chain stays open: (1, 1) lies on the line from the last point back to the first, and would
  // be hit if the ends were joined.
  CheckPoints(*e, {{"on the first segment", {1, 0}, true},
                   {"on the second segment", {2, 1}, true},
                   {"on a corner", {2, 0}, true},
                   {"just off", {1, 0.01f}, false},
                   {"the open side", {1, 1}, false}});
  e->edgeRadius = 0.5f;
  // The radius is inclusive and rounds the ends: (-0.3, 0.3) is about 0.42 from the first point,
  // inside 0.5.
  CheckPoints(*e, {{"within the radius", {1, 0.4f}, true},
                   {"at the radius", {1, -0.5f}, true},
                   {"past the radius", {1, 0.6f}, false},
                   {"round the end", {-0.3f, 0.3f}, true}});
}

TEST_F(PhysicsTest, OverlapPointAllInCreationOrderWithLayersAndState) {
  auto* first = Make<CircleCollider2D>();
  auto* second = Make<BoxCollider2D>();
  auto* elsewhere = Make<BoxCollider2D>({5, 0, 0});
  auto* third = Make<CircleCollider2D>({0.2f, 0, 0});
  (void)elsewhere;
  // Circles and boxes come back mixed in creation order, not grouped by kind, and the single query
  // returns the first of them.
  EXPECT_EQ(Physics2D::OverlapPointAll({0.1f, 0}), (std::vector<Collider2D*>{first, second, third}));
  EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 0}), first);

  second->gameObject()->layer = 5;
  // The mask has one bit per layer number, so this one accepts every layer except 5.
  EXPECT_EQ(Physics2D::OverlapPointAll({0.1f, 0}, ~(1 << 5)), (std::vector<Collider2D*>{first, third}));
  EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 0}, 1 << 5), second);

  first->set_enabled(false);
  third->gameObject()->SetActive(false);
  // No mask is passed, and the box on layer 5 is still found, so the default mask includes that
  // layer.
  EXPECT_EQ(Physics2D::OverlapPointAll({0.1f, 0}), (std::vector<Collider2D*>{second}));
  // Destruction takes effect at once, so the next query must no longer see the box; second must
  // not be used after this.
  Object::DestroyImmediate(second->gameObject());
  EXPECT_EQ(Physics2D::OverlapPoint({0.1f, 0}), nullptr);
  EXPECT_TRUE(Physics2D::OverlapPointAll({9, 9}).empty());
}

}  // namespace
