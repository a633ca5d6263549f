// Lays text out in a rectangle: rich-text tags (<color=#rrggbb[aa]> or a
// colour name, <b>, <i>, <size=N>), right-to-left runs reordered (FriBidi)
// and shaped (HarfBuzz), words wrapped to the width, lines spaced and aligned,
// lines that do not fit cut (or kept with vertical overflow), and with best
// fit the largest size between the minimum and maximum that fits.
//
// The result has one quad (four vertices: top-left, top-right, bottom-right,
// bottom-left) per character of the text without its tags, in text order,
// whatever the visual order: letter spacing and per-character effects can
// walk the stream character by character. Characters that draw nothing
// (spaces, line breaks) get a zero-sized quad at their pen position;
// characters of lines cut off get none.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/ui/font.h"
#include "engine/ui/vertex_helper.h"

namespace engine::ui {

enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
constexpr auto EnumNames(TextAnchor) {
  using enum TextAnchor;
  return MakeEnumNames<TextAnchor>({{"UpperLeft", UpperLeft}, {"UpperCenter", UpperCenter}, {"UpperRight", UpperRight},
                                    {"MiddleLeft", MiddleLeft}, {"MiddleCenter", MiddleCenter},
                                    {"MiddleRight", MiddleRight}, {"LowerLeft", LowerLeft},
                                    {"LowerCenter", LowerCenter}, {"LowerRight", LowerRight}});
}
enum class HorizontalWrapMode : int { Wrap = 0, Overflow = 1 };
constexpr auto EnumNames(HorizontalWrapMode) {
  using enum HorizontalWrapMode;
  return MakeEnumNames<HorizontalWrapMode>({{"Wrap", Wrap}, {"Overflow", Overflow}});
}
enum class VerticalWrapMode : int { Truncate = 0, Overflow = 1 };
constexpr auto EnumNames(VerticalWrapMode) {
  using enum VerticalWrapMode;
  return MakeEnumNames<VerticalWrapMode>({{"Truncate", Truncate}, {"Overflow", Overflow}});
}

struct TextGenerationSettings {
  std::shared_ptr<Font> font;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  bool richText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  Color color = Color::white();
  // Reorders right-to-left runs; off for text already in visual order.
  bool bidi = true;
  // Glyphs are rasterised at fontSize * scaleFactor pixels (the canvas scale),
  // so text stays sharp on scaled canvases; positions stay in rect units.
  float scaleFactor = 1;
};

struct TextLineInfo {
  int startCharIdx;
  float topY;    // of the line box, in rect units
  float height;  // line height times spacing
};

// Per-character attributes from rich-text tags.
struct CharStyle {
  FontStyle style = FontStyle::Normal;
  int size = 0;  // 0: the settings' size
  bool hasColor = false;
  Color32 color{};
};

class TextGenerator {
 public:
  // Lays `text` out in `rect`; false when there is no font.
  bool Populate(const std::string& text, const TextGenerationSettings& settings, Rect rect);

  const std::vector<UIVertex>& verts() const { return verts_; }
  const std::vector<TextLineInfo>& lines() const { return lines_; }
  int characterCount() const { return static_cast<int>(verts_.size() / 4); }
  // Characters of the text without tags, including those cut off.
  int characterCountTotal() const { return totalChars_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  int fontSizeUsedForBestFit() const { return usedSize_; }
  // Width of the widest line and height of all lines as laid out.
  float maxLineWidth() const { return maxWidth_; }
  float totalHeight() const { return totalHeight_; }
  // Sizes the text wants: unwrapped width, and height wrapped to `width`.
  static float GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings);
  static float GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings, float width);

 private:
  bool Run(const std::u32string& chars, const std::vector<CharStyle>& styles, const TextGenerationSettings& s,
           Rect rect, int size, bool emit, bool* fits);
  std::vector<UIVertex> verts_;
  std::vector<TextLineInfo> lines_;
  int totalChars_ = 0;
  int usedSize_ = 0;
  float maxWidth_ = 0, totalHeight_ = 0;
};

}  // namespace engine::ui
