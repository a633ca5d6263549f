// Colliders for scripts: Engine.Ray, Engine.RaycastHit, the 3D colliders with
// Raycast, the 2D colliders with OverlapPoint and Engine.Physics2D's point
// queries. Colliders are components the engine owns.
#include <tuple>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/colliders_2d.h"
#include "engine/render/camera.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

// Gives scripts rays, hits and colliders. A ray comes from the Ray constructor or from a camera's
// ScreenPointToRay, goes into a 3D collider's Raycast, and comes back as a RaycastHit or nil. The
// 2D side has no rays: a point is tested against one collider with OverlapPoint, or against the
// scene's colliders through Physics2D with an optional mask. Both collider families are registered
// base first, then the shapes that derive from it.
void RegisterEnginePhysics(State& s) {
  using namespace engine::physics;
  using engine::Vector2;
  using engine::Vector3;
  Class<engine::render::Ray>(s, "Engine.Ray")
      .Constructor([](Vector3 origin, Vector3 direction) {
        // Scales the direction to unit length, so (0, 0, 5) is stored as (0, 0, 1) and the length
        // a script passes has no effect. The direction field is bound to the member itself,
        // without this step.
        return engine::render::Ray{origin, direction.normalized()};
      })
      .Field("origin", &engine::render::Ray::origin)
      .Field("direction", &engine::render::Ray::direction)
      .Method("GetPoint", &engine::render::Ray::GetPoint);
  // Adds to the Camera class that render_bindings.cpp registers instead of registering it a second
  // time.
  Class<engine::render::Camera>::Extend(s.L())
      .Method("ScreenPointToRay", &engine::render::Camera::ScreenPointToRay);

  // The transform is looked up from the collider on each read and is not stored in the hit. A hit
  // without a collider gives null there instead of following a null pointer.
  Class<RaycastHit>(s, "Engine.RaycastHit")
      .Constructor<>()
      .Field("point", &RaycastHit::point)
      .Field("normal", &RaycastHit::normal)
      .Field("distance", &RaycastHit::distance)
      .Property("collider", [](const RaycastHit& h) { return h.collider; })
      .Property("transform", [](const RaycastHit& h) { return h.collider ? h.collider->transform() : nullptr; });

  Class<Collider, engine::Component>(s, "Engine.Collider")
      .Field("isTrigger", &Collider::isTrigger)
      // collider:Raycast(ray, maxDistance) -> hit or nil.
      .Method("Raycast", [](const Collider& c, const engine::render::Ray& ray, float maxDistance) {
        // Raycast fills the local hit through a reference. It is handed on only when the call
        // reports success, so a script never sees the contents left by a miss.
        RaycastHit hit;
        return c.Raycast(ray, hit, maxDistance) ? std::optional<RaycastHit>(hit) : std::nullopt;
      });
  Class<BoxCollider, Collider>(s, "Engine.BoxCollider")
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
  Class<SphereCollider, Collider>(s, "Engine.SphereCollider")
      .Field("center", &SphereCollider::center)
      .Field("radius", &SphereCollider::radius);
  Class<CapsuleCollider, Collider>(s, "Engine.CapsuleCollider")
      .Field("center", &CapsuleCollider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
  // The mesh is held by shared pointer, so the collider keeps it alive on its own.
  Class<MeshCollider, Collider>(s, "Engine.MeshCollider")
      .Property("sharedMesh", [](const MeshCollider& m) { return m.sharedMesh; },
                [](MeshCollider& m, std::shared_ptr<engine::render::Mesh> mesh) { m.sharedMesh = std::move(mesh); });

  Class<Collider2D, engine::Component>(s, "Engine.Collider2D")
      .Field("offset", &Collider2D::offset)
      .Field("isTrigger", &Collider2D::isTrigger)
      .Method("OverlapPoint", &Collider2D::OverlapPoint);
  Class<BoxCollider2D, Collider2D>(s, "Engine.BoxCollider2D").Field("size", &BoxCollider2D::size);
  Class<CircleCollider2D, Collider2D>(s, "Engine.CircleCollider2D").Field("radius", &CircleCollider2D::radius);
  // Reading points gives a copy. Changing an entry of the returned list leaves the collider as it
  // was; the whole list has to be assigned back.
  Class<PolygonCollider2D, Collider2D>(s, "Engine.PolygonCollider2D")
      .Property("points", [](const PolygonCollider2D& p) { return p.points; },
                [](PolygonCollider2D& p, std::vector<Vector2> pts) { p.points = std::move(pts); });
  // The points follow the polygon's rule: read a copy, assign a whole list.
  Class<EdgeCollider2D, Collider2D>(s, "Engine.EdgeCollider2D")
      .Property("points", [](const EdgeCollider2D& e) { return e.points; },
                [](EdgeCollider2D& e, std::vector<Vector2> pts) { e.points = std::move(pts); })
      .Field("edgeRadius", &EdgeCollider2D::edgeRadius);

  Class<Physics2D>(s, "Engine.Physics2D")
      .StaticFunction("OverlapPoint", [](Vector2 p, std::optional<int> mask) {
        // -1 has every bit set, so as a mask it filters nothing out. A mask of 4 would keep bit 2
        // alone.
        return Physics2D::OverlapPoint(p, mask.value_or(-1));
      })
      .StaticFunction("OverlapPointAll", [](Vector2 p, std::optional<int> mask) {
        // Uses the same default mask as OverlapPoint, so the two queries consider the same
        // colliders when the script gives none.
        return Physics2D::OverlapPointAll(p, mask.value_or(-1));
      });
}

}  // namespace lua
