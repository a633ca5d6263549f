/*
 * Turns a sprite or texture into the mesh a graphic draws and reports the sizes and hits that
 * follow from it. A changed sprite or texture marks the graphic dirty, and the later rebuild calls
 * OnPopulateMesh, which for Image picks one generator by type. The generators share SpriteUV for
 * texture coordinates, pixelsPerUnit for scale and, where aspect can be kept, DrawingRect, which
 * the alpha hit test also uses so that clicks match the picture. The active sprite must be checked
 * before a generator runs, because the generators read it directly. Registration at the end
 * exposes both components' fields by name.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/component_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {
namespace {

// Corners go bottom-left, top-left, top-right, bottom-right, which is clockwise with y up. Indices
// start from the current vertex count, so quads can be appended to a mesh that already holds
// others.
void AddQuad(VertexHelper& vh, Vector2 pMin, Vector2 pMax, Color32 c, Vector2 uvMin, Vector2 uvMax) {
  const int i = vh.currentVertCount();
  vh.AddVert({pMin.x, pMin.y, 0}, c, Vector2{uvMin.x, uvMin.y});
  vh.AddVert({pMin.x, pMax.y, 0}, c, Vector2{uvMin.x, uvMax.y});
  vh.AddVert({pMax.x, pMax.y, 0}, c, Vector2{uvMax.x, uvMax.y});
  vh.AddVert({pMax.x, pMin.y, 0}, c, Vector2{uvMax.x, uvMin.y});
  vh.AddTriangle(i, i + 1, i + 2);
  vh.AddTriangle(i + 2, i + 3, i);
}

// Fills [p0, p1] with tiles of `tile` size drawing [uv0, uv1]; the last tile
// of a row or column shows only its part. A tile size of 0 means one tile.
void TileArea(VertexHelper& vh, Vector2 p0, Vector2 p1, Vector2 tile, Color32 c, Vector2 uv0, Vector2 uv1) {
  // An empty cell adds nothing, so callers may pass grid cells whose border has zero width.
  if (p1.x <= p0.x || p1.y <= p0.y) return;
  Vector2 size{p1.x - p0.x, p1.y - p0.y};
  if (tile.x <= 0) tile.x = size.x;
  if (tile.y <= 0) tile.y = size.y;
  // Far too many tiles (a tiny sprite over a huge rectangle): grow the tiles
  // so that a mesh stays a reasonable size.
  constexpr double kMaxTiles = 16000;
  // Both sides grow by the square root of the excess. A 1000x1000 area with 1x1 tiles counts
  // 1,000,000, so tiles grow about 7.9 times and 127x127 = 16,129 are drawn; the limit is a
  // target, not an exact cap.
  double count = std::ceil(size.x / tile.x) * std::ceil(size.y / tile.y);
  if (count > kMaxTiles) {
    float grow = static_cast<float>(std::sqrt(count / kMaxTiles));
    tile = tile * grow;
  }
  // Tiles start at the bottom left, so cut ones fall at the right and top. A width of 10 with
  // tiles of 4 gives 4, 4 and 2, the last showing half the texture span. The small margin keeps
  // rounding from adding a sliver tile at the end.
  for (float y = p0.y; y < p1.y - 1e-4f; y += tile.y) {
    float y1 = std::min(y + tile.y, p1.y);
    float fy = (y1 - y) / tile.y;
    for (float x = p0.x; x < p1.x - 1e-4f; x += tile.x) {
      float x1 = std::min(x + tile.x, p1.x);
      float fx = (x1 - x) / tile.x;
      AddQuad(vh, {x, y}, {x1, y1}, c, uv0, {uv0.x + (uv1.x - uv0.x) * fx, uv0.y + (uv1.y - uv0.y) * fy});
    }
  }
}

// Positive angles turn counter-clockwise with y up: (1, 0) turned by a quarter becomes (0, 1).
Vector2 Rotate(Vector2 d, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {d.x * c - d.y * s, d.x * s + d.y * c};
}

// Where a ray from `c` (inside or on the rectangle) leaves the rectangle.
Vector2 RayToEdge(Vector2 c, Vector2 d, const Rect& r) {
  // The nearest side the ray heads for wins. Components close to zero are skipped to avoid
  // dividing by them, and a direction with neither component usable returns the start point
  // itself.
  float t = 1e30f;
  if (d.x > 1e-6f) t = std::min(t, (r.xMax() - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (r.xMin() - c.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (r.yMax() - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (r.yMin() - c.y) / d.y);
  if (t > 1e29f) t = 0;
  return {c.x + d.x * t, c.y + d.y * t};
}

}  // namespace

// Setting the same sprite again costs no rebuild. A different one can change size, mesh and
// texture, so everything is marked dirty.
void Image::set_sprite(std::shared_ptr<Sprite> s) {
  if (s == sprite_) return;
  sprite_ = std::move(s);
  SetAllDirty();
}

void Image::set_overrideSprite(std::shared_ptr<Sprite> s) {
  if (s == override_) return;
  override_ = std::move(s);
  SetAllDirty();
}

void Image::set_fillAmount(float v) { Set(fillAmount_, std::clamp(v, 0.0f, 1.0f)); }
// The floor keeps the combined scale above zero, since the sliced and tiled generators divide
// borders by it.
void Image::set_pixelsPerUnitMultiplier(float v) { Set(ppuMultiplier_, std::max(0.01f, v)); }

// Sprite pixels per canvas unit. A sprite at 200 on a canvas at 100 gives 2, so 64 pixels span 32
// units. Missing or non-positive inputs count as 100, which keeps the result positive for the
// callers that divide by it.
float Image::pixelsPerUnit() const {
  float spritePpu = activeSprite() ? activeSprite()->pixelsPerUnit() : 100;
  Canvas* c = canvas();
  float ref = c ? c->referencePixelsPerUnit : 100;
  if (spritePpu <= 0) spritePpu = 100;
  return spritePpu / (ref > 0 ? ref : 100);
}

bool Image::hasBorder() const {
  Sprite* s = activeSprite();
  return s && (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0);
}

std::shared_ptr<Object> Image::mainTexture() const {
  Sprite* s = activeSprite();
  if (s && s->texture()) return s->texture();
  return WhiteTexture();
}

// Converts the sprite's pixel rectangle to texture fractions: 64x32 pixels at (64, 0) in a 256x128
// texture gives x 0.25, y 0, width 0.25, height 0.25. Without a sprite or texture the full 0 to 1
// range is used.
Rect Image::SpriteUV() const {
  Sprite* s = activeSprite();
  if (!s || !s->texture()) return {0, 0, 1, 1};
  float tw = static_cast<float>(std::max(1, s->texture()->width())), th = static_cast<float>(std::max(1, s->texture()->height()));
  Rect r = s->rect();
  return {r.x / tw, r.y / th, r.width / tw, r.height / th};
}

// Shrinks one side to the sprite's ratio and shifts the result so that the pivot point stays put.
// A square sprite in a 200x100 rectangle becomes 100 wide, moved right by 50 with a pivot of 0.5.
// Empty rectangles and sprites without height come back unfitted, avoiding a division by zero.
Rect Image::DrawingRect(bool keepAspect) const {
  Rect r = GetPixelAdjustedRect();
  Sprite* s = activeSprite();
  if (!keepAspect || !s || s->rect().height <= 0 || r.height <= 0 || r.width <= 0) return r;
  const float spriteRatio = s->rect().width / s->rect().height;
  const float rectRatio = r.width / r.height;
  Vector2 pivot = rectTransform() ? rectTransform()->pivot() : Vector2{0.5f, 0.5f};
  if (spriteRatio > rectRatio) {
    float h = r.width / spriteRatio;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  } else {
    float w = r.height * spriteRatio;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  }
  return r;
}

// Clearing comes first because the generators only append. A sliced image without borders is drawn
// as one stretched quad, ignoring preserveAspect just as the nine-part version does.
void Image::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  if (!activeSprite()) {
    Graphic::OnPopulateMesh(vh);
    return;
  }
  switch (type_) {
    case Type::Simple: GenerateSimple(vh, preserveAspect_); break;
    case Type::Sliced: hasBorder() ? GenerateSliced(vh) : GenerateSimple(vh, false); break;
    case Type::Tiled: GenerateTiled(vh); break;
    case Type::Filled: GenerateFilled(vh); break;
  }
}

void Image::GenerateSimple(VertexHelper& vh, bool keepAspect) const {
  Rect r = DrawingRect(keepAspect);
  Rect uv = SpriteUV();
  AddQuad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, Color32::From(color_), {uv.xMin(), uv.yMin()},
          {uv.xMax(), uv.yMax()});
}

// Cuts the rectangle into a 3x3 grid: corners keep their border size, edges stretch along one axis
// and the centre along both. Positions use borders scaled to canvas units, while texture
// coordinates use the unscaled pixels, so shrunken borders still show their whole picture.
void Image::GenerateSliced(VertexHelper& vh) const {
  Sprite* s = activeSprite();
  const Rect r = GetPixelAdjustedRect();
  const Rect uv = SpriteUV();
  const float tw = static_cast<float>(std::max(1, s->texture()->width()));
  const float th = static_cast<float>(std::max(1, s->texture()->height()));
  const Vector4 b = s->border;  // left, bottom, right, top in sprite pixels
  const float ppu = pixelsPerUnit() * ppuMultiplier_;
  float L = b.x / ppu, B = b.y / ppu, R = b.z / ppu, T = b.w / ppu;
  // A rectangle smaller than its borders shrinks them in proportion.
  if (L + R > r.width && L + R > 0) {
    // Borders of 30 and 30 in a width of 40 are scaled by 2/3 to 20 each; the middle column is
    // then empty and gets skipped below.
    float k = r.width / (L + R);
    L *= k;
    R *= k;
  }
  if (B + T > r.height && B + T > 0) {
    float k = r.height / (B + T);
    B *= k;
    T *= k;
  }
  const float xs[4] = {r.xMin(), r.xMin() + L, r.xMax() - R, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + B, r.yMax() - T, r.yMax()};
  const float us[4] = {uv.xMin(), uv.xMin() + b.x / tw, uv.xMax() - b.z / tw, uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMin() + b.y / th, uv.yMax() - b.w / th, uv.yMax()};
  const Color32 c = Color32::From(color_);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      // With fillCenter off the middle cell is left out, leaving a frame with a hole.
      if (!fillCenter_ && x == 1 && y == 1) continue;
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      AddQuad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, c, {us[x], vs[y]}, {us[x + 1], vs[y + 1]});
    }
}

// Uses the same 3x3 grid as GenerateSliced, but edges and centre repeat instead of stretching.
// Without borders the centre cell covers the whole rectangle, so the entire sprite is tiled.
void Image::GenerateTiled(VertexHelper& vh) const {
  Sprite* s = activeSprite();
  const Rect r = GetPixelAdjustedRect();
  const Rect uv = SpriteUV();
  const float tw = static_cast<float>(std::max(1, s->texture()->width()));
  const float th = static_cast<float>(std::max(1, s->texture()->height()));
  const Vector4 b = s->border;
  const float ppu = pixelsPerUnit() * ppuMultiplier_;
  float L = b.x / ppu, B = b.y / ppu, R = b.z / ppu, T = b.w / ppu;
  if (L + R > r.width && L + R > 0) {
    float k = r.width / (L + R);
    L *= k;
    R *= k;
  }
  if (B + T > r.height && B + T > 0) {
    float k = r.height / (B + T);
    B *= k;
    T *= k;
  }
  // One tile is the sprite's inner part in canvas units: 64 pixels less borders of 8 and 8 at
  // scale 1 gives 48. If the borders use up the sprite, the size is zero or less and TileArea
  // stretches a single tile.
  const Vector2 tile{(s->rect().width - b.x - b.z) / ppu, (s->rect().height - b.y - b.w) / ppu};
  const float xs[4] = {r.xMin(), r.xMin() + L, r.xMax() - R, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + B, r.yMax() - T, r.yMax()};
  const float us[4] = {uv.xMin(), uv.xMin() + b.x / tw, uv.xMax() - b.z / tw, uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMin() + b.y / th, uv.yMax() - b.w / th, uv.yMax()};
  const Color32 c = Color32::From(color_);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      if (!fillCenter_ && x == 1 && y == 1) continue;
      // Middle column and row repeat along their length; corners do not.
      Vector2 t{x == 1 ? tile.x : 0, y == 1 ? tile.y : 0};
      TileArea(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, t, c, {us[x], vs[y]}, {us[x + 1], vs[y + 1]});
    }
}

void Image::GenerateFilled(VertexHelper& vh) const {
  // Returning here leaves the mesh empty, as OnPopulateMesh has already cleared it.
  if (fillAmount_ <= 0.001f) return;
  Rect r = DrawingRect(preserveAspect_);
  Rect uv = SpriteUV();
  const Color32 c = Color32::From(color_);
  // Maps a point by its place in the full rectangle, so a partial fill crops the picture rather
  // than squeezing it. This is why r must stay unchanged and the linear fill works on a copy.
  auto uvAt = [&](Vector2 p) {
    float fx = r.width > 0 ? (p.x - r.x) / r.width : 0, fy = r.height > 0 ? (p.y - r.y) / r.height : 0;
    return Vector2{uv.x + uv.width * fx, uv.y + uv.height * fy};
  };
  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    Rect f = r;
    if (fillMethod_ == FillMethod::Horizontal) {
      // Origin 1 fills from the right or top, other values from the left or bottom. A quarter fill
      // of a 200 wide rectangle with origin 1 covers the last 50 units.
      f.width = r.width * fillAmount_;
      if (fillOrigin_ == 1) f.x = r.xMax() - f.width;
    } else {
      f.height = r.height * fillAmount_;
      if (fillOrigin_ == 1) f.y = r.yMax() - f.height;
    }
    AddQuad(vh, {f.xMin(), f.yMin()}, {f.xMax(), f.yMax()}, c, uvAt({f.xMin(), f.yMin()}), uvAt({f.xMax(), f.yMax()}));
    return;
  }
  // Radial: a fan about the centre point, from the start direction through
  // fillAmount of the span, clockwise as seen on screen unless told otherwise.
  Vector2 centre;
  Vector2 start;  // where a clockwise fill begins
  float span;
  // Wraps any origin into 0 to 3, negatives included (-1 becomes 3), so the table lookups below
  // stay in range.
  const int o = ((fillOrigin_ % 4) + 4) % 4;
  if (fillMethod_ == FillMethod::Radial360) {
    span = 2 * kPi;
    centre = r.center();
    const Vector2 dirs[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // bottom, right, top, left
    start = dirs[o];
  } else if (fillMethod_ == FillMethod::Radial180) {
    span = kPi;
    // Centres are the middles of the bottom, left, top and right sides. Each start direction runs
    // along its side so that a clockwise half turn crosses the rectangle: from the bottom it goes
    // left, up, right.
    const Vector2 mids[4] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()},
                             {r.xMax(), r.center().y}};
    const Vector2 dirs[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    centre = mids[o];
    start = dirs[o];
  } else {
    span = kPi / 2;
    // The centre is a corner, and the start follows the side from which a clockwise quarter turn
    // sweeps the interior: from the bottom left it goes from up to right.
    const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    const Vector2 dirs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    centre = corners[o];
    start = dirs[o];
  }
  // Counter-clockwise fills begin at the other end of the span.
  const float sign = fillClockwise_ ? -1.0f : 1.0f;
  // For the bottom left corner, up becomes right, and the fill then climbs back. A full circle
  // ends where it starts, so it needs no shift.
  if (!fillClockwise_ && span < 2 * kPi) start = Rotate(start, -span);
  const float sweep = span * std::clamp(fillAmount_, 0.0f, 1.0f);
  // Rim points: the start, every corner the sweep passes, the end.
  std::vector<float> angles{0};
  // Without the corners, a straight edge between two rim points would cut them off. A half
  // Radial360 fill of a square from the bottom has rim angles 0, 45, 135 and 180 degrees, making
  // three triangles.
  const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  for (Vector2 k : corners) {
    Vector2 d = k - centre;
    // In a Radial90 fill one corner is the centre itself and has no direction.
    if (d.sqrMagnitude() < 1e-8f) continue;
    // The cross and dot products give the signed angle from the start; the sign makes it grow in
    // the fill direction, and negatives wrap to 0 to 2 pi. Corners at either end of the sweep are
    // dropped, since those points are listed anyway.
    float a = std::atan2(start.x * d.y - start.y * d.x, start.x * d.x + start.y * d.y) * sign;
    if (a < 0) a += 2 * kPi;
    if (a > 1e-5f && a < sweep - 1e-5f) angles.push_back(a);
  }
  angles.push_back(sweep);
  // Corners were added in table order, but the fan joins neighbours in the list, so they must be
  // in sweep order.
  std::sort(angles.begin(), angles.end());
  const int ci = vh.currentVertCount();
  vh.AddVert({centre.x, centre.y, 0}, c, uvAt(centre));
  for (float a : angles) {
    Vector2 p = RayToEdge(centre, Rotate(start, a * sign), r);
    vh.AddVert({p.x, p.y, 0}, c, uvAt(p));
  }
  // Each triangle shares the centre vertex, so n rim points give n - 1 triangles.
  for (int i = 0; i + 1 < static_cast<int>(angles.size()); ++i) vh.AddTriangle(ci, ci + 1 + i, ci + 2 + i);
}

// The anchors are brought together first so that sizeDelta states the size itself. A 200x100
// sprite at scale 2 becomes 100x50.
void Image::SetNativeSize() {
  Sprite* s = activeSprite();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  float ppu = pixelsPerUnit();
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta({s->rect().width / ppu, s->rect().height / ppu});
  SetAllDirty();
}

// Sliced and tiled images can fit any middle, so they ask only for room for their left and right
// borders; other types ask for the sprite's full width.
float Image::preferredWidth() const {
  Sprite* s = activeSprite();
  if (!s) return 0;
  if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border.x + s->border.z) / pixelsPerUnit();
  return s->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
  Sprite* s = activeSprite();
  if (!s) return 0;
  if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border.y + s->border.w) / pixelsPerUnit();
  return s->rect().height / pixelsPerUnit();
}

bool Image::IsRaycastLocationValid(Vector2 sp, render::Camera* cam) const {
  // A threshold of zero or less accepts the hit without reading the texture; one above 1 is beyond
  // full alpha, so nothing can pass.
  if (alphaHitTestMinimumThreshold <= 0) return true;
  if (alphaHitTestMinimumThreshold > 1) return false;
  Sprite* s = activeSprite();
  if (!s || !s->texture()) return true;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), sp, cam, local)) return false;
  // The point as a fraction of the drawn rectangle, then as a sprite pixel
  // (the sprite stretched over the rectangle; sliced borders are not mapped).
  Rect r = DrawingRect(preserveAspect_);
  if (r.width <= 0 || r.height <= 0) return false;
  float fx = (local.x - r.x) / r.width, fy = (local.y - r.y) / r.height;
  // Rejects points outside the drawn picture, such as the bands left free when the aspect is kept.
  if (fx < 0 || fx > 1 || fy < 0 || fy > 1) return false;
  Rect sr = s->rect();
  // Scaling by width - 1 keeps the far edge inside the sprite: at width 64, a fraction of 1 gives
  // offset 63, not 64.
  int px = static_cast<int>(sr.x + fx * (sr.width - 1));
  int py = static_cast<int>(sr.y + fy * (sr.height - 1));
  return s->texture()->GetPixel(px, py).a >= alphaHitTestMinimumThreshold;
}

// The texture affects mesh and material but not layout, so only those two are marked.
void RawImage::set_texture(std::shared_ptr<Object> t) {
  if (t == texture_) return;
  texture_ = std::move(t);
  SetVerticesDirty();
  SetMaterialDirty();
}

// Only texture coordinates change, so the material stays as it is.
void RawImage::set_uvRect(Rect r) {
  if (r == uvRect_) return;
  uvRect_ = r;
  SetVerticesDirty();
}

std::shared_ptr<Object> RawImage::mainTexture() const { return texture_ ? texture_ : WhiteTexture(); }

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  Rect r = GetPixelAdjustedRect();
  AddQuad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, Color32::From(color_), {uvRect_.xMin(), uvRect_.yMin()},
          {uvRect_.xMax(), uvRect_.yMax()});
}

// Only a Texture2D has a size to read here; with another object or none, the rectangle is left
// alone. The uvRect scales the result: half the width of a 256 pixel texture gives 128.
void RawImage::SetNativeSize() {
  auto* tex = dynamic_cast<Texture2D*>(texture_.get());
  RectTransform* rt = rectTransform();
  if (!tex || !rt) return;
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta({tex->width() * uvRect_.width, tex->height() * uvRect_.height});
}

namespace {
// The accessors are template arguments, so the lambdas need no captures. Reading goes through the
// setter, so its limits apply to loaded values too: a fillAmount of 3 is clamped to 1.
template <class T, T (Image::*Get)() const, void (Image::*SetFn)(T)>
void AddImageField(ComponentRegistry::Builder<Image>& r, const char* name) {
  r.Field(name, [](const Image& i) { return nlohmann::json((i.*Get)()); },
          [](Image& i, const nlohmann::json& j) { (i.*SetFn)(j.get<T>()); });
}
}  // namespace

// The strings are the keys values are stored under, so renaming one breaks the match with existing
// data. The threshold is a plain public member and is bound directly, without a setter.
ENGINE_REGISTER_COMPONENT(
    Image, AddGraphicFields(r);
    AddImageField<Image::Type, &Image::type, &Image::set_type>(r, "type");
    AddImageField<bool, &Image::preserveAspect, &Image::set_preserveAspect>(r, "preserveAspect");
    AddImageField<bool, &Image::fillCenter, &Image::set_fillCenter>(r, "fillCenter");
    AddImageField<Image::FillMethod, &Image::fillMethod, &Image::set_fillMethod>(r, "fillMethod");
    AddImageField<float, &Image::fillAmount, &Image::set_fillAmount>(r, "fillAmount");
    AddImageField<bool, &Image::fillClockwise, &Image::set_fillClockwise>(r, "fillClockwise");
    AddImageField<int, &Image::fillOrigin, &Image::set_fillOrigin>(r, "fillOrigin");
    AddImageField<float, &Image::pixelsPerUnitMultiplier, &Image::set_pixelsPerUnitMultiplier>(
        r, "pixelsPerUnitMultiplier");
    r.Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold))
ENGINE_REGISTER_COMPONENT(RawImage, AddGraphicFields(r))

}  // namespace engine::ui
