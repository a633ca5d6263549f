/*
 * Turns a UTF-8 string into positioned glyph quads, or only into its measured size. The text is
 * decoded, tags are stripped into one style per character, and Run then shapes the characters,
 * breaks lines, measures them and, if asked, writes the quads. Characters, styles, shaping results
 * and quads share one index, so every step must keep them aligned. Run works in pixels and divides
 * by the scale factor for its results. Populate may call it many times, first to find a fitting
 * size and then to emit; the preferred-size functions call it once on a temporary generator.
 */
#include "engine/ui/text_generator.h"

#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace engine::ui {
namespace {

// The lead byte gives the length and the first bits, and each following byte adds six more: C3 A9
// starts as 3 and becomes 3 * 64 + 0x29 = E9. After a broken byte decoding resumes at the very
// next one, so a three-byte sequence cut to E2 82 yields two replacement characters.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = 0;
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    if (ok) {
      cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc >> 6) != 2) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (cc & 0x3F);
      }
    }
    if (!ok) {  // a broken byte shows as the replacement character
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Accepts a lower-case name, #RRGGBB or #RRGGBBAA. On failure `out` is left unwritten.
bool ParseColor(const std::u32string& v, Color32& out) {
  static const std::map<std::u32string, Color32> named = {
      {U"black", {0, 0, 0, 255}},       {U"white", {255, 255, 255, 255}}, {U"red", {255, 0, 0, 255}},
      {U"green", {0, 128, 0, 255}},     {U"lime", {0, 255, 0, 255}},      {U"blue", {0, 0, 255, 255}},
      {U"yellow", {255, 255, 0, 255}},  {U"cyan", {0, 255, 255, 255}},    {U"aqua", {0, 255, 255, 255}},
      {U"magenta", {255, 0, 255, 255}}, {U"grey", {128, 128, 128, 255}},  {U"gray", {128, 128, 128, 255}},
      {U"orange", {255, 165, 0, 255}},  {U"purple", {128, 0, 128, 255}},  {U"brown", {165, 42, 42, 255}},
      {U"navy", {0, 0, 128, 255}},      {U"silver", {192, 192, 192, 255}}, {U"teal", {0, 128, 128, 255}},
      {U"maroon", {128, 0, 0, 255}},    {U"olive", {128, 128, 0, 255}},
  };
  if (auto it = named.find(v); it != named.end()) {
    out = it->second;
    return true;
  }
  if (v.size() != 7 && v.size() != 9) return false;
  if (v[0] != U'#') return false;
  auto hex = [](char32_t c) -> int {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
  };
  // Alpha starts at 255 and stays there for the six-digit form: #FF8000 gives 255, 128, 0, 255.
  int b[4] = {0, 0, 0, 255};
  for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
    int hi = hex(v[k + 1]), lo = hex(v[k + 2 < v.size() ? k + 2 : k + 1]);
    if (hi < 0 || lo < 0) return false;
    b[k / 2] = hi * 16 + lo;
  }
  out = {static_cast<std::uint8_t>(b[0]), static_cast<std::uint8_t>(b[1]), static_cast<std::uint8_t>(b[2]),
         static_cast<std::uint8_t>(b[3])};
  return true;
}

