// The screen boxes of an overlay canvas's graphics, so that a raycast is a
// tight loop over floats and the exact test runs only for the few graphics
// whose box holds the point. Each box holds every screen point the exact test
// can accept: the corners of the padded rectangle, grown a little for
// rounding; unbounded where no box can be trusted (a zero scale on the way to
// the root, a rectangle seen almost edge-on), empty where nothing can hit
// (no rectangle transform, padding wider than the rectangle). The boxes are
// taken again only when a transform, a rectangle, a raycast padding or the
// canvas's graphic set changed since.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine::ui {

class Canvas;
class Graphic;

class GraphicScreenBoxes {
 public:
  struct Box {
    float xMin, yMin, xMax, yMax;
  };

  // Brings the boxes up to date with `graphics`, the graphics of `canvas`.
  void Refresh(const Canvas* canvas, const std::vector<Graphic*>& graphics);

  // Calls fn(graphic) for each graphic whose box holds `p`, in list order.
  template <class Fn>
  void ForEachCandidate(Vector2 p, Fn&& fn) const {
    const Box* b = boxes_.data();
    const size_t n = boxes_.size();
    // One branch per box, nearly never taken: the four tests are combined
    // without jumps, as a point misses almost every box.
    for (size_t i = 0; i < n; ++i)
      if ((p.x >= b[i].xMin) & (p.x <= b[i].xMax) & (p.y >= b[i].yMin) & (p.y <= b[i].yMax)) fn(graphics_[i]);
  }

  // How often the boxes were taken (tests check that a change is noticed).
  std::uint64_t rebuilds() const { return rebuilds_; }

 private:
  void Rebuild(const std::vector<Graphic*>& graphics);

  const Canvas* canvas_ = nullptr;
  std::uint64_t transformChanges_ = 0, areaChanges_ = 0;
  bool valid_ = false;
  std::vector<Graphic*> graphics_;
  std::vector<Box> boxes_;
  std::uint64_t rebuilds_ = 0;
};

}  // namespace engine::ui
