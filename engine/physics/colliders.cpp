/*
 * Casts rays against box, sphere, capsule and mesh colliders, and registers the four as
 * components. Collider::Raycast does the shared part: it turns away inactive colliders and
 * unusable rays, makes the direction a unit vector, calls the shape's CastWorld and fills in the
 * hit if it lies within range. CastWorld works with that unit direction, so its `t` is a distance
 * in world units, and it may return a normal of any length. A ray that starts inside a box, sphere
 * or capsule misses it, and a mesh is hit only on faces whose winding is turned toward the ray.
 */
#include "engine/physics/colliders.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine::physics {

namespace {

// isTrigger is declared on the base class.
template <class T>
ComponentRegistry::Builder<T> Register3D(const char* name) {
  auto r = ComponentRegistry::Register<T>(name);
  // A member pointer to an inherited field has the base's type, not T's, so the getter and setter
  // are spelled out as functions.
  r.Field("isTrigger", std::function<nlohmann::json(const T&)>([](const T& c) { return nlohmann::json(c.isTrigger); }),
          std::function<void(T&, const nlohmann::json&)>([](T& c, const nlohmann::json& j) { c.isTrigger = j.get<bool>(); }));
  return r;
}

// Exists for its initialiser, which registers the types during static initialisation.
[[maybe_unused]] const bool registered = [] {
  Register3D<BoxCollider>("BoxCollider").Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
  Register3D<SphereCollider>("SphereCollider")
      .Field("center", &SphereCollider::center)
      .Field("radius", &SphereCollider::radius);
  Register3D<CapsuleCollider>("CapsuleCollider")
      .Field("center", &CapsuleCollider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
  // Only isTrigger is registered for a mesh collider; sharedMesh is not a field here.
  Register3D<MeshCollider>("MeshCollider");
  return true;
}();

}  // namespace

namespace {

constexpr float kEps = 1e-6f;

float Component_(Vector3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

Vector3 Axis(int axis) { return axis == 0 ? Vector3{1, 0, 0} : (axis == 1 ? Vector3{0, 1, 0} : Vector3{0, 0, 1}); }

// Mirrored objects have negative scale, which must not turn radii and heights negative.
Vector3 AbsScale(const Transform* t) {
  Vector3 s = t->lossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Nearest t >= 0 where the unit ray (o, d) enters the sphere (c, r); false when
// it misses or starts inside.
bool CastSphere(Vector3 o, Vector3 d, Vector3 c, float r, float& t) {
  // Solves t² + 2bt + cc = 0, which holds only for a unit `d`. From 5 away toward a radius of 1: b
  // = -5, cc = 24, disc = 1, so t = 4.
  Vector3 m = o - c;
  float b = Vector3::Dot(m, d);
  float cc = Vector3::Dot(m, m) - r * r;
  if (cc <= 0) return false;  // inside or on the surface
  if (b > 0) return false;    // pointing away
  float disc = b * b - cc;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  return t >= 0;
}

}  // namespace

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  // Reset first, so a miss never leaves an earlier hit's data behind.
  hit = RaycastHit{};
  if (IsDestroyed() || !gameObject() || !isActiveAndEnabled()) return false;
  Vector3 d = ray.direction.normalized();
  // Written as a negation so that a NaN distance is refused too; infinity passes.
  if (d.sqrMagnitude() == 0 || !(maxDistance >= 0)) return false;
  float t = 0;
  Vector3 n{};
  if (!CastWorld(ray.origin, d, t, n) || t > maxDistance) return false;
  hit.distance = t;
  hit.point = ray.origin + d * t;
  hit.normal = n.normalized();
  hit.collider = const_cast<Collider*>(this);
  return true;
}

bool BoxCollider::CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const {
  const Transform* tr = transform();
  // In the box's own space the box is axis-aligned; the local ray keeps the
  // world parameter t because the local direction is not renormalised.
  Vector3 lo = tr->InverseTransformPoint(o);
  // In a box scaled by 2 the local direction has length 0.5, so a local gap of 1 gives t = 2, the
  // world distance.
  Vector3 ld = tr->InverseTransformPoint(o + d) - lo;
  Vector3 half = Vector3{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)} * 0.5f;
  Vector3 mn = center - half, mx = center + half;
  // The ray is inside the box between its latest entry into a slab and its earliest exit from one;
  // if the entry comes after the exit, it misses.
  float tNear = -std::numeric_limits<float>::infinity(), tFar = std::numeric_limits<float>::infinity();
  int nearAxis = -1;
  float nearSign = 0;
  bool inside = true;
  for (int a = 0; a < 3; ++a) {
    float oa = Component_(lo, a), da = Component_(ld, a), lo_ = Component_(mn, a), hi = Component_(mx, a);
    if (oa < lo_ || oa > hi) inside = false;
    // A ray parallel to a slab never crosses its faces: it is either outside, a miss, or
    // unrestricted by this axis. This also avoids dividing by almost zero.
    if (std::fabs(da) < kEps) {
      if (oa < lo_ || oa > hi) return false;
      continue;
    }
    float t1 = (lo_ - oa) / da, t2 = (hi - oa) / da;
    float sign = -1;  // entering through the low face
    // Travelling toward the negative side, the ray meets the high face first, so the normal points
    // the other way.
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    if (t1 > tNear) {
      tNear = t1;
      nearAxis = a;
      nearSign = sign;
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return false;
  }
  if (inside || nearAxis < 0 || tNear < 0) return false;
  t = tNear;
  // Normals take the inverse scale (the transform's inverse transpose).
  Vector3 s = tr->lossyScale();
  Vector3 ln = Axis(nearAxis) * nearSign;
  // Only one component is set, so the division changes just length and sign: a scale of -1 flips
  // the normal to the mirrored face. A flattened axis gives 0 instead of a division by zero.
  ln = {s.x != 0 ? ln.x / s.x : 0, s.y != 0 ? ln.y / s.y : 0, s.z != 0 ? ln.z / s.z : 0};
  normal = tr->rotation() * ln;
  return true;
}

bool SphereCollider::CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const {
  const Transform* tr = transform();
  Vector3 s = AbsScale(tr);
  // The largest scale wins, so the shape stays a sphere: radius 0.5 under scale (1, 3, 2) becomes
  // 1.5.
  float r = std::fabs(radius) * std::max({s.x, s.y, s.z});
  Vector3 c = tr->TransformPoint(center);
  if (!CastSphere(o, d, c, r, t)) return false;
  normal = o + d * t - c;
  return true;
}

bool CapsuleCollider::CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const {
  const Transform* tr = transform();
  const int axis = std::clamp(direction, 0, 2);
  Vector3 s = AbsScale(tr);
  float sAxis = Component_(s, axis);
  // The two axes across the capsule set its radius, again by the larger scale so that it stays
  // round.
  float sOther = std::max(Component_(s, (axis + 1) % 3), Component_(s, (axis + 2) % 3));
  float r = std::fabs(radius) * sOther;
  // Height includes both caps: height 2 with radius 0.5 leaves a half segment of 0.5. A height
  // below twice the radius leaves 0, which makes the capsule a sphere.
  float half = std::max(0.0f, std::fabs(height) * sAxis * 0.5f - r);
  Vector3 c = tr->TransformPoint(center);
  Vector3 u = (tr->rotation() * Axis(axis)).normalized();
  Vector3 a = c - u * half, b = c + u * half;

  // Starting inside (within r of the segment) is no hit.
  {
    // `k` is the distance from `a` to the segment point nearest the origin.
    float k = std::clamp(Vector3::Dot(o - a, u), 0.0f, 2 * half);
    if ((o - (a + u * k)).sqrMagnitude() <= r * r) return false;
  }
  float best = std::numeric_limits<float>::infinity();
  Vector3 bestN{};
  // The side: the infinite cylinder around the axis, kept between the caps.
  Vector3 m = o - a;
  // Removing the part along the axis reduces the cylinder to a circle in a plane. The shortened
  // direction is no longer a unit vector, hence the `qa` in the quadratic.
  Vector3 dp = d - u * Vector3::Dot(d, u);
  Vector3 mp = m - u * Vector3::Dot(m, u);
  float qa = Vector3::Dot(dp, dp), qb = Vector3::Dot(mp, dp), qc = Vector3::Dot(mp, mp) - r * r;
  // A ray almost along the axis cannot meet the side, so only the caps are tried.
  if (qa > kEps) {
    float disc = qb * qb - qa * qc;
    if (disc >= 0) {
      float tc = (-qb - std::sqrt(disc)) / qa;
      float along = Vector3::Dot(m + d * tc, u);
      // Beyond the segment's ends the cylinder does not exist, and the caps decide.
      if (tc >= 0 && along >= 0 && along <= 2 * half) {
        best = tc;
        Vector3 p = o + d * tc;
        bestN = p - (a + u * along);
      }
    }
  }
  // Whole spheres will do: the half inside the capsule can only be reached after the outer
  // surface, whose smaller distance wins.
  for (Vector3 cap : {a, b}) {
    float ts = 0;
    if (CastSphere(o, d, cap, r, ts) && ts < best) {
      best = ts;
      bestN = o + d * ts - cap;
    }
  }
  if (!std::isfinite(best)) return false;
  t = best;
  normal = bestN;
  return true;
}

bool MeshCollider::CastWorld(Vector3 o, Vector3 d, float& t, Vector3& normal) const {
  if (!sharedMesh || sharedMesh->IsDestroyed()) return false;
  const render::Mesh& mesh = *sharedMesh;
  const auto& verts = mesh.vertices();
  std::vector<int> idx = mesh.GetIndices();
  const render::MeshTopology topo = mesh.GetTopology();
  // Quads become two triangles each, with the winding kept.
  std::vector<int> tris;
  if (topo == render::MeshTopology::Triangles) {
    tris = std::move(idx);
    // Drops an incomplete last triangle.
    tris.resize(tris.size() / 3 * 3);
  } else if (topo == render::MeshTopology::Quads) {
    for (size_t q = 0; q + 3 < idx.size(); q += 4)
      for (size_t k : {0, 1, 2, 0, 2, 3}) tris.push_back(idx[q + k]);
  } else {
    return false;
  }
  const Transform* tr = transform();
  float best = std::numeric_limits<float>::infinity();
  Vector3 bestN{};
  // Every triangle is tested and the nearest hit kept, so the cost of a cast grows with the mesh.
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    int i0 = tris[i], i1 = tris[i + 1], i2 = tris[i + 2];
    const int n = static_cast<int>(verts.size());
    // A triangle with an index outside the vertex list is skipped, and the others still count.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
    // Working on world positions makes `tt` a world distance and lets the cross product give the
    // right normal under uneven scale.
    Vector3 v0 = tr->TransformPoint(verts[i0]), v1 = tr->TransformPoint(verts[i1]), v2 = tr->TransformPoint(verts[i2]);
    Vector3 e1 = v1 - v0, e2 = v2 - v0;
    Vector3 fn = Vector3::Cross(e1, e2);  // toward whoever sees the winding clockwise
    if (Vector3::Dot(fn, d) >= 0) continue;  // back face or edge-on
    // Moller-Trumbore.
    Vector3 p = Vector3::Cross(d, e2);
    float det = Vector3::Dot(e1, p);
    // Nearly edge-on or degenerate triangles would make the inverse blow up.
    if (std::fabs(det) < 1e-12f) continue;
    float inv = 1.0f / det;
    Vector3 s = o - v0;
    float bu = Vector3::Dot(s, p) * inv;
    if (bu < 0 || bu > 1) continue;
    Vector3 q = Vector3::Cross(s, e1);
    float bv = Vector3::Dot(d, q) * inv;
    // `bu` and `bv` weigh the second and third corner; a sum above 1 lies beyond the edge between
    // them.
    if (bv < 0 || bu + bv > 1) continue;
    float tt = Vector3::Dot(e2, q) * inv;
    if (tt >= 0 && tt < best) {
      best = tt;
      bestN = fn;
    }
  }
  if (!std::isfinite(best)) return false;
  t = best;
  normal = bestN;
  return true;
}

}  // namespace engine::physics