// Strips well-formed tags into per-character styles. A tag that is not one
// of ours, or a closing tag with no matching opening one, stays as text.
void ParseRichText(const std::u32string& in, bool rich, std::u32string& chars, std::vector<CharStyle>& styles) {
  // An opening tag saves the whole style in force before it, so closing it restores that style
  // without working out what the tag had changed.
  struct Open {
    char32_t kind;  // 'b', 'i', 's' (size), 'c' (colour)
    CharStyle before;
  };
  std::vector<Open> stack;
  CharStyle cur;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (rich && in[i] == U'<') {
      std::size_t close = in.find(U'>', i);
      if (close != std::u32string::npos) {
        std::u32string tag = in.substr(i + 1, close - i - 1);
        bool handled = false;
        if (tag == U"b" || tag == U"i") {
          stack.push_back({tag[0], cur});
          // Bold is bit 1 and italic bit 2, so nested tags combine to 3.
          cur.style = static_cast<FontStyle>(static_cast<int>(cur.style) | (tag[0] == U'b' ? 1 : 2));
          handled = true;
        } else if (tag.rfind(U"size=", 0) == 0) {
          std::string num(tag.begin() + 5, tag.end());
          char* end = nullptr;
          long n = std::strtol(num.c_str(), &end, 10);
          // The number must fill the tag and lie from 1 to 1000. "size=12px" stops at the p and so
          // stays visible as text.
          if (!num.empty() && end && *end == 0 && n > 0 && n <= 1000) {
            stack.push_back({U's', cur});
            cur.size = static_cast<int>(n);
            handled = true;
          }
        } else if (tag.rfind(U"color=", 0) == 0) {
          Color32 c;
          std::u32string v = tag.substr(6);
          if (v.size() >= 2 && v.front() == U'"' && v.back() == U'"') v = v.substr(1, v.size() - 2);
          if (ParseColor(v, c)) {
            stack.push_back({U'c', cur});
            cur.hasColor = true;
            cur.color = c;
            handled = true;
          }
        } else if (!tag.empty() && tag[0] == U'/') {
          char32_t kind = tag == U"/b" ? U'b' : tag == U"/i" ? U'i' : tag == U"/size" ? U's' : tag == U"/color" ? U'c' : 0;
          // Only the innermost open tag can be closed. In "<b><i>x</b>" the closing tag meets an
          // open i and remains text. Tags never closed apply up to the end.
          if (kind && !stack.empty() && stack.back().kind == kind) {
            cur = stack.back().before;
            stack.pop_back();
            handled = true;
          }
        }
        if (handled) {
          // The loop's own increment then steps past the '>'.
          i = close;
          continue;
        }
      }
    }
    // Of an unhandled tag only the '<' is added here; the scan goes on right behind it, so a real
    // tag further inside is still found. Both vectors grow together, which keeps styles[i] the
    // style of chars[i].
    chars.push_back(in[i]);
    styles.push_back(cur);
  }
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0 || c == 0x200B; }
// Blanks are never drawn, and at the end of a line they do not count towards its width. Unlike
// IsSpace this includes line breaks and joiners, which offer no place to wrap.
bool IsBlank(char32_t c) { return IsSpace(c) || c == U'\n' || c == U'\r' || c == 0x200C || c == 0x200D || c == 0xFEFF; }
// Kana, ideographs, Hangul syllables and full-width forms: a line may break on either side of them
// without a space.
bool IsCjk(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Shaping result for one character, in pixels. When several characters merge into one glyph, the
// first carries the glyph and its advance, while the others keep advance 0 and draw nothing.
struct CharInfo {
  std::uint32_t glyph = 0;
  bool ownsGlyph = false;  // the first character of its glyph cluster
  float advance = 0, offX = 0, offY = 0;
  int size = 14;  // pixels (render size)
  int level = 0;
};

}  // namespace

