/*
 * Turns font bytes into positioned, textured glyphs. FromMemory opens the face and creates the
 * atlas; Load and FromAsset only supply it with bytes. Shape yields glyph numbers that GetGlyph
 * accepts, and a glyph not yet in glyphs_ goes through Rasterise, which finds room with Place and
 * enlarges the atlas with Grow. Metrics, shaping and rasterising share one FreeType face, so each
 * sets the pixel size before using it.
 */
#include "engine/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/file_read.h"

namespace engine::ui {
namespace {

// The atlas is square and doubles from 512 through 1024 and 2048 to 4096, so it grows three times
// at most.
constexpr int kAtlasStart = 512;
constexpr int kAtlasMax = 4096;
// Takes the place of a glyph number in the cache key, so the replacement box is cached by size and
// style like other glyphs. Fonts number their glyphs in 16 bits, so it cannot clash.
constexpr std::uint32_t kReplacementGlyph = 0xFFFFFFFFu;
// Empty pixels between neighbours keep bilinear filtering from blending one glyph into the next.
constexpr int kPad = 1;

// Started once, on first use. A failed start leaves null, which FromMemory tests before opening a
// face.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::string FtError(FT_Error e) {
  // FreeType returns null here unless it was built with its error texts, hence the number as a
  // fallback.
  const char* s = FT_Error_String(e);
  return s ? s : "FreeType error " + std::to_string(e);
}

}  // namespace

// Owns the face and the memory it reads. The destructor's body runs before the members are
// destroyed, so the bytes are still there when the face is released.
struct Font::Impl {
  std::vector<std::uint8_t> bytes;  // FreeType reads the face from here
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  // Zero matches no size that callers ask for, since they pass at least 1, so the first SetSize
  // takes effect.
  mutable int size = 0;
  void SetSize(int px) const {
    if (px == size) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    // HarfBuzz keeps its own scale taken from the face; without this call it would go on shaping
    // at the previous size.
    hb_ft_font_changed(hb);
    size = px;
  }
  ~Impl() {
    if (hb) hb_font_destroy(hb);
    if (face) FT_Done_Face(face);
  }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> bytes;
  FileReadError why;
  std::error_code ec;
  auto fail = [&](const std::string& reason) -> std::shared_ptr<Font> {
    std::string msg = "Cannot read font '" + path + "': " + reason;
    Debug::LogError(msg);
    if (error) *error = msg;
    return nullptr;
  };
  if (!std::filesystem::is_regular_file(path, ec)) return fail("no such file");
  if (!ReadWholeFile(path, bytes, &why)) return fail(why.message);
  std::string name = std::filesystem::path(path).stem().string();
  std::string inner;
  auto font = FromMemory(std::move(bytes), name, &inner);
  if (!font) {
    // FromMemory has already logged the failure, so only the caller's message is composed here,
    // with the path instead of the bare name.
    if (error) *error = "Cannot read font '" + path + "': " + inner;
    return nullptr;
  }
  return font;
}

std::shared_ptr<Font> Font::FromMemory(std::vector<std::uint8_t> bytes, const std::string& name, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<Font> {
    std::string msg = "Cannot read font '" + name + "': " + reason;
    Debug::LogError(msg);
    // Receives the bare reason, without the prefix, so that Load can put its own in front.
    if (error) *error = reason;
    return nullptr;
  };
  if (!Library()) return fail("FreeType did not start");
  if (bytes.empty()) return fail("the file is empty");
  std::shared_ptr<Font> font(new Font());
  // The bytes move to their final place before the face is opened, because FreeType keeps a
  // pointer to them and makes no copy.
  font->impl_->bytes = std::move(bytes);
  FT_Face face = nullptr;
  FT_Error e = FT_New_Memory_Face(Library(), font->impl_->bytes.data(),
                                  static_cast<FT_Long>(font->impl_->bytes.size()), 0, &face);
  if (e != 0) return fail(FtError(e));
  if (!FT_IS_SCALABLE(face)) {
    // The face does not belong to impl_ yet, so its destructor would not release it on this path.
    FT_Done_Face(face);
    return fail("not a scalable (TrueType or OpenType) font");
  }
  font->impl_->face = face;
  font->impl_->hb = hb_ft_font_create_referenced(face);
  font->family_ = face->family_name ? face->family_name : name;
  font->set_name(name);
  font->atlas_ = std::make_shared<Texture2D>(kAtlasStart, kAtlasStart);
  font->atlas_->set_name("Font atlas " + name);
  font->atlas_->filterMode = FilterMode::Bilinear;
  for (auto& b : font->atlas_->mutableRawData()) b = 0;
  // The coverage lives in alpha; colour stays white so that tints show.
  auto& px = font->atlas_->mutableRawData();
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
  font->atlas_->Apply();
  return font;
}

