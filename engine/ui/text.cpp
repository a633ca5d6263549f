/*
 * Keeps a label's mesh in step with its text, style and font atlas. Setters mark the label dirty;
 * the rebuild then calls OnPopulateMesh, which has the generator lay out the text, copies its
 * quads into the mesh and records the atlas version used. Enabled labels sit in one shared list,
 * which a callback run before canvases render walks to find meshes built from an older atlas. The
 * preferred sizes use the generator's static measuring functions and leave the mesh alone.
 */
#include "engine/ui/text.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {
// Holds raw pointers without owning them: OnEnable adds a label and OnDisable must take it out
// again. The function-local static is created on first use.
std::vector<Text*>& Live() {
  static std::vector<Text*> v;
  return v;
}
}  // namespace

Text::Text() = default;
Text::~Text() = default;

void Text::set_text(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::set_font(std::shared_ptr<Font> f) {
  if (f == font_) return;
  font_ = std::move(f);
  SetAllDirty();
}

std::shared_ptr<Font> Text::activeFont() const { return font_ ? font_ : Font::Default(); }

// Sizes are multiplied by this before glyphs are fetched: at scale 2 a size 14 font is laid out at
// 28 pixels, then its positions are divided by 2 again.
float Text::pixelsPerUnit() const {
  Canvas* c = canvas();
  if (!c) return 1;
  if (c->renderMode == RenderMode::WorldSpace) return 1;
  return c->rootCanvas()->scaleFactor();
}

// The extents are ignored, since the rectangle reaches the generator as a separate argument; the
// measuring functions therefore pass an empty vector.
TextGenerationSettings Text::GetGenerationSettings(Vector2) const {
  TextGenerationSettings s;
  s.font = activeFont();
  s.fontSize = fontSize_;
  s.fontStyle = fontStyle_;
  s.lineSpacing = lineSpacing_;
  s.richText = richText_;
  s.alignment = alignment_;
  s.horizontalOverflow = hOverflow_;
  s.verticalOverflow = vOverflow_;
  s.resizeTextForBestFit = bestFit_;
  s.resizeTextMinSize = bestMin_;
  s.resizeTextMaxSize = bestMax_;
  s.color = color_;
  s.bidi = bidi_;
  s.scaleFactor = pixelsPerUnit();
  return s;
}

std::shared_ptr<Object> Text::mainTexture() const {
  auto f = activeFont();
  if (f && f->texture()) return f->texture();
  return WhiteTexture();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  // Cleared before the early return, so a label with no font or with size 0 ends up with an empty
  // mesh.
  vh.Clear();
  auto font = activeFont();
  if (!font || fontSize_ <= 0) return;
  Rect r = GetPixelAdjustedRect();
  generator_.Populate(text_, GetGenerationSettings({r.width, r.height}), r);
  // Read after Populate, which may itself grow the atlas. An earlier reading would make this new
  // mesh look stale at the next check.
  builtAtlas_ = font->atlasVersion();
  builtFont_ = font.get();
  const auto& v = generator_.verts();
  for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
    UIVertex q[4] = {v[i], v[i + 1], v[i + 2], v[i + 3]};
    vh.AddUIVertexQuad(q);
  }
  // The atlas may have gained glyphs: the texture is the same object, but
  // a fresh material pass picks it up if it was the white fallback before.
  canvasRenderer().texture = mainTexture();
}

void Text::OnEnable() {
  MaskableGraphic::OnEnable();
  Live().push_back(this);
  // The first label enabled under a UISystem subscribes for all of them; the handle stored there
  // stops later labels from subscribing again.
  if (UISystem* ui = UISystem::Current(); ui && !ui->textAtlasWatch) {
    ui->textAtlasWatch = Canvas::AddWillRenderCanvases([] { RefreshStaleAtlasesInternal(); });
  }
}

void Text::OnDisable() {
  auto& v = Live();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  MaskableGraphic::OnDisable();
}

void Text::RefreshStaleAtlasesInternal() {
  for (Text* t : Live()) {
    if (t->IsDestroyed() || !t->builtFont_) continue;
    // The stored font pointer is compared with the active font before it is dereferenced, because
    // the label does not keep that font alive.
    if (t->activeFont().get() == t->builtFont_ && t->builtFont_->atlasVersion() != t->builtAtlas_) t->SetVerticesDirty();
  }
}

float Text::preferredWidth() const {
  return TextGenerator::GetPreferredWidth(text_, GetGenerationSettings({}));
}

// Depends on the rectangle's current width, so the width has to be settled before this height is
// read.
float Text::preferredHeight() const {
  RectTransform* rt = rectTransform();
  float w = rt ? rt->rect().width : 0;
  TextGenerationSettings s = GetGenerationSettings({});
  return TextGenerator::GetPreferredHeight(text_, s, w);
}

namespace {
// The accessors are template arguments, so the lambdas need no captures. The text field is
// registered by hand because its accessors use const references, which do not match these
// signatures.
template <class T, T (Text::*Get)() const, void (Text::*SetFn)(T)>
void AddTextField(ComponentRegistry::Builder<Text>& r, const char* name) {
  r.Field(name, [](const Text& t) { return nlohmann::json((t.*Get)()); },
          [](Text& t, const nlohmann::json& j) { (t.*SetFn)(j.get<T>()); });
}
}  // namespace

ENGINE_REGISTER_COMPONENT(
    Text, r.Field("text", [](const Text& t) { return nlohmann::json(t.text()); },
                  [](Text& t, const nlohmann::json& j) { t.set_text(j.get<std::string>()); });
    AddGraphicFields(r);
    AddTextField<int, &Text::fontSize, &Text::set_fontSize>(r, "fontSize");
    AddTextField<FontStyle, &Text::fontStyle, &Text::set_fontStyle>(r, "fontStyle");
    AddTextField<float, &Text::lineSpacing, &Text::set_lineSpacing>(r, "lineSpacing");
    AddTextField<bool, &Text::supportRichText, &Text::set_supportRichText>(r, "supportRichText");
    AddTextField<TextAnchor, &Text::alignment, &Text::set_alignment>(r, "alignment");
    AddTextField<HorizontalWrapMode, &Text::horizontalOverflow, &Text::set_horizontalOverflow>(r,
                                                                                               "horizontalOverflow");
    AddTextField<VerticalWrapMode, &Text::verticalOverflow, &Text::set_verticalOverflow>(r, "verticalOverflow");
    AddTextField<bool, &Text::resizeTextForBestFit, &Text::set_resizeTextForBestFit>(r, "resizeTextForBestFit");
    AddTextField<int, &Text::resizeTextMinSize, &Text::set_resizeTextMinSize>(r, "resizeTextMinSize");
    AddTextField<int, &Text::resizeTextMaxSize, &Text::set_resizeTextMaxSize>(r, "resizeTextMaxSize");
    AddTextField<bool, &Text::bidi, &Text::set_bidi>(r, "bidi"))

}  // namespace engine::ui
