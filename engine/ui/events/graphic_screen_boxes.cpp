#include "engine/ui/events/graphic_screen_boxes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <absl/container/flat_hash_map.h>

#include "engine/core/transform.h"
#include "engine/render/matrix.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr GraphicScreenBoxes::Box kNever{kInf, kInf, -kInf, -kInf};
constexpr GraphicScreenBoxes::Box kAlways{-kInf, -kInf, kInf, kInf};

// A transform's placement in the world, and what makes a box of its
// rectangles untrustworthy.
struct Level {
  render::Matrix4x4 world;
  bool degenerate = false;  // a scale near zero: the exact test divides by it
  bool tilted = false;      // a rotation that turns the plane out of the screen
  bool uneven = false;      // a scale that differs between axes
};

bool Near0(float v) { return std::fabs(v) < 1e-6f; }

Level Child(const Level& parent, const Transform& t) {
  Level l;
  const Vector3 s = t.localScale();
  const Quaternion q = t.localRotation();
  l.world = parent.world * render::Matrix4x4::TRS(t.localPosition(), q, s);
  l.degenerate = parent.degenerate || Near0(s.x) || Near0(s.y) || Near0(s.z);
  const Vector3 n = q * Vector3::forward();
  l.tilted = parent.tilted || std::fabs(n.x) > 1e-6f || std::fabs(n.y) > 1e-6f;
  const float ax = std::fabs(s.x), ay = std::fabs(s.y), az = std::fabs(s.z);
  l.uneven = parent.uneven || ax != ay || ay != az;
  return l;
}

class Levels {
 public:
  const Level& Of(const Transform* t) {
    if (!t) return root_;
    auto it = levels_.find(t);
    if (it != levels_.end()) return it->second;
    Level made = Child(Of(t->parent()), *t);
    return levels_.emplace(t, made).first->second;
  }

 private:
  Level root_;
  absl::flat_hash_map<const Transform*, Level> levels_;
};

GraphicScreenBoxes::Box BoxOf(Levels& levels, const Graphic& g) {
  Transform* t = g.transform();
  if (!t || !RectTransform::StaticType()->IsAssignableFrom(t->GetType())) return kNever;
  auto* rt = static_cast<RectTransform*>(t);
  const Rect r = rt->rect();
  const Vector4 pad = g.raycastPadding();
  const float x0 = r.xMin() + pad.x, x1 = r.xMax() - pad.z, y0 = r.yMin() + pad.y, y1 = r.yMax() - pad.w;
  if (!(x0 <= x1 && y0 <= y1)) return kNever;  // no local point passes the test
  const Level l = Child(levels.Of(rt->parent()), *rt);
  // A sheared plane is not where the exact test looks for it, a zero scale
  // folds the whole screen onto the rectangle: no box holds those.
  if (l.degenerate || (l.tilted && l.uneven)) return kAlways;
  float grow = 1;
  if (l.tilted) {
    const float nz = std::fabs((rt->rotation() * Vector3::forward()).z);
    if (nz < 0.05f) return kAlways;  // seen almost edge-on: the test's rounding is large
    grow = 1 / nz;
  }
  GraphicScreenBoxes::Box b{kInf, kInf, -kInf, -kInf};
  float extent = 0;
  for (Vector3 c : {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}}) {
    const Vector3 w = l.world.MultiplyPoint3x4(c);
    b.xMin = std::min(b.xMin, w.x);
    b.xMax = std::max(b.xMax, w.x);
    b.yMin = std::min(b.yMin, w.y);
    b.yMax = std::max(b.yMax, w.y);
    extent = std::max({extent, std::fabs(w.x), std::fabs(w.y)});
  }
  if (!std::isfinite(extent)) return kAlways;
  // The exact test maps the point the other way round; its rounding stays
  // far inside this margin.
  const float eps = (0.01f + 1e-4f * extent) * grow;
  return {b.xMin - eps, b.yMin - eps, b.xMax + eps, b.yMax + eps};
}

}  // namespace

void GraphicScreenBoxes::Refresh(const Canvas* canvas, const std::vector<Graphic*>& graphics) {
  const std::uint64_t moves = Transform::changeCount(), areas = RaycastAreaChanges();
  if (valid_ && canvas == canvas_ && moves == transformChanges_ && areas == areaChanges_ &&
      graphics.size() == graphics_.size())
    return;
  canvas_ = canvas;
  transformChanges_ = moves;
  areaChanges_ = areas;
  valid_ = true;
  Rebuild(graphics);
}

void GraphicScreenBoxes::Rebuild(const std::vector<Graphic*>& graphics) {
  ++rebuilds_;
  graphics_ = graphics;
  boxes_.resize(graphics.size());
  Levels levels;
  for (size_t i = 0; i < graphics.size(); ++i) boxes_[i] = BoxOf(levels, *graphics[i]);
}

}  // namespace engine::ui
