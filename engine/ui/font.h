// TrueType/OpenType fonts through FreeType, shaped with HarfBuzz, their
// glyphs rasterised on demand into one atlas texture per font (white with the
// coverage in alpha, so the default UI material draws it tinted). Bold and
// italic are made from the regular outlines (emboldened, slanted), so every
// font has all four styles.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/enum_names.h"
#include "engine/core/object.h"

namespace engine::ui {

enum class FontStyle : int { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
constexpr auto EnumNames(FontStyle) {
  using enum FontStyle;
  return MakeEnumNames<FontStyle>({{"Normal", Normal}, {"Bold", Bold}, {"Italic", Italic}, {"BoldAndItalic", BoldAndItalic}});
}

class Font : public Object {
 public:
  ~Font() override;
  VDX_OBJECT_TYPE(Font, Object)

  // A font from a file or from its bytes; null (with the reason in `error`
  // and in the log) when it cannot be read as a font.
  static std::shared_ptr<Font> Load(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<Font> FromMemory(std::vector<std::uint8_t> bytes, const std::string& name,
                                          std::string* error = nullptr);
  // A font file packed as a binary asset (a game package's own font).
  static std::shared_ptr<Font> FromAsset(const TextAsset& asset, std::string* error = nullptr);
  // The engine's font (DejaVu Sans from the system's fonts, or the file the
  // VDX_DEFAULT_FONT environment variable names). Null when it is missing.
  static std::shared_ptr<Font> Default();
  static std::string DefaultFontPath();

  // Metrics at a pixel size, in pixels.
  struct Metrics {
    float ascender, descender, lineHeight;
  };
  Metrics GetMetrics(int pixelSize) const;

  struct ShapedGlyph {
    std::uint32_t glyph;   // 0: the font has no glyph for the character
    std::uint32_t cluster;  // index of the first character (of the run) it draws
    float advance, offsetX, offsetY;  // pixels
  };
  // Shapes a run of characters in one direction and style.
  std::vector<ShapedGlyph> Shape(const std::u32string& text, std::size_t start, std::size_t length, int pixelSize,
                                 bool rightToLeft) const;

  // A glyph's place in the atlas and its box relative to the pen, in pixels
  // (y up). Rasterised on first use; an empty box for blank glyphs.
  struct GlyphQuad {
    float x0, y0, x1, y1;  // box
    float u0, v0, u1, v1;  // atlas UV
    bool visible;
  };
  GlyphQuad GetGlyph(std::uint32_t glyph, int pixelSize, FontStyle style);
  // A box drawn for a character the font lacks (its own missing glyph when
  // that shows anything, else an outlined rectangle).
  GlyphQuad GetReplacementGlyph(int pixelSize, FontStyle style);
  // Logs a missing character once per font and character.
  void ReportMissing(char32_t c);

  std::shared_ptr<Texture2D> texture() const { return atlas_; }
  // Bumped whenever the atlas was rebuilt (grown): texts must lay out again.
  std::uint32_t atlasVersion() const { return atlasVersion_; }
  bool HasCharacter(char32_t c) const;
  const std::string& familyName() const { return family_; }

 private:
  Font();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  struct Key {
    std::uint32_t glyph;
    int size;
    int style;
    auto operator<=>(const Key&) const = default;
  };
  bool Rasterise(const Key& key, GlyphQuad& out);
  bool Place(int w, int h, int& x, int& y);
  void Grow();
  std::shared_ptr<Texture2D> atlas_;
  std::map<Key, GlyphQuad> glyphs_;
  std::set<char32_t> reported_;
  std::string family_;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  std::uint32_t atlasVersion_ = 1;
};

}  // namespace engine::ui
