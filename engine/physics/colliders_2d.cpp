/*
 * Answers which 2D colliders contain a world point and registers the collider types with their
 * JSON fields. Each collider adds itself to one shared list on construction and leaves it on
 * destruction, so the list stays in creation order. A query walks that list, filters by state and
 * layer, then has OverlapPoint move the point into the collider's space, where the type's
 * ContainsLocal decides. Box and circle build a Box2D shape per call, edges measure distances, and
 * polygons keep a cached analysis that is rebuilt when their points change.
 */
#include "engine/physics/colliders_2d.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine::physics {

namespace {

// A field the collider classes share, declared on the base class.
template <class T, class V, class B>
void BaseField(ComponentRegistry::Builder<T>& r, const char* name, V B::*m) {
  // The member pointer belongs to the base class B while the builder is for T, so two functions
  // apply it to a T. The setter's get<V>() throws on a JSON value of the wrong type.
  r.Field(name, std::function<nlohmann::json(const T&)>([m](const T& c) { return nlohmann::json(c.*m); }),
          std::function<void(T&, const nlohmann::json&)>([m](T& c, const nlohmann::json& j) { c.*m = j.get<V>(); }));
}

template <class T>
ComponentRegistry::Builder<T> Register2D(const char* name) {
  auto r = ComponentRegistry::Register<T>(name);
  BaseField(r, "offset", &Collider2D::offset);
  BaseField(r, "isTrigger", &Collider2D::isTrigger);
  return r;
}

[[maybe_unused]] const bool registered = [] {
  Register2D<BoxCollider2D>("BoxCollider2D").Field("size", &BoxCollider2D::size);
  Register2D<CircleCollider2D>("CircleCollider2D").Field("radius", &CircleCollider2D::radius);
  Register2D<PolygonCollider2D>("PolygonCollider2D").Field("points", &PolygonCollider2D::points);
  Register2D<EdgeCollider2D>("EdgeCollider2D")
      .Field("points", &EdgeCollider2D::points)
      .Field("edgeRadius", &EdgeCollider2D::edgeRadius);
  return true;
}();

}  // namespace

namespace {

// A point exactly on an outline is inside; float round-off in the transform
// must not push it out.
constexpr float kOnEdge = 1e-5f;

std::vector<Collider2D*>& Live() {
  static std::vector<Collider2D*> v;
  return v;
}
std::uint64_t& NextOrder() {
  static std::uint64_t n = 0;
  return n;
}

b2Vec2 B2(Vector2 v) { return {v.x, v.y}; }

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a. For o (0, 0), a (1, 0), b (0, 1) it is 1 * 1 - 0 * 0 = 1, a counter-clockwise turn.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
  // Box2D's GJK distance between the point and the segment.
  b2EdgeShape edge;
  edge.SetTwoSided(B2(a), B2(b));
  b2CircleShape dot;
  dot.m_p = B2(p);
  dot.m_radius = 0;
  b2DistanceInput in;
  in.proxyA.Set(&edge, 0);
  in.proxyB.Set(&dot, 0);
  in.transformA.SetIdentity();
  in.transformB.SetIdentity();
  // Box2D gives edges a small skin radius; leaving radii out yields the distance to the bare
  // segment.
  in.useRadii = false;
  b2SimplexCache cache;
  // b2Distance reads the cache as a starting simplex, so a count of 0 is needed for a fresh start.
  cache.count = 0;
  b2DistanceOutput out;
  b2Distance(&out, &cache, &in);
  return out.distance;
}