std::shared_ptr<Font> Font::FromAsset(const TextAsset& asset, std::string* error) {
  return FromMemory(asset.bytes(), asset.name(), error);
}

std::string Font::DefaultFontPath() {
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("VDX_DEFAULT_FONT"); env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Only the first call tries to load. A failure is remembered too, so it is logged once and later
// calls return null at once; changing the environment variable after that has no effect.
std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font;
  static bool tried = false;
  if (!tried) {
    tried = true;
    font = Load(DefaultFontPath());
  }
  return font;
}

Font::Metrics Font::GetMetrics(int px) const {
  impl_->SetSize(std::max(1, px));
  const FT_Size_Metrics& m = impl_->face->size->metrics;
  // FreeType gives these in 1/64 pixel: 1216 becomes 19 pixels.
  return {m.ascender / 64.0f, m.descender / 64.0f, m.height / 64.0f};
}

bool Font::HasCharacter(char32_t c) const { return FT_Get_Char_Index(impl_->face, c) != 0; }

std::vector<Font::ShapedGlyph> Font::Shape(const std::u32string& text, std::size_t start, std::size_t length,
                                           int px, bool rtl) const {
  impl_->SetSize(std::max(1, px));
  hb_buffer_t* buf = hb_buffer_create();
  // HarfBuzz gets the whole text with the run's range, so that characters beside the run can
  // influence joining. The clusters therefore count from the start of the text: a run starting at
  // 5 has clusters from 5 up.
  hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<unsigned>(start), static_cast<int>(length));
  // The guess supplies script and language; the direction is the caller's decision and is set
  // explicitly.
  hb_buffer_guess_segment_properties(buf);
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_shape(impl_->hb, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  std::vector<ShapedGlyph> out;
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i)
    out.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.0f, pos[i].x_offset / 64.0f,
                   pos[i].y_offset / 64.0f});
  hb_buffer_destroy(buf);
  return out;
}

// Fills the atlas in shelves, left to right, each as tall as its tallest glyph. In an empty atlas
// a 10 by 12 glyph lands at (1, 1) and the next one at x = 12; the shelf after it starts its
// glyphs at y = 14. False means there is no room at the present size.
bool Font::Place(int w, int h, int& x, int& y) {
  const int size = atlas_->width();
  if (w + kPad > size || h + kPad > size) return false;
  if (shelfX_ + w + kPad > size) {  // next shelf
    shelfY_ += shelfH_ + kPad;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + h + kPad > atlas_->height()) return false;
  x = shelfX_ + kPad;
  y = shelfY_ + kPad;
  shelfX_ += w + kPad;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

void Font::Grow() {
  // Twice the size, the old glyphs kept where they were (only their UVs change).
  const int old = atlas_->width();
  const int size = old * 2;
  std::vector<std::uint8_t> prev = atlas_->rawData();
  atlas_->Reinitialize(size, size);
  auto& px = atlas_->mutableRawData();
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = px[i + 1] = px[i + 2] = 255;
    px[i + 3] = 0;
  }
  // Rows are stored top row first: old row r (from the top) lands at row r.
  for (int r = 0; r < old; ++r)
    std::copy(prev.begin() + static_cast<std::ptrdiff_t>(r) * old * 4,
              prev.begin() + static_cast<std::ptrdiff_t>(r + 1) * old * 4,
              px.begin() + static_cast<std::ptrdiff_t>(r) * size * 4);
  atlas_->Apply();
  // Cached quads hold pixel positions and stay valid, but UVs already handed out were divided by
  // the old size.
  ++atlasVersion_;
}

