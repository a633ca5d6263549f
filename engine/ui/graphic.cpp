/*
 * Keeps a UI element's mesh, material and canvas membership up to date, and decides whether a
 * pointer may hit it. Changes only raise dirty flags and queue the graphic with
 * CanvasUpdateRegistry; Rebuild later does the work in the pre-render step and stores the outcome
 * in canvasRenderer_. The enable, disable and hierarchy callbacks keep the graphic listed with its
 * nearest enabled canvas, through GraphicRegistry at the end.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/mesh_effect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Texture times vertex colour, alpha blended, no depth: what every UI graphic
// draws with unless it is given a material. _ClipRect is unused by this
// shader (clipping is done on the geometry) but named for game shaders.
const char* kUIDefaultShader = R"(@shader UI/Default
@queue Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@pass Main
@blend alpha
@ztest always
@zwrite off
@cull off
@vertex
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_color * _Color;
  gl_Position = u_MVP * vec4(a_position, 1.0);
}
@fragment
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, v_uv) * v_color;
  if (fragColor.a < 0.002) discard;  // so that a mask's transparent pixels write no stencil
}
)";

void Notify(std::vector<std::function<void()>>& fns) {
  // Empty functions are skipped, since calling one throws.
  for (auto& f : fns)
    if (f) f();
}

}  // namespace

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

// One texture shared by graphics without an image: multiplied by white, the vertex colour comes
// out unchanged.
std::shared_ptr<Texture2D> Graphic::WhiteTexture() {
  static std::shared_ptr<Texture2D> t = [] {
    auto tex = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, Color::white());
    tex->set_name("UI white");
    return tex;
  }();
  return t;
}

std::shared_ptr<render::Material> Graphic::DefaultUIMaterial() {
  static std::shared_ptr<render::Material> m = [] {
    // Parsed here (not looked up first: a miss would be logged as an error).
    std::string error;
    std::shared_ptr<render::Shader> shader = render::Shader::Parse(kUIDefaultShader, "UI/Default", &error);
    // After a parse failure the material is still created, with a null shader; as the static is
    // initialised once, the error is logged once.
    if (!shader) Debug::LogError("UI/Default: " + error);
    else render::Shader::Register(shader);
    auto mat = std::make_shared<render::Material>(shader);
    mat->set_name("Default UI Material");
    return mat;
  }();
  return m;
}

std::shared_ptr<render::Material> Graphic::defaultMaterial() const { return DefaultUIMaterial(); }

// Modifiers on the object work as a chain in component order: each receives the material the one
// before it returned. Disabled ones are passed over.
std::shared_ptr<render::Material> Graphic::materialForRendering() const {
  std::shared_ptr<render::Material> m = material();
  if (!gameObject()) return m;
  for (auto& c : gameObject()->components()) {
    if (c->IsDestroyed()) continue;
    auto* comp = c.get();
    if (auto* mod = dynamic_cast<IMaterialModifier*>(comp); mod && comp->isActiveAndEnabled())
      m = mod->GetModifiedMaterial(m);
  }
  return m;
}

std::shared_ptr<Object> Graphic::mainTexture() const { return WhiteTexture(); }

void Graphic::set_color(Color c) {
  if (c == color_) return;
  color_ = c;
  // The colour is written into the vertices, so a change needs a new mesh but no new material.
  SetVerticesDirty();
}

void Graphic::set_material(std::shared_ptr<render::Material> m) {
  if (m == material_) return;
  material_ = std::move(m);
  SetMaterialDirty();
}

Canvas* Graphic::canvas() const {
  Canvas* c = canvas_.Get();
  // The cached canvas is used only while it is enabled; otherwise the parents are searched again,
  // and the result can be null.
  if (c && c->enabledCalled_) return c;
  const_cast<Graphic*>(this)->CacheCanvas();
  return canvas_.Get();
}

void Graphic::CacheCanvas() {
  Canvas* found = nullptr;
  // The search starts at this object itself, so a canvas beside the graphic wins over one on a
  // parent.
  for (Transform* t = transform(); t && !found; t = t->parent()) {
    for (auto& comp : t->gameObject()->components()) {
      if (comp->IsDestroyed()) continue;
      // enabledCalled_: a canvas that is being disabled no longer counts.
      if (auto* c = dynamic_cast<Canvas*>(comp.get()); c && c->enabledCalled_) {
        found = c;
        break;
      }
    }
  }
  canvas_ = found;
}

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
  if (!IsActive()) return;
  MarkLayoutDirty(rectTransform());
  Notify(layoutCallbacks_);
}

void Graphic::SetVerticesDirty() {
  // Marks on an inactive graphic are dropped. Nothing is lost, because OnEnable marks everything
  // dirty again.
  if (!IsActive()) return;
  vertsDirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
  Notify(vertsCallbacks_);
}

void Graphic::SetMaterialDirty() {
  if (!IsActive()) return;
  materialDirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
  Notify(materialCallbacks_);
}

void Graphic::Rebuild(CanvasUpdate update) {
  // The registry can call this for several steps of an update; only the pre-render one has work
  // here, after layout has settled the rectangle.
  if (update != CanvasUpdate::PreRender || !IsActive()) return;
  if (vertsDirty_) {
    UpdateGeometry();
    vertsDirty_ = false;
  }
  if (materialDirty_) {
    UpdateMaterial();
    materialDirty_ = false;
  }
}

void Graphic::UpdateGeometry() {
  VertexHelper vh;
  RectTransform* rt = rectTransform();
  // A rectangle with negative width or height yields no mesh of its own. The modifiers and
  // FillMesh still run, so geometry from an earlier rebuild is replaced.
  if (rt && rt->rect().width >= 0 && rt->rect().height >= 0) OnPopulateMesh(vh);
  ApplyMeshModifiers(vh);
  vh.FillMesh(canvasRenderer_);
}

void Graphic::ApplyMeshModifiers(VertexHelper& vh) {
  if (!gameObject()) return;
  // A copy of the list, so that an effect that adds or removes components does not disturb the
  // loop.
  auto comps = gameObject()->components();
  for (auto& c : comps) {
    if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
    if (auto* mod = dynamic_cast<IMeshModifier*>(c.get())) {
      // A failing effect is logged and the next ones still run, on whatever the mesh holds by
      // then.
      try {
        mod->ModifyMesh(vh);
      } catch (const std::exception& e) {
        Debug::LogException(std::string("Mesh effect ") + c->TypeName() + " on '" + name() + "': " + e.what());
      }
    }
  }
}

void Graphic::UpdateMaterial() {
  canvasRenderer_.material = materialForRendering();
  canvasRenderer_.texture = mainTexture();
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  Rect r = GetPixelAdjustedRect();
  Color32 c = Color32::From(color_);
  // Corners run bottom left, top left, top right, bottom right, with UVs from 0 to 1; the two
  // triangles share the diagonal from corner 0 to corner 2.
  vh.AddVert({r.xMin(), r.yMin(), 0}, c, Vector2{0, 0});
  vh.AddVert({r.xMin(), r.yMax(), 0}, c, Vector2{0, 1});
  vh.AddVert({r.xMax(), r.yMax(), 0}, c, Vector2{1, 1});
  vh.AddVert({r.xMax(), r.yMin(), 0}, c, Vector2{1, 0});
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

Rect Graphic::GetPixelAdjustedRect() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  Rect r = rt->rect();
  Canvas* c = canvas();
  // World-space canvases are left alone because their units are not screen pixels, and a scale of
  // zero could not be undone by the inverse transform below.
  if (!c || !c->pixelPerfect || c->renderMode == RenderMode::WorldSpace || c->scaleFactor() == 0) return r;
  // Snap the corners to whole screen pixels.
  Vector3 a = rt->TransformPoint({r.xMin(), r.yMin(), 0});
  Vector3 b = rt->TransformPoint({r.xMax(), r.yMax(), 0});
  auto snap = [](float v) { return std::round(v); };
  // Each corner is rounded by itself, not the size: edges at 10.4 and 50.6 go to 10 and 51, so the
  // width changes from 40.2 to 41 and rectangles that share an edge still meet.
  Vector3 la = rt->InverseTransformPoint({snap(a.x), snap(a.y), a.z});
  Vector3 lb = rt->InverseTransformPoint({snap(b.x), snap(b.y), b.z});
  return {la.x, la.y, lb.x - la.x, lb.y - la.y};
}

Vector2 Graphic::PixelAdjustPoint(Vector2 p) const {
  Canvas* c = canvas();
  RectTransform* rt = rectTransform();
  if (!c || !rt || !c->pixelPerfect || c->renderMode == RenderMode::WorldSpace) return p;
  Vector3 w = rt->TransformPoint({p.x, p.y, 0});
  Vector3 l = rt->InverseTransformPoint({std::round(w.x), std::round(w.y), w.z});
  return {l.x, l.y};
}

void Graphic::set_raycastPadding(Vector4 v) {
  if (v == raycastPadding_) return;
  raycastPadding_ = v;
  // Padding concerns hit testing, not drawing, so no mesh is marked.
  NoteRaycastAreaChanged();
}

// Does not test the rectangle; it asks the raycast filters on this object and its ancestors, and a
// single refusal is final. With no filters at all the answer is true.
bool Graphic::Raycast(Vector2 sp, render::Camera* eventCamera) const {
  if (!isActiveAndEnabled()) return false;
  bool ignoreParentGroups = false;
  for (Transform* t = transform(); t;) {
    bool continueTraversal = true;
    for (auto& comp : t->gameObject()->components()) {
      if (comp->IsDestroyed()) continue;
      if (auto* c = dynamic_cast<Canvas*>(comp.get()); c && c->isActiveAndEnabled() && c->overrideSorting)
        continueTraversal = false;
      auto* filter = dynamic_cast<ICanvasRaycastFilter*>(comp.get());
      if (!filter || !comp->isActiveAndEnabled()) continue;
      bool valid = true;
      if (auto* group = dynamic_cast<CanvasGroup*>(comp.get())) {
        if (!ignoreParentGroups) {
          // The group that sets this is still asked itself; groups met after it are skipped, while
          // filters of other kinds keep their say.
          if (group->ignoreParentGroups) ignoreParentGroups = true;
          valid = filter->IsRaycastLocationValid(sp, eventCamera);
        }
      } else {
        valid = filter->IsRaycastLocationValid(sp, eventCamera);
      }
      if (!valid) return false;
    }
    t = continueTraversal ? t->parent() : nullptr;
  }
  return true;
}

// Fades the renderer's colour and leaves color_ and the mesh alone. A fade already running on this
// graphic is removed first, and the new one starts from the colour reached so far, so there is no
// jump.
void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
  if (!useRGB && !useAlpha) return;
  Color from = canvasRenderer_.color();
  Color to = target;
  // Channels that are not faded keep their present value: red (1, 0, 0, 1) faded by alpha only to
  // 0 ends at (1, 0, 0, 0).
  if (!useRGB) to = {from.r, from.g, from.b, target.a};
  if (!useAlpha) to.a = from.a;
  UISystem* ui = UISystem::Current();
  if (ui) {
    auto& f = ui->fades;
    f.erase(std::remove_if(f.begin(), f.end(), [this](const UISystem::Fade& x) { return x.graphic.Get() == this; }),
            f.end());
  }
  // Without a duration, a UI system to run the fade, or a difference in colour, the target is set
  // at once.
  if (duration <= 0 || !ui || from == to) {
    canvasRenderer_.SetColor(to);
    return;
  }
  ui->fades.push_back(UISystem::Fade{Ref<Graphic>(this), from, to, duration, 0, ignoreTimeScale, useRGB, useAlpha});
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  // The ones for red, green and blue are placeholders that the last argument makes CrossFadeColor
  // ignore.
  CrossFadeColor({1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::OnEnable() {
  CacheCanvas();
  if (Canvas* c = canvas_.Get()) {
    GraphicRegistry::RegisterGraphicForCanvas(c, this);
    // Remembered apart from canvas_, which can be refreshed at any time, so that unregistering
    // goes to the list that holds this graphic.
    registeredWith_ = c;
  }
  SetAllDirty();
}

void Graphic::OnDisable() {
  if (registeredWith_) GraphicRegistry::UnregisterGraphicForCanvas(registeredWith_, this);
  registeredWith_ = nullptr;
  CanvasUpdateRegistry::DisableCanvasElementForRebuild(this);
  canvasRenderer_.Clear();
  canvasRenderer_.absoluteDepth = -1;
  // Called directly because SetLayoutDirty returns early for an inactive graphic, yet the layout
  // must close the gap.
  MarkLayoutDirty(rectTransform());
}

// Forgets the canvas without touching its list, so that a later OnDisable does not reach for a
// canvas that is gone. Pointers to other canvases stay.
void Graphic::CanvasGoneInternal(Canvas* c) {
  if (registeredWith_ == c) registeredWith_ = nullptr;
  if (canvas_.Get() == c) canvas_ = nullptr;
}

void Graphic::OnDestroy() { CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this); }

void Graphic::OnRectTransformDimensionsChange() {
  if (!IsActive()) return;
  // Layout passes resize rectangles while they run; the mesh follows in the
  // graphic pass, and the layout is not marked again from inside itself.
  if (CanvasUpdateRegistry::IsRebuildingLayout()) {
    SetVerticesDirty();
  } else {
    SetVerticesDirty();
    SetLayoutDirty();
  }
}

void Graphic::OnTransformParentChanged() { OnCanvasHierarchyChanged(); }

void Graphic::OnCanvasHierarchyChanged() {
  if (!IsActive()) return;
  // Compared with the canvas it is registered with, so a move within the same canvas costs nothing
  // more. Otherwise it leaves the old list before joining the new one and is rebuilt in full.
  Canvas* before = registeredWith_;
  CacheCanvas();
  Canvas* now = canvas_.Get();
  if (before == now) return;
  if (before) GraphicRegistry::UnregisterGraphicForCanvas(before, this);
  registeredWith_ = now;
  if (now) GraphicRegistry::RegisterGraphicForCanvas(now, this);
  SetAllDirty();
}

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* c, Graphic* g) {
  if (!c || !g) return;
  // Registering twice is harmless: the list holds a graphic once, so one removal is enough.
  if (std::find(c->graphics.begin(), c->graphics.end(), g) != c->graphics.end()) return;
  c->graphics.push_back(g);
  NoteRaycastAreaChanged();
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* c, Graphic* g) {
  if (!c || !g) return;
  auto it = std::find(c->graphics.begin(), c->graphics.end(), g);
  if (it == c->graphics.end()) return;
  *it = c->graphics.back();  // order does not matter: drawing walks the hierarchy
  // Together with the line above this removes without shifting: taking B from A, B, C, D leaves A,
  // D, C.
  c->graphics.pop_back();
  NoteRaycastAreaChanged();
}

// Returns the canvas's own list, not a copy, so graphics must not be registered or unregistered
// while a caller loops over it. A null canvas gives a shared empty list.
const std::vector<Graphic*>& GraphicRegistry::GetGraphicsForCanvas(Canvas* c) {
  static const std::vector<Graphic*> none;
  return c ? c->graphics : none;
}

}  // namespace engine::ui