bool EvenOdd(const std::vector<Vector2>& pts, Vector2 p) {
  bool in = false;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const Vector2 a = pts[i], b = pts[j];
    // Counts the edges crossed by a ray going to +x. An end exactly at p.y counts as below, so a
    // corner where the outline passes through the ray is counted once, and a horizontal edge never
    // reaches the division by b.y - a.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

bool SegmentsCross(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
  float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool SelfIntersects(const std::vector<Vector2>& pts) {
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      if (SegmentsCross(pts[i], pts[(i + 1) % n], pts[j], pts[(j + 1) % n])) return true;
    }
  return false;
}

// A convex piece of a polygon. Box2D refuses (and replaces by a unit box) a
// triangle whose corners lie closer than its weld distance, so such slivers are
// tested by hand.
struct Piece {
  Vector2 a, b, c;  // counter-clockwise
  bool useShape = false;
  b2PolygonShape shape;
  bool Contains(Vector2 p) const {
    if (useShape) {
      b2Transform id;
      id.SetIdentity();
      return shape.TestPoint(id, B2(p));
    }
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
  }
};

Piece MakePiece(Vector2 a, Vector2 b, Vector2 c) {
  Piece piece{a, b, c, false, {}};
  const float weld = b2_linearSlop;
  piece.useShape = (b - a).magnitude() > weld && (c - b).magnitude() > weld && (a - c).magnitude() > weld &&
                   Cross(a, b, c) > weld * weld;
  if (piece.useShape) {
    b2Vec2 tri[3] = {B2(a), B2(b), B2(c)};
    piece.shape.Set(tri, 3);
  }
  return piece;
}

// Ear clipping of a simple outline into triangles (counter-clockwise).
std::vector<Piece> Triangulate(std::vector<Vector2> pts) {
  std::vector<Piece> out;
  float area = 0;
  // Shoelace sum, twice the signed area: the square (0, 0), (1, 0), (1, 1), (0, 1) gives 2. A
  // negative sum means clockwise, and the order is then reversed because the ear tests take a left
  // turn as convex.
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) area += pts[j].x * pts[i].y - pts[i].x * pts[j].y;
  if (area < 0) std::reverse(pts.begin(), pts.end());
  std::vector<size_t> idx(pts.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  size_t guard = 0;
  while (idx.size() > 3 && guard++ < pts.size() * pts.size()) {
    bool clipped = false;
    for (size_t k = 0; k < idx.size(); ++k) {
      size_t ip = idx[(k + idx.size() - 1) % idx.size()], ic = idx[k], in = idx[(k + 1) % idx.size()];
      Vector2 a = pts[ip], b = pts[ic], c = pts[in];
      float turn = Cross(a, b, c);
      if (turn < 0) continue;  // reflex corner
      bool empty = true;
      for (size_t m : idx) {
        if (m == ip || m == ic || m == in) continue;
        Vector2 p = pts[m];
        // Another remaining corner inside this triangle or on its border blocks the ear, since
        // cutting it off could cut through the outline.
        if (Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      if (turn > 0) out.push_back(MakePiece(a, b, c));  // a collinear corner needs no triangle
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(k));
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  if (idx.size() == 3) {
    Vector2 a = pts[idx[0]], b = pts[idx[1]], c = pts[idx[2]];
    if (Cross(a, b, c) > 0) out.push_back(MakePiece(a, b, c));
  }
  return out;
}

}  // namespace

// ---- Collider2D ----

Collider2D::Collider2D() : order_(NextOrder()++) { Live().push_back(this); }

Collider2D::~Collider2D() { Unregister(); }

// Called from OnDestroyNow and again from the destructor; the second call finds nothing and does
// nothing.
void Collider2D::Unregister() {
  auto& v = Live();
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) v.erase(it);  // keeps creation order for the queries
}

void Collider2D::OnDestroyNow() {
  Unregister();
  Component::OnDestroyNow();
}

const std::vector<Collider2D*>& Collider2D::RegistryInternal() { return Live(); }

bool Collider2D::OverlapPoint(Vector2 worldPoint) const {
  if (IsDestroyed() || !gameObject()) return false;
  const Transform* tr = transform();
  // Using the object's own z puts the point in its plane, so no depth difference leaks into x and
  // y when the object is tilted. The offset is subtracted in local units, so ContainsLocal gets
  // points relative to the shape's origin.
  Vector3 local = tr->InverseTransformPoint(Vector3{worldPoint.x, worldPoint.y, tr->position().z});
  return ContainsLocal(Vector2{local.x, local.y} - offset);
}

bool BoxCollider2D::ContainsLocal(Vector2 p) const {
  b2PolygonShape box;
  const float hx = std::fabs(size.x) / 2, hy = std::fabs(size.y) / 2;
  // A box without extent contains nothing; without this return the tolerance would give it a thin
  // area.
  if (hx <= 0 || hy <= 0) return false;
  box.SetAsBox(hx + kOnEdge, hy + kOnEdge);
  b2Transform id;
  id.SetIdentity();
  return box.TestPoint(id, B2(p));
}

bool CircleCollider2D::ContainsLocal(Vector2 p) const {
  // The circle stays round under a non-uniform scale: test in world units.
  const Vector3 s = transform()->lossyScale();
  const float sx = std::fabs(s.x), sy = std::fabs(s.y);
  const float scale = std::max(sx, sy);
  b2CircleShape circle;
  circle.m_p.SetZero();
  // With scale (2, 1) and radius 0.5 the world radius is 1: local (0.4, 0) becomes (0.8, 0) and is
  // inside, and so is (0, 0.9). The tolerance here is in world units, unlike in the other shapes.
  circle.m_radius = std::fabs(radius) * scale + kOnEdge;
  b2Transform id;
  id.SetIdentity();
  return circle.TestPoint(id, b2Vec2(p.x * sx, p.y * sy));
}

// Holds the result of analysing the outline along with a copy of the points it was made from. The
// collider's points are public and can change without notice, so comparing them with this copy is
// how a stale result is detected.
struct PolygonCollider2D::Cache {
  std::vector<Vector2> points;
  bool built = false;
  bool evenOdd = false;
  std::vector<Piece> pieces;
};

PolygonCollider2D::PolygonCollider2D() : cache_(std::make_unique<Cache>()) {}
PolygonCollider2D::~PolygonCollider2D() = default;

bool PolygonCollider2D::ContainsLocal(Vector2 p) const {
  if (points.size() < 3) return false;
  Cache& c = *cache_;
  if (!c.built || c.points != points) {
    c.points = points;
    c.built = true;
    c.evenOdd = SelfIntersects(points);
    c.pieces = c.evenOdd ? std::vector<Piece>{} : Triangulate(points);
  }
  // The outline itself counts, whatever the pieces say about their seams.
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
    if (DistanceToSegment(p, points[j], points[i]) <= kOnEdge) return true;
  if (c.evenOdd) return EvenOdd(points, p);
  for (const Piece& piece : c.pieces)
    if (piece.Contains(p)) return true;
  return false;
}

bool EdgeCollider2D::ContainsLocal(Vector2 p) const {
  if (points.empty()) return false;
  const float reach = std::fabs(edgeRadius) + kOnEdge;
  if (points.size() == 1) return (p - points[0]).magnitude() <= reach;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    if (DistanceToSegment(p, points[i], points[i + 1]) <= reach) return true;
  return false;
}

// ---- queries ----

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
  std::vector<Collider2D*> out;
  for (Collider2D* c : Live()) {
    if (c->IsDestroyed() || !c->gameObject() || !c->isActiveAndEnabled()) continue;
    const int layer = c->gameObject()->layer;
    // The range check comes first because shifting by a negative count or by 32 and more is
    // undefined. A mask of 5 (bits 0 and 2) takes layers 0 and 2; -1 takes layers 0 to 31.
    if (layer < 0 || layer > 31 || !(layerMask & (1 << layer))) continue;
    if (c->OverlapPoint(point)) out.push_back(c);
  }
  return out;
}

// Applies the same filters as OverlapPointAll and must stay in step with it, but stops at the
// first hit.
Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
  for (Collider2D* c : Live()) {
    if (c->IsDestroyed() || !c->gameObject() || !c->isActiveAndEnabled()) continue;
    const int layer = c->gameObject()->layer;
    if (layer < 0 || layer > 31 || !(layerMask & (1 << layer))) continue;
    if (c->OverlapPoint(point)) return c;
  }
  return nullptr;
}

}  // namespace engine::physics