bool Font::Rasterise(const Key& key, GlyphQuad& q) {
  impl_->SetSize(key.size);
  FT_Face face = impl_->face;
  int bw = 0, bh = 0, left = 0, top = 0;
  std::vector<std::uint8_t> coverage;
  if (key.glyph == kReplacementGlyph) {
    // An outlined box about as tall as a capital letter.
    Metrics m = GetMetrics(key.size);
    bw = std::max(3, static_cast<int>(key.size * 0.5f));
    bh = std::max(4, static_cast<int>(m.ascender * 0.85f));
    left = std::max(1, key.size / 16);
    top = bh;
    const int t = std::max(1, key.size / 14);
    coverage.assign(static_cast<std::size_t>(bw * bh), 0);
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x)
        if (x < t || y < t || x >= bw - t || y >= bh - t) coverage[static_cast<std::size_t>(y * bw + x)] = 255;
  } else {
    // Embedded bitmaps are refused because the bold and italic changes below need an outline.
    if (FT_Load_Glyph(face, key.glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // The strength is in 1/64 pixel: size 44 gives 128, or 2 pixels, and tiny sizes get at least
      // a quarter of a pixel.
      if (key.style & 1) FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(16, key.size * 64 / 22));
      if (key.style & 2) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
        FT_Outline_Transform(&slot->outline, &shear);
      }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    bw = static_cast<int>(bm.width);
    bh = static_cast<int>(bm.rows);
    left = slot->bitmap_left;
    top = slot->bitmap_top;
    coverage.resize(static_cast<std::size_t>(bw * bh));
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x)
        coverage[static_cast<std::size_t>(y * bw + x)] = bm.buffer[y * bm.pitch + x];
  }
  // Blank glyphs such as the space succeed without taking atlas room.
  if (bw == 0 || bh == 0) {
    q = {0, 0, 0, 0, 0, 0, 0, 0, false};
    return true;
  }
  int ax = 0, ay = 0;
  // Each failed try doubles the atlas, so the loop ends either with a place or at the maximum
  // size.
  while (!Place(bw, bh, ax, ay)) {
    if (atlas_->width() >= kAtlasMax) {
      Debug::LogError("Font '" + name() + "': glyph atlas full at " + std::to_string(kAtlasMax) + " pixels");
      return false;
    }
    Grow();
  }
  // Atlas rows top first: glyph row 0 (its top) goes at atlas row ay.
  const int size = atlas_->width();
  auto& px = atlas_->mutableRawData();
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x)
      px[(static_cast<std::size_t>(ay + y) * size + static_cast<std::size_t>(ax + x)) * 4 + 3] =
          coverage[static_cast<std::size_t>(y * bw + x)];
  atlas_->Apply();
  // Stored in atlas pixels; GetGlyph turns them into UVs of the current size.
  q.x0 = static_cast<float>(left);
  q.x1 = static_cast<float>(left + bw);
  // Relative to the baseline: a top of 12 with 15 rows gives y1 = 12 and y0 = -3, three pixels
  // below the line.
  q.y1 = static_cast<float>(top);
  q.y0 = static_cast<float>(top - bh);
  q.u0 = static_cast<float>(ax);
  q.u1 = static_cast<float>(ax + bw);
  q.v0 = static_cast<float>(ay + bh);  // bottom row, counted from the top
  q.v1 = static_cast<float>(ay);
  q.visible = true;
  return true;
}

Font::GlyphQuad Font::GetGlyph(std::uint32_t glyph, int px, FontStyle style) {
  Key key{glyph, std::max(1, px), static_cast<int>(style)};
  auto it = glyphs_.find(key);
  if (it == glyphs_.end()) {
    GlyphQuad q{};
    // A failure is cached as an invisible quad, so the same glyph is not rasterised and logged
    // again on later calls.
    if (!Rasterise(key, q)) q = {0, 0, 0, 0, 0, 0, 0, 0, false};
    it = glyphs_.emplace(key, q).first;
  }
  // A copy, so that the cached quad stays in atlas pixels. Pixel 256 is u = 0.5 in a 512 atlas and
  // 0.25 once it has grown to 1024.
  GlyphQuad q = it->second;
  if (q.visible) {
    // Pixels to UV: v runs up from the texture's bottom row.
    const float w = static_cast<float>(atlas_->width()), h = static_cast<float>(atlas_->height());
    q.u0 /= w;
    q.u1 /= w;
    q.v0 = 1 - q.v0 / h;
    q.v1 = 1 - q.v1 / h;
  }
  return q;
}

Font::GlyphQuad Font::GetReplacementGlyph(int px, FontStyle style) { return GetGlyph(kReplacementGlyph, px, style); }

void Font::ReportMissing(char32_t c) {
  // The set's insert reports whether the character is new, which limits the warning to one.
  if (!reported_.insert(c).second) return;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  Debug::LogWarning("Font '" + name() + "' has no glyph for " + code + "; a replacement box is drawn");
}

}  // namespace engine::ui
