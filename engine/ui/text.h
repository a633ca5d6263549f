// A text label: the text laid out in the rectangle by a TextGenerator and
// drawn from its font's glyph atlas, one quad per character in text order.
// Its preferred sizes (for layout) are the unwrapped width and the height
// wrapped to its current width.
#pragma once
#include <memory>
#include <string>

#include "engine/ui/font.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/maskable_graphic.h"
#include "engine/ui/text_generator.h"

namespace engine::ui {

class Text : public MaskableGraphic, public ILayoutElement {
 public:
  Text();
  ~Text() override;
  VDX_OBJECT_TYPE(Text, MaskableGraphic)

  const std::string& text() const { return text_; }
  virtual void set_text(const std::string& t);
  // Null: the engine's default font.
  const std::shared_ptr<Font>& font() const { return font_; }
  void set_font(std::shared_ptr<Font> f);
  int fontSize() const { return fontSize_; }
  void set_fontSize(int v) { SetLayoutField(fontSize_, std::max(0, v)); }
  FontStyle fontStyle() const { return fontStyle_; }
  void set_fontStyle(FontStyle v) { SetLayoutField(fontStyle_, v); }
  float lineSpacing() const { return lineSpacing_; }
  void set_lineSpacing(float v) { SetLayoutField(lineSpacing_, v); }
  bool supportRichText() const { return richText_; }
  void set_supportRichText(bool v) { SetLayoutField(richText_, v); }
  TextAnchor alignment() const { return alignment_; }
  void set_alignment(TextAnchor v) { SetLayoutField(alignment_, v); }
  bool alignByGeometry = false;
  HorizontalWrapMode horizontalOverflow() const { return hOverflow_; }
  void set_horizontalOverflow(HorizontalWrapMode v) { SetLayoutField(hOverflow_, v); }
  VerticalWrapMode verticalOverflow() const { return vOverflow_; }
  void set_verticalOverflow(VerticalWrapMode v) { SetLayoutField(vOverflow_, v); }
  bool resizeTextForBestFit() const { return bestFit_; }
  void set_resizeTextForBestFit(bool v) { SetLayoutField(bestFit_, v); }
  int resizeTextMinSize() const { return bestMin_; }
  void set_resizeTextMinSize(int v) { SetLayoutField(bestMin_, v); }
  int resizeTextMaxSize() const { return bestMax_; }
  void set_resizeTextMaxSize(int v) { SetLayoutField(bestMax_, v); }
  // Right-to-left runs reordered for display (off for text already in visual order).
  bool bidi() const { return bidi_; }
  void set_bidi(bool v) { SetLayoutField(bidi_, v); }

  // The font in use (the set one, or the default).
  std::shared_ptr<Font> activeFont() const;
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  // The generator of the last mesh build (line and character counts).
  const TextGenerator& cachedTextGenerator() const { return generator_; }
  // Canvas units per font pixel (the canvas's scale factor).
  float pixelsPerUnit() const;

  std::shared_ptr<Object> mainTexture() const override;
  void OnPopulateMesh(VertexHelper& vh) override;
  void OnEnable() override;
  void OnDisable() override;

  // ILayoutElement
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }

  // ---- internal ----
  // Rebuilds labels whose font atlas grew since their mesh was made.
  static void RefreshStaleAtlasesInternal();

 private:
  template <class T>
  void SetLayoutField(T& field, T v) {
    if (field == v) return;
    field = v;
    SetVerticesDirty();
    SetLayoutDirty();
  }
  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  float lineSpacing_ = 1;
  bool richText_ = true;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
  bool bestFit_ = false;
  int bestMin_ = 10, bestMax_ = 40;
  bool bidi_ = true;
  TextGenerator generator_;
  std::uint32_t builtAtlas_ = 0;
  Font* builtFont_ = nullptr;
};

}  // namespace engine::ui
