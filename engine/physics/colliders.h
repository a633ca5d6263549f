// 3D colliders for ray casts against one collider at a time: box, sphere,
// capsule and triangle mesh, each in its object's space (position, rotation and
// scale of the transform). There is no simulation: the colliders answer
// queries. A ray that starts inside a solid collider does not hit it, and a
// mesh is hit on its front faces only (clockwise as the ray sees them), as is
// usual for scene queries.
#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"

namespace engine::physics {

using render::Ray;

class Collider;

struct RaycastHit {
  Vector3 point{};
  Vector3 normal{};
  float distance = 0;
  Collider* collider = nullptr;  // null: nothing was hit
};

class Collider : public Component {
 public:
  VDX_OBJECT_TYPE(Collider, Component)
  unsigned FrameHooks() const override { return 0; }
  bool isTrigger = false;

  // Casts `ray` (its direction need not be unit length) against this collider
  // only; on a hit within maxDistance fills `hit` (distance along the ray in
  // world units) and returns true; otherwise leaves `hit` empty.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

 protected:
  // The nearest hit in world space along the unit ray (o, d), t >= 0.
  virtual bool CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const = 0;
};

class BoxCollider : public Collider {
 public:
  VDX_OBJECT_TYPE(BoxCollider, Collider)
  Vector3 center{};
  Vector3 size{1, 1, 1};

 protected:
  bool CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const override;
};

class SphereCollider : public Collider {
 public:
  VDX_OBJECT_TYPE(SphereCollider, Collider)
  Vector3 center{};
  float radius = 0.5f;  // scaled by the largest scale of the transform

 protected:
  bool CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const override;
};

class CapsuleCollider : public Collider {
 public:
  VDX_OBJECT_TYPE(CapsuleCollider, Collider)
  Vector3 center{};
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // the axis of the height: 0 x, 1 y, 2 z

 protected:
  bool CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const override;
};

class MeshCollider : public Collider {
 public:
  VDX_OBJECT_TYPE(MeshCollider, Collider)
  // Triangles (or quads) of the mesh; other topologies are not hit.
  std::shared_ptr<render::Mesh> sharedMesh;

 protected:
  bool CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const override;
};

}  // namespace engine::physics
