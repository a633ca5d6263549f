// 2D colliders for point queries: box, circle, polygon (concave allowed) and
// edge chains, in the XY plane of their object's space. Points on a shape's
// outline count as inside it. Shapes are Box2D shapes tested in the collider's
// own space; there is no simulation.
//
// Physics2D::OverlapPoint / OverlapPointAll answer "which colliders contain this
// world point" over every enabled collider of an active object, in the order
// the colliders were created (the first one is the oldest).
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine::physics {

class Collider2D : public Component {
 public:
  Collider2D();
  ~Collider2D() override;
  VDX_OBJECT_TYPE(Collider2D, Component)
  unsigned FrameHooks() const override { return 0; }

  Vector2 offset{};
  bool isTrigger = false;

  // Whether the world point lies inside the collider (or on its outline).
  bool OverlapPoint(Vector2 worldPoint) const;

  // ---- internal ----
  static const std::vector<Collider2D*>& RegistryInternal();

 protected:
  void OnDestroyNow() override;
  // The point in the collider's own space (offset not yet removed).
  virtual bool ContainsLocal(Vector2 local) const = 0;

 private:
  void Unregister();
  std::uint64_t order_ = 0;
};

class BoxCollider2D : public Collider2D {
 public:
  VDX_OBJECT_TYPE(BoxCollider2D, Collider2D)
  Vector2 size{1, 1};

 protected:
  bool ContainsLocal(Vector2 local) const override;
};

class CircleCollider2D : public Collider2D {
 public:
  VDX_OBJECT_TYPE(CircleCollider2D, Collider2D)
  float radius = 0.5f;  // scaled by the larger of the x and y scales

 protected:
  bool ContainsLocal(Vector2 local) const override;

 private:
  friend class Collider2D;
};

class PolygonCollider2D : public Collider2D {
 public:
  PolygonCollider2D();
  ~PolygonCollider2D() override;
  VDX_OBJECT_TYPE(PolygonCollider2D, Collider2D)
  // One closed outline, either winding; concave outlines are split into
  // triangles. An outline that crosses itself is tested by the even-odd rule.
  std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

 protected:
  bool ContainsLocal(Vector2 local) const override;

 private:
  struct Cache;
  std::unique_ptr<Cache> cache_;
};

class EdgeCollider2D : public Collider2D {
 public:
  VDX_OBJECT_TYPE(EdgeCollider2D, Collider2D)
  // An open chain of segments; it contains the points within edgeRadius of it
  // (with radius 0: the points on it).
  std::vector<Vector2> points{{-0.5f, 0}, {0.5f, 0}};
  float edgeRadius = 0;

 protected:
  bool ContainsLocal(Vector2 local) const override;
};

class Physics2D {
 public:
  // The first (oldest) collider containing the point, or null. layerMask: bit n
  // takes objects of layer n.
  static Collider2D* OverlapPoint(Vector2 point, int layerMask = -1);
  static std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = -1);
};

}  // namespace engine::physics