// Lays the text out at `size`, which may be a trial size rather than s.fontSize. The font must not
// be null and `styles` must be as long as `chars`. The measured width and height are stored on
// every call, but verts_ and lines_ change only when `emit` is set. `fits` may be null.
bool TextGenerator::Run(const std::u32string& chars, const std::vector<CharStyle>& styles,
                        const TextGenerationSettings& s, Rect rect, int size, bool emit, bool* fits) {
  Font& font = *s.font;
  const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
  const std::size_t n = chars.size();
  std::vector<CharInfo> info(n);
  auto renderSize = [&](const CharStyle& st) {
    // Sizes from tags shrink or grow with the trial size: with a label size of 20 and a tag of 30,
    // trying 10 gives 30 * 10 / 20 = 15.
    int sz = st.size > 0 ? (size == s.fontSize ? st.size : std::max(1, st.size * size / std::max(1, s.fontSize))) : size;
    // Glyphs beyond this many pixels would take more memory than any screen
    // shows; larger sizes draw at it.
    constexpr long kMaxPixels = 1024;
    return static_cast<int>(std::clamp<long>(std::lround(sz * scale), 1, kMaxPixels));
  };
  auto styleOf = [&](std::size_t i) {
    // The label's style is added to the tag's, so a tag cannot switch off a bold label.
    return static_cast<FontStyle>(static_cast<int>(styles[i].style) | static_cast<int>(s.fontStyle));
  };

  // Paragraphs: bidi levels, then runs of one level, style and size shaped together.
  std::size_t pstart = 0;
  while (pstart < n || (pstart == 0 && n == 0)) {
    if (n == 0) break;
    std::size_t pend = pstart;
    while (pend < n && chars[pend] != U'\n') ++pend;
    const std::size_t len = pend - pstart;
    std::vector<FriBidiLevel> levels(len, 0);
    if (s.bidi && len > 0) {
      std::vector<FriBidiCharType> types(len);
      std::vector<FriBidiBracketType> brackets(len);
      const auto* str = reinterpret_cast<const FriBidiChar*>(chars.data() + pstart);
      fribidi_get_bidi_types(str, static_cast<FriBidiStrIndex>(len), types.data());
      fribidi_get_bracket_types(str, static_cast<FriBidiStrIndex>(len), types.data(), brackets.data());
      // A neutral base lets FriBidi take the paragraph's direction from its first strongly
      // directional character.
      FriBidiParType base = FRIBIDI_PAR_ON;
      if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(len), &base,
                                               levels.data()))
        std::fill(levels.begin(), levels.end(), 0);
    }
    for (std::size_t k = 0; k < len; ++k) info[pstart + k].level = levels[k];
    // Shaping needs one direction, font style and pixel size, so a run ends where any of them
    // changes. An odd level means right to left.
    for (std::size_t a = pstart; a < pend;) {
      std::size_t b = a + 1;
      while (b < pend && info[b].level == info[a].level && styleOf(b) == styleOf(a) &&
             renderSize(styles[b]) == renderSize(styles[a]))
        ++b;
      const int px = renderSize(styles[a]);
      auto glyphs = font.Shape(chars, a, b - a, px, (info[a].level & 1) != 0);
      for (std::size_t k = a; k < b; ++k) info[k].size = px;
      for (const auto& g : glyphs) {
        std::size_t ci = g.cluster;
        // Clusters are indices into the whole text, not into the run.
        if (ci < a || ci >= b) continue;
        CharInfo& c = info[ci];
        if (!c.ownsGlyph) {
          c.ownsGlyph = true;
          c.glyph = g.glyph;
          c.offX = g.offsetX;
          c.offY = g.offsetY;
        }
        c.advance += g.advance;  // extra glyphs of a cluster widen it
      }
      a = b;
    }
    // The line break is not shaped but still needs a size, as an empty line takes its height from
    // it.
    if (pend < n) info[pend].size = pstart < pend ? info[pend - 1].size : renderSize(styles[pend]);
    pstart = pend + 1;
  }

  // Lines, in logical order: wrap at spaces (or between CJK characters), or
  // inside a word that alone is wider than the rectangle.
  const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
  const float maxW = rect.width * scale;
  struct Line {
    std::size_t a, b;  // [a, b), the line break itself excluded
  };
  std::vector<Line> lines;
  std::size_t lineStart = 0;
  float width = 0;
  std::size_t lastBreak = std::string::npos;  // break before this index
  // The extra pass at i == n closes the last line, so empty text has one line and "a\n" has two.
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || chars[i] == U'\n') {
      lines.push_back({lineStart, i});
      lineStart = i + 1;
      width = 0;
      lastBreak = std::string::npos;
      continue;
    }
    const float adv = info[i].advance;
    // Spaces never start a wrap; they hang past the edge. Requiring i > lineStart leaves at least
    // one character on each line, even in a rectangle of zero width. The 0.01 absorbs rounding.
    if (wrap && !IsSpace(chars[i]) && width + adv > maxW + 0.01f && i > lineStart) {
      std::size_t at = lastBreak != std::string::npos && lastBreak > lineStart ? lastBreak : i;
      lines.push_back({lineStart, at});
      // Spaces at the break are swallowed by the line that ends there.
      lineStart = at;
      width = 0;
      // The characters since the break move to the new line and are counted again. With 10-pixel
      // characters and a width of 60, "ab cdefg" overflows at f: the break goes before c, and c, d
      // and e give 30.
      for (std::size_t k = lineStart; k < i; ++k) width += info[k].advance;
      lastBreak = std::string::npos;
    }
    width += adv;
    if (IsSpace(chars[i])) lastBreak = i + 1;
    else if (IsCjk(chars[i]) || (i + 1 < n && IsCjk(chars[i + 1]))) lastBreak = i + 1;
  }

  // Line boxes: the tallest size on the line sets its height.
  struct Box {
    float ascender, height;
  };
  std::vector<Box> boxes;
  float total = 0;
  for (const Line& l : lines) {
    int px = 0;
    for (std::size_t k = l.a; k < l.b; ++k) px = std::max(px, info[k].size);
    // An empty line uses the size of its line break; an empty last line has no character at all
    // and uses the label's size.
    if (px == 0) px = l.a < n ? info[l.a].size : static_cast<int>(std::clamp<long>(std::lround(size * scale), 1, 1024));
    Font::Metrics m = font.GetMetrics(px);
    // Line spacing stretches the height but not the ascender, so the extra room falls below the
    // baseline.
    boxes.push_back({m.ascender, m.lineHeight * s.lineSpacing});
    total += m.lineHeight * s.lineSpacing;
  }
  // Cut lines that do not fit (the first one too).
  std::size_t shown = lines.size();
  const float maxH = rect.height * scale;
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    float h = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (h + boxes[i].height > maxH + 0.01f) {
        shown = i;
        break;
      }
      h += boxes[i].height;
    }
  }
  float widest = 0;
  std::vector<float> lineWidth(lines.size(), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t b = lines[i].b;
    while (b > lines[i].a && IsBlank(chars[b - 1])) --b;  // trailing spaces hang
    for (std::size_t k = lines[i].a; k < b; ++k) lineWidth[i] += info[k].advance;
    widest = std::max(widest, lineWidth[i]);
  }
  // Judged on all lines, including cut ones. Width matters despite wrapping because a single
  // character can be wider than the rectangle.
  if (fits) {
    float h = 0;
    for (const Box& b : boxes) h += b.height;
    *fits = h <= maxH + 0.01f && (!wrap || widest <= maxW + 0.01f);
  }
  maxWidth_ = widest / scale;
  totalHeight_ = total / scale;
  if (!emit) return true;

  verts_.clear();
  lines_.clear();
  float shownHeight = 0;
  for (std::size_t i = 0; i < shown; ++i) shownHeight += boxes[i].height;
  // The alignment value counts through rows of three: 5 gives column 2 and row 1, which is
  // right-aligned and vertically centred.
  const int col = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
  const float top = rect.yMax() * scale;
  // y is the top edge of the current line and decreases downwards. In a height of 100, centred
  // lines totalling 40 start 30 below the top.
  float y = row == 0 ? top : row == 1 ? top - (maxH - shownHeight) / 2 : rect.yMin() * scale + shownHeight;
  const Color32 base = Color32::From(s.color);
  // Quads are written at each character's index, so the stream is in text order.
  const std::size_t lastChar = shown > 0 ? (shown < lines.size() ? lines[shown].a : n) : 0;
  std::vector<UIVertex> quads(lastChar * 4);
  for (std::size_t li = 0; li < shown; ++li) {
    const Line& l = lines[li];
    lines_.push_back({static_cast<int>(l.a), y / scale, boxes[li].height / scale});
    const float baseline = y - boxes[li].ascender;
    float x = col == 0 ? rect.xMin() * scale
                       : col == 1 ? rect.xMin() * scale + (maxW - lineWidth[li]) / 2 : rect.xMax() * scale - lineWidth[li];
    // Visual order: reverse runs from the highest level down to the lowest odd one.
    std::vector<std::size_t> order;
    for (std::size_t k = l.a; k < l.b; ++k) order.push_back(k);
    std::vector<int> lv;
    for (std::size_t k : order) lv.push_back(info[k].level);
    // Level 0 keeps trailing blanks out of the reversals. They end up to the right of the visible
    // text and do not shift it, in keeping with lineWidth, which leaves them out.
    for (std::size_t k = order.size(); k-- > 0 && IsBlank(chars[order[k]]);) lv[k] = 0;  // trailing blanks: base
    // With no odd level minOdd stays at 1000 and the reversing loop never runs.
    int maxLevel = 0, minOdd = 1000;
    for (int v : lv) {
      maxLevel = std::max(maxLevel, v);
      if (v & 1) minOdd = std::min(minOdd, v);
    }
    // For a b C D 1 2 at levels 0 0 1 1 2 2, level 2 turns 1 2 into 2 1, then level 1 reverses C D
    // 2 1, giving a b 1 2 D C. The digits are reversed twice and so read correctly.
    for (int level = maxLevel; level >= minOdd && level > 0; --level) {
      for (std::size_t k = 0; k < order.size();) {
        if (lv[k] < level) {
          ++k;
          continue;
        }
        std::size_t e = k;
        while (e < order.size() && lv[e] >= level) ++e;
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(k), order.begin() + static_cast<std::ptrdiff_t>(e));
        // The levels move with the characters, so lv[k] still describes order[k] at the next
        // level.
        std::reverse(lv.begin() + static_cast<std::ptrdiff_t>(k), lv.begin() + static_cast<std::ptrdiff_t>(e));
        k = e;
      }
    }
    for (std::size_t k : order) {
      const CharInfo& c = info[k];
      Color32 color = base;
      if (styles[k].hasColor) {  // the tag's colour, faded with the label's
        color = styles[k].color;
        color.a = static_cast<std::uint8_t>(color.a * base.a / 255);
      }
      UIVertex v;
      v.color = color;
      UIVertex* q = &quads[k * 4];
      Font::GlyphQuad g{};
      bool draw = false;
      if (!IsBlank(chars[k]) && c.ownsGlyph) {
        // Glyph 0 marks a character the font lacks. The pen still moves by the advance that
        // shaping gave.
        if (c.glyph == 0) {
          font.ReportMissing(chars[k]);
          g = font.GetReplacementGlyph(c.size, styleOf(k));
        } else {
          g = font.GetGlyph(c.glyph, c.size, styleOf(k));
        }
        draw = g.visible;
      }
      if (draw) {
        const float gx = x + c.offX, gy = baseline + c.offY;
        // Corners run top left, top right, bottom right, bottom left, and the UVs below follow the
        // same order.
        const Vector3 p[4] = {{(gx + g.x0) / scale, (gy + g.y1) / scale, 0}, {(gx + g.x1) / scale, (gy + g.y1) / scale, 0},
                              {(gx + g.x1) / scale, (gy + g.y0) / scale, 0}, {(gx + g.x0) / scale, (gy + g.y0) / scale, 0}};
        const Vector4 uv[4] = {{g.u0, g.v1, 0, 0}, {g.u1, g.v1, 0, 0}, {g.u1, g.v0, 0, 0}, {g.u0, g.v0, 0, 0}};
        for (int j = 0; j < 4; ++j) {
          q[j] = v;
          q[j].position = p[j];
          q[j].uv0 = uv[j];
        }
      } else {
        // Characters that draw nothing still fill their four vertices, collapsed to the pen
        // position, so character k always starts at vertex 4k.
        for (int j = 0; j < 4; ++j) {
          q[j] = v;
          q[j].position = {x / scale, baseline / scale, 0};
        }
      }
      x += c.advance;
    }
    // The line break after the line sits at the line's end.
    if (l.b < lastChar && chars[l.b] == U'\n') {
      for (int j = 0; j < 4; ++j) {
        quads[l.b * 4 + j] = UIVertex{};
        quads[l.b * 4 + j].position = {x / scale, baseline / scale, 0};
        quads[l.b * 4 + j].color = base;
      }
    }
    y -= boxes[li].height;
  }
  verts_ = std::move(quads);
  return true;
}

