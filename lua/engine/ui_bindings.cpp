// The UI core for scripts, under Engine: rectangles, canvases and their
// scaler and groups, graphics (images, raw images, text), masks, shadows and
// outlines, fonts and the rebuild scheduler's entry points. Components are
// added by name (go:AddComponent("Image")); a rectangle replaces the object's
// plain transform when added.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {
namespace {

namespace ui = engine::ui;
using engine::Vector2;

// Copies the fixed array into a vector, the form in which both corner methods return their result
// to scripts. The order is kept and there are always four elements.
std::vector<engine::Vector3> Corners(const std::array<engine::Vector3, 4>& a) { return {a.begin(), a.end()}; }

// Enums nested in a class get flat script names made of the class and the enum, so Image::Type
// becomes Engine.ImageType. This keeps general names such as Type, Unit or Axis from standing
// alone under Engine.
void RegisterUIEnums(State& s) {
  Enum<ui::RenderMode>(s, "Engine.RenderMode");
  Enum<ui::CanvasUpdate>(s, "Engine.CanvasUpdate");
  Enum<ui::DrivenTransformProperties>(s, "Engine.DrivenTransformProperties");
  Enum<ui::RectTransform::Edge>(s, "Engine.RectTransformEdge");
  Enum<ui::RectTransform::Axis>(s, "Engine.RectTransformAxis");
  Enum<ui::Image::Type>(s, "Engine.ImageType");
  Enum<ui::Image::FillMethod>(s, "Engine.ImageFillMethod");
  Enum<ui::CanvasScaler::ScaleMode>(s, "Engine.CanvasScalerScaleMode");
  Enum<ui::CanvasScaler::ScreenMatchMode>(s, "Engine.CanvasScalerScreenMatchMode");
  Enum<ui::CanvasScaler::Unit>(s, "Engine.CanvasScalerUnit");
  Enum<ui::FontStyle>(s, "Engine.FontStyle");
  Enum<ui::TextAnchor>(s, "Engine.TextAnchor");
  Enum<ui::HorizontalWrapMode>(s, "Engine.HorizontalWrapMode");
  Enum<ui::VerticalWrapMode>(s, "Engine.VerticalWrapMode");
}

void RegisterRects(State& s) {
  using R = ui::RectTransform;
  // Transform is the declared base, so a rectangle also offers what is bound for a plain
  // transform. The layout values go through setters, while rect and drivenProperties can only be
  // read: a script resizes through sizeDelta, the offsets or the two sizing methods, and then
  // reads rect for the outcome.
  Class<R, engine::Transform>(s, "Engine.RectTransform")
      .Property("anchorMin", &R::anchorMin, &R::set_anchorMin)
      .Property("anchorMax", &R::anchorMax, &R::set_anchorMax)
      .Property("pivot", &R::pivot, &R::set_pivot)
      .Property("anchoredPosition", &R::anchoredPosition, &R::set_anchoredPosition)
      .Property("anchoredPosition3D", &R::anchoredPosition3D, &R::set_anchoredPosition3D)
      .Property("sizeDelta", &R::sizeDelta, &R::set_sizeDelta)
      .Property("offsetMin", &R::offsetMin, &R::set_offsetMin)
      .Property("offsetMax", &R::offsetMax, &R::set_offsetMax)
      .Property("rect", &R::rect)
      .Property("drivenProperties", &R::drivenProperties)
      .Method("GetLocalCorners", [](const R& r) { return Corners(r.GetLocalCorners()); })
      .Method("GetWorldCorners", [](const R& r) { return Corners(r.GetWorldCorners()); })
      .Method("SetSizeWithCurrentAnchors", &R::SetSizeWithCurrentAnchors)
      .Method("SetInsetAndSizeFromParentEdge", &R::SetInsetAndSizeFromParentEdge)
      .StaticFunction("Ensure", [](engine::GameObject* go) { return R::Ensure(go); });

  using U = ui::RectTransformUtility;
  // This class is bound only as a holder for static functions, so scripts call them on the class
  // and need no instance. Rectangle and camera pointers are passed on as given, without a check
  // here.
  Class<U>(s, "Engine.RectTransformUtility")
      .StaticFunction("RectangleContainsScreenPoint",
                      [](R* r, Vector2 p, engine::render::Camera* cam) {
                        return U::RectangleContainsScreenPoint(r, p, cam);
                      })
      .StaticFunction("ScreenPointToLocalPointInRectangle",
                      [](R* r, Vector2 p, engine::render::Camera* cam) -> std::optional<Vector2> {
                        // The C++ call returns a bool and fills local, which means something only
                        // when the bool is true. Here that becomes one optional result, so a hit
                        // at the local origin gives (0, 0) and stays distinct from a failed
                        // conversion, which gives no point.
                        Vector2 local;
                        if (!U::ScreenPointToLocalPointInRectangle(r, p, cam, local)) return std::nullopt;
                        return local;
                      })
      .StaticFunction("WorldToScreenPoint", [](engine::render::Camera* cam, engine::Vector3 w) {
        // The camera comes first here, whereas the two functions above take it last.
        return U::WorldToScreenPoint(cam, w);
      });
}

void RegisterCanvases(State& s) {
  using C = ui::Canvas;
  // UIBehaviour is registered before the classes in this file that name it as their base: the
  // canvas classes that follow, then Graphic, the masks and the mesh effects in RegisterGraphics.
  // Keep it ahead of them when moving registrations.
  Class<ui::UIBehaviour, engine::Component>(s, "Engine.UIBehaviour")
      .Method("IsActive", [](const ui::UIBehaviour& b) { return b.IsActive(); });
  // worldCamera is stored in a handle, so its getter unwraps the pointer with Get() and its setter
  // assigns a plain pointer back into it. sortingOrder and scaleFactor go through setters, while
  // the Field entries write the member directly. ForceUpdateCanvases is static and is called on
  // the class, not on one canvas.
  Class<C, ui::UIBehaviour>(s, "Engine.Canvas")
      .Property("renderMode", [](const C& c) { return c.renderMode; }, [](C& c, ui::RenderMode m) {
        // A plain assignment: changing the mode runs no other canvas code from here.
        c.renderMode = m;
      })
      .Property("worldCamera", [](const C& c) { return c.worldCamera.Get(); },
                [](C& c, engine::render::Camera* cam) { c.worldCamera = cam; })
      .Field("planeDistance", &C::planeDistance)
      .Field("pixelPerfect", &C::pixelPerfect)
      .Property("sortingOrder", &C::sortingOrder, &C::set_sortingOrder)
      .Field("overrideSorting", &C::overrideSorting)
      .Field("sortingLayerID", &C::sortingLayerID)
      .Property("scaleFactor", &C::scaleFactor, &C::set_scaleFactor)
      .Field("referencePixelsPerUnit", &C::referencePixelsPerUnit)
      .Property("isRootCanvas", &C::isRootCanvas)
      .Property("rootCanvas", &C::rootCanvas)
      .Property("renderOrder", &C::renderOrder)
      .Property("pixelRect", &C::pixelRect)
      .StaticFunction("ForceUpdateCanvases", &C::ForceUpdateCanvases);

  using S = ui::CanvasScaler;
  // scaleFactor and referencePixelsPerUnit exist on both the scaler and the canvas, but they are
  // separate members. Here both are plain fields, so writing one changes the scaler's own setting
  // and calls nothing on the canvas, whereas the canvas's scaleFactor has a setter.
  Class<S, ui::UIBehaviour>(s, "Engine.CanvasScaler")
      .Property("uiScaleMode", [](const S& c) { return c.uiScaleMode; }, [](S& c, S::ScaleMode m) { c.uiScaleMode = m; })
      .Field("scaleFactor", &S::scaleFactor)
      .Field("referencePixelsPerUnit", &S::referencePixelsPerUnit)
      .Field("referenceResolution", &S::referenceResolution)
      .Property("screenMatchMode", [](const S& c) { return c.screenMatchMode; },
                [](S& c, S::ScreenMatchMode m) { c.screenMatchMode = m; })
      .Field("matchWidthOrHeight", &S::matchWidthOrHeight)
      .Property("physicalUnit", [](const S& c) { return c.physicalUnit; }, [](S& c, S::Unit u) { c.physicalUnit = u; })
      .Field("fallbackScreenDPI", &S::fallbackScreenDPI)
      .Field("defaultSpriteDPI", &S::defaultSpriteDPI)
      .Field("dynamicPixelsPerUnit", &S::dynamicPixelsPerUnit);

  using G = ui::CanvasGroup;
  // alpha, interactable and blocksRaycasts go through setters, so the group can act on a change.
  // ignoreParentGroups is written straight to the member.
  Class<G, ui::UIBehaviour>(s, "Engine.CanvasGroup")
      .Property("alpha", &G::alpha, &G::set_alpha)
      .Property("interactable", &G::interactable, &G::set_interactable)
      .Property("blocksRaycasts", &G::blocksRaycasts, &G::set_blocksRaycasts)
      .Field("ignoreParentGroups", &G::ignoreParentGroups);

  // Scripts can only ask whether a layout or graphics rebuild is running. Nothing here lets them
  // queue an element; for a graphic they use its Set...Dirty methods.
  Class<ui::CanvasUpdateRegistry>(s, "Engine.CanvasUpdateRegistry")
      .StaticFunction("IsRebuildingLayout", &ui::CanvasUpdateRegistry::IsRebuildingLayout)
      .StaticFunction("IsRebuildingGraphics", &ui::CanvasUpdateRegistry::IsRebuildingGraphics);
}

// Registers bases before the classes derived from them: Graphic, then MaskableGraphic, then Image,
// RawImage and Text; and later BaseMeshEffect, Shadow and Outline. Font is registered just before
// Text, whose font property uses it.
void RegisterGraphics(State& s) {
  using G = ui::Graphic;
  // color, raycastPadding and material go through setters, while raycastTarget is written
  // directly. depth, canvas and rectTransform are read-only. The material setter takes its own
  // shared pointer and moves it on, which passes the reference along without another count change.
  Class<G, ui::UIBehaviour>(s, "Engine.Graphic")
      .Property("color", &G::color, &G::set_color)
      .Field("raycastTarget", &G::raycastTarget)
      .Property("raycastPadding", &G::raycastPadding, &G::set_raycastPadding)
      .Property("material", [](const G& g) { return g.material(); },
                [](G& g, std::shared_ptr<engine::render::Material> m) { g.set_material(std::move(m)); })
      .Property("depth", &G::depth)
      .Property("canvas", &G::canvas)
      .Property("rectTransform", [](const G& g) { return g.rectTransform(); })
      .Method("SetAllDirty", [](G& g) { g.SetAllDirty(); })
      .Method("SetVerticesDirty", [](G& g) { g.SetVerticesDirty(); })
      .Method("SetLayoutDirty", [](G& g) { g.SetLayoutDirty(); })
      .Method("SetMaterialDirty", [](G& g) { g.SetMaterialDirty(); })
      .Method("SetNativeSize", [](G& g) { g.SetNativeSize(); })
      .Method("CrossFadeColor", [](G& g, engine::Color c, float d, bool ignoreTimeScale, bool useAlpha) {
        // All four values come from the script. None is declared optional, unlike the overwrite
        // flag of the skeleton components, so no default is filled in here.
        g.CrossFadeColor(c, d, ignoreTimeScale, useAlpha);
      })
      .Method("CrossFadeAlpha", &G::CrossFadeAlpha)
      .Method("Raycast", [](const G& g, Vector2 p, engine::render::Camera* cam) { return g.Raycast(p, cam); });

  using M = ui::MaskableGraphic;
  // Besides the image and text classes below, SkeletonGraphic in the skeleton bindings names this
  // class as its base, so a change to its members reaches that component too.
  Class<M, G>(s, "Engine.MaskableGraphic").Property("maskable", &M::maskable, &M::set_maskable);

  using I = ui::Image;
  // sprite and overrideSprite are separate properties with separate setters, so a script can set
  // one without assigning the other. Everything that can be written goes through a setter except
  // alphaHitTestMinimumThreshold, which is written straight to the member. The preferred sizes are
  // read-only.
  Class<I, M>(s, "Engine.Image")
      .Property("sprite", [](const I& i) { return i.sprite(); },
                [](I& i, std::shared_ptr<engine::Sprite> sp) { i.set_sprite(std::move(sp)); })
      .Property("overrideSprite", [](const I& i) { return i.overrideSprite(); },
                [](I& i, std::shared_ptr<engine::Sprite> sp) { i.set_overrideSprite(std::move(sp)); })
      .Property("type", &I::type, &I::set_type)
      .Property("preserveAspect", &I::preserveAspect, &I::set_preserveAspect)
      .Property("fillCenter", &I::fillCenter, &I::set_fillCenter)
      .Property("fillMethod", &I::fillMethod, &I::set_fillMethod)
      .Property("fillAmount", &I::fillAmount, &I::set_fillAmount)
      .Property("fillClockwise", &I::fillClockwise, &I::set_fillClockwise)
      .Property("fillOrigin", &I::fillOrigin, &I::set_fillOrigin)
      .Property("pixelsPerUnitMultiplier", &I::pixelsPerUnitMultiplier, &I::set_pixelsPerUnitMultiplier)
      .Field("alphaHitTestMinimumThreshold", &I::alphaHitTestMinimumThreshold)
      .Property("preferredWidth", &I::preferredWidth)
      .Property("preferredHeight", &I::preferredHeight);

  using RI = ui::RawImage;
  // The texture setter accepts a plain Object pointer and gets shared ownership back with
  // shared_from_this(), so the object must already be owned by a std::shared_ptr. A null pointer
  // clears the texture, and the test has to come first because shared_from_this() cannot be called
  // on null.
  Class<RI, M>(s, "Engine.RawImage")
      .Property("texture", [](const RI& r) { return r.texture(); },
                [](RI& r, engine::Object* t) { r.set_texture(t ? t->shared_from_this() : nullptr); })
      .Property("uvRect", &RI::uvRect, &RI::set_uvRect);

  using T = ui::Text;
  // Load and FromAsset both turn an empty result into a script error, so a script never receives
  // an empty font from them. HasCharacter takes a code point as a number, not a string: 65 asks
  // about "A".
  Class<ui::Font, engine::Object>(s, "Engine.Font")
      .StaticFunction("Load",
                      [](const std::string& path) {
                        // Load describes its failure in error, and that text is raised unchanged,
                        // with no path added here.
                        std::string error;
                        auto f = ui::Font::Load(path, &error);
                        if (!f) throw Error(error);
                        return f;
                      })
      .StaticFunction("FromAsset",
                      [](engine::TextAsset* asset) {
                        // The check must precede the call below, which dereferences asset. It
                        // raises its own message because there is no asset whose name could be
                        // given.
                        if (!asset) throw Error("Font.FromAsset needs a binary asset");
                        std::string error;
                        auto f = ui::Font::FromAsset(*asset, &error);
                        // The asset's name is put in front of the reason. For an asset called
                        // Title and the reason "bad header", the script sees: Cannot read font
                        // 'Title': bad header.
                        if (!f) throw Error("Cannot read font '" + asset->name() + "': " + error);
                        return f;
                      })
      .StaticProperty("default", [] { return ui::Font::Default(); })
      .Property("familyName", &ui::Font::familyName)
      .Method("HasCharacter", [](const ui::Font& f, int codepoint) { return f.HasCharacter(static_cast<char32_t>(codepoint)); });
  // Text, font and the layout options go through setters. characterCount and lineCount are read
  // from the cached text generator, so they report what that generator holds and are not counted
  // from the text string; a string with markup or wrapping need not match them.
  Class<T, M>(s, "Engine.Text")
      .Property("text", &T::text, [](T& t, const std::string& v) { t.set_text(v); })
      .Property("font", [](const T& t) { return t.font(); }, [](T& t, std::shared_ptr<ui::Font> f) { t.set_font(std::move(f)); })
      .Property("fontSize", &T::fontSize, &T::set_fontSize)
      .Property("fontStyle", &T::fontStyle, &T::set_fontStyle)
      .Property("lineSpacing", &T::lineSpacing, &T::set_lineSpacing)
      .Property("supportRichText", &T::supportRichText, &T::set_supportRichText)
      .Property("alignment", &T::alignment, &T::set_alignment)
      .Property("horizontalOverflow", &T::horizontalOverflow, &T::set_horizontalOverflow)
      .Property("verticalOverflow", &T::verticalOverflow, &T::set_verticalOverflow)
      .Property("resizeTextForBestFit", &T::resizeTextForBestFit, &T::set_resizeTextForBestFit)
      .Property("resizeTextMinSize", &T::resizeTextMinSize, &T::set_resizeTextMinSize)
      .Property("resizeTextMaxSize", &T::resizeTextMaxSize, &T::set_resizeTextMaxSize)
      .Property("bidi", &T::bidi, &T::set_bidi)
      .Property("preferredWidth", &T::preferredWidth)
      .Property("preferredHeight", &T::preferredHeight)
      .Property("characterCount", [](const T& t) { return t.cachedTextGenerator().characterCount(); })
      .Property("lineCount", [](const T& t) { return t.cachedTextGenerator().lineCount(); });

  // Mask derives from UIBehaviour and not from Graphic, so it has no color or material of its own.
  // A script reaches those through the read-only graphic property.
  Class<ui::Mask, ui::UIBehaviour>(s, "Engine.Mask")
      .Field("showMaskGraphic", &ui::Mask::showMaskGraphic)
      .Property("graphic", &ui::Mask::graphic);
  // This mask offers no graphic property. A script can change its padding, while canvasRect can
  // only be read.
  Class<ui::RectMask2D, ui::UIBehaviour>(s, "Engine.RectMask2D")
      .Field("padding", &ui::RectMask2D::padding)
      .Property("canvasRect", &ui::RectMask2D::canvasRect);

  // Binds the graphic property once for the mesh effects, so Shadow and Outline inherit it and do
  // not repeat it.
  Class<ui::BaseMeshEffect, ui::UIBehaviour>(s, "Engine.BaseMeshEffect").Property("graphic", &ui::BaseMeshEffect::graphic);
  using Sh = ui::Shadow;
  // All three properties go through setters and are shared with Outline, so a change to them here
  // alters both effects for scripts.
  Class<Sh, ui::BaseMeshEffect>(s, "Engine.Shadow")
      .Property("effectColor", &Sh::effectColor, &Sh::set_effectColor)
      .Property("effectDistance", &Sh::effectDistance, &Sh::set_effectDistance)
      .Property("useGraphicAlpha", &Sh::useGraphicAlpha, &Sh::set_useGraphicAlpha);
  // Outline adds no members. It is registered so that scripts see it under its own name, with the
  // properties of Shadow and BaseMeshEffect inherited.
  Class<ui::Outline, Sh>(s, "Engine.Outline");
}

}  // namespace

// The single entry point for the UI bindings; the four helpers are private to this file.
void RegisterEngineUI(State& s) {
  // Enums come first because the properties bound in the later steps use them, such as renderMode
  // and the image type.
  RegisterUIEnums(s);
  RegisterRects(s);
  // This runs before RegisterGraphics because it registers UIBehaviour, which Graphic, the masks
  // and the mesh effects name as their base.
  RegisterCanvases(s);
  RegisterGraphics(s);
}

}  // namespace lua