bool TextGenerator::Populate(const std::string& text, const TextGenerationSettings& s, Rect rect) {
  // Old results are dropped first, so a call without a font returns false and leaves the generator
  // empty.
  verts_.clear();
  lines_.clear();
  totalChars_ = 0;
  usedSize_ = s.fontSize;
  maxWidth_ = totalHeight_ = 0;
  if (!s.font) return false;
  std::u32string chars;
  std::vector<CharStyle> styles;
  ParseRichText(DecodeUtf8(text), s.richText, chars, styles);
  totalChars_ = static_cast<int>(chars.size());
  int size = std::max(1, s.fontSize);
  if (s.resizeTextForBestFit) {
    // The largest size that fits, by halving the range.
    int lo = std::max(1, s.resizeTextMinSize), hi = std::max(lo, s.resizeTextMaxSize);
    TextGenerationSettings probe = s;
    // Trials always wrap, because Run leaves the width out of `fits` otherwise. The final layout
    // uses the label's own overflow modes.
    probe.horizontalOverflow = HorizontalWrapMode::Wrap;
    probe.verticalOverflow = VerticalWrapMode::Truncate;
    // The minimum stands if no size fits. For 10 to 40 the first trial is 25; a fit moves the
    // search to 26 to 40, a miss to 10 to 24.
    int best = lo;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      bool fits = false;
      Run(chars, styles, probe, rect, mid, false, &fits);
      if (fits) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = best;
  }
  usedSize_ = size;
  // Growing the atlas moves every glyph's UV: lay out again when it grew.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // An unchanged version after the layout means all its UVs belong to the same atlas. Run
    // replaces the quads each time, so repeating it adds nothing twice, and three attempts are the
    // limit.
    const std::uint32_t version = s.font->atlasVersion();
    Run(chars, styles, s, rect, size, true, nullptr);
    if (s.font->atlasVersion() == version) break;
  }
  return true;
}

// Without wrapping only explicit line breaks split the text, so this is the width of its widest
// line, in canvas units. The empty rectangle sets no limit.
float TextGenerator::GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings) {
  TextGenerationSettings s = settings;
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  TextGenerator g;
  if (!s.font) return 0;
  std::u32string chars;
  std::vector<CharStyle> styles;
  ParseRichText(DecodeUtf8(text), s.richText, chars, styles);
  g.Run(chars, styles, s, {0, 0, 0, 0}, std::max(1, s.fontSize), false, nullptr);
  return g.maxWidth_;
}

// The horizontal mode is kept, so `width` matters only for a label that wraps. All lines count,
// including an empty last one.
float TextGenerator::GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings, float width) {
  TextGenerationSettings s = settings;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  TextGenerator g;
  if (!s.font) return 0;
  std::u32string chars;
  std::vector<CharStyle> styles;
  ParseRichText(DecodeUtf8(text), s.richText, chars, styles);
  g.Run(chars, styles, s, {0, 0, width, 0}, std::max(1, s.fontSize), false, nullptr);
  return g.totalHeight_;
}

}  // namespace engine::ui
