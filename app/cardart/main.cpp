// cardart: draws the sample game's card atlas (52 faces, a back, an empty-pile
// slot) from shapes and a small bitmap font defined here, and writes it as one
// PNG. The build runs it; no picture is copied from anywhere.
//
// Layout: cells of kCardW x kCardH pixels, 13 columns; rows from the top are
// clubs, diamonds, hearts, spades (ace to king), then the back (column 0) and
// the slot (column 1). docs/rendering.md describes how the game cuts it.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/assets/assets.h"
#include "engine/io/safe_write.h"

namespace {

constexpr int kCardW = 92, kCardH = 128, kCols = 13, kRows = 5;
constexpr int kSamples = 4;  // per axis, for smooth edges

struct Rgba {
  float r, g, b, a;
};

const Rgba kWhite{1, 1, 1, 1}, kRed{0.80f, 0.08f, 0.12f, 1}, kBlack{0.08f, 0.08f, 0.10f, 1},
    kEdge{0.55f, 0.57f, 0.62f, 1}, kBack{0.12f, 0.30f, 0.62f, 1}, kBackLine{0.55f, 0.70f, 0.95f, 1};

// 5x7 glyphs, rows top first, bit 4 the leftmost pixel.
struct Glyph {
  char c;
  unsigned char rows[7];
};
const Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'2', {0x0E, 0x11, 0x01, 0x06, 0x08, 0x10, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}}, {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}}, {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
};

const unsigned char* GlyphRows(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return g.rows;
  return nullptr;
}

bool InCircle(float u, float v, float cu, float cv, float r) { return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= r * r; }

// Inside the triangle a, b, c (any winding).
bool InTriangle(float u, float v, float ax, float ay, float bx, float by, float cx, float cy) {
  auto side = [](float px, float py, float x1, float y1, float x2, float y2) {
    return (px - x2) * (y1 - y2) - (x1 - x2) * (py - y2);
  };
  float d1 = side(u, v, ax, ay, bx, by), d2 = side(u, v, bx, by, cx, cy), d3 = side(u, v, cx, cy, ax, ay);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

// Suit shapes in a unit square: u, v in [-1, 1], v up. 0 clubs, 1 diamonds,
// 2 hearts, 3 spades.
bool InSuit(int suit, float u, float v) {
  switch (suit) {
    case 0:
      return InCircle(u, v, 0, 0.42f, 0.36f) || InCircle(u, v, -0.42f, -0.12f, 0.36f) ||
             InCircle(u, v, 0.42f, -0.12f, 0.36f) || InTriangle(u, v, -0.3f, -0.95f, 0.3f, -0.95f, 0, 0.1f);
    case 1: return std::fabs(u) / 0.78f + std::fabs(v) <= 1.0f;
    case 2:
      return InCircle(u, v, -0.46f, 0.3f, 0.48f) || InCircle(u, v, 0.46f, 0.3f, 0.48f) ||
             InTriangle(u, v, -0.93f, 0.16f, 0.93f, 0.16f, 0, -0.95f);
    default:
      return InCircle(u, v, -0.44f, -0.18f, 0.44f) || InCircle(u, v, 0.44f, -0.18f, 0.44f) ||
             InTriangle(u, v, -0.88f, -0.05f, 0.88f, -0.05f, 0, 0.98f) ||
             InTriangle(u, v, -0.32f, -0.98f, 0.32f, -0.98f, 0, -0.25f);
  }
}

class Canvas {
 public:
  explicit Canvas(engine::Texture2D& t) : tex_(t) {}
  // Blends colour c over pixel (x, y) (y from the top) with coverage a.
  void Blend(int x, int y, Rgba c, float a) {
    if (x < 0 || y < 0 || x >= tex_.width() || y >= tex_.height() || a <= 0) return;
    engine::Color d = tex_.GetPixel(x, tex_.height() - 1 - y);
    float sa = c.a * a, oa = sa + d.a * (1 - sa);
    auto mix = [&](float s, float dd) { return oa > 0 ? (s * sa + dd * d.a * (1 - sa)) / oa : 0; };
    tex_.SetPixel(x, tex_.height() - 1 - y, {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), oa});
  }
  // Fills the pixels of a box whose point test `inside(px, py)` (pixel units,
  // y from the top) holds, with sub-pixel coverage.
  template <class F>
  void Fill(int x0, int y0, int x1, int y1, Rgba c, F inside) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx)
            hits += inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples) ? 1 : 0;
        Blend(x, y, c, static_cast<float>(hits) / (kSamples * kSamples));
      }
  }

 private:
  engine::Texture2D& tex_;
};

bool InRoundedRect(float px, float py, float x0, float y0, float x1, float y1, float r) {
  if (px < x0 || py < y0 || px > x1 || py > y1) return false;
  float cx = std::clamp(px, x0 + r, x1 - r), cy = std::clamp(py, y0 + r, y1 - r);
  return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}

void DrawSuit(Canvas& cv, int suit, float cx, float cy, float size, Rgba c, bool upsideDown = false) {
  float h = size / 2;
  cv.Fill(static_cast<int>(cx - h) - 1, static_cast<int>(cy - h) - 1, static_cast<int>(cx + h) + 2,
          static_cast<int>(cy + h) + 2, c, [&](float px, float py) {
            float u = (px - cx) / h, v = (cy - py) / h;
            if (upsideDown) { u = -u; v = -v; }
            return InSuit(suit, u, v);
          });
}

void DrawText(Canvas& cv, const std::string& text, float x, float y, float scale, Rgba c, bool upsideDown = false) {
  const float advance = 6 * scale, width = advance * static_cast<float>(text.size()) - scale, height = 7 * scale;
  cv.Fill(static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + width) + 2,
          static_cast<int>(y + height) + 2, c, [&](float px, float py) {
            if (upsideDown) {  // turned half a circle within the text's box
              px = 2 * x + width - px;
              py = 2 * y + height - py;
            }
            int i = static_cast<int>(std::floor((px - x) / advance));
            if (i < 0 || i >= static_cast<int>(text.size())) return false;
            const unsigned char* rows = GlyphRows(text[i]);
            int col = static_cast<int>(std::floor((px - x - advance * i) / scale));
            int row = static_cast<int>(std::floor((py - y) / scale));
            if (!rows || col < 0 || col > 4 || row < 0 || row > 6) return false;
            return (rows[row] >> (4 - col) & 1) != 0;
          });
}

const char* const kRanks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};

void DrawFace(Canvas& cv, int ox, int oy, int suit, int rank) {
  Rgba ink = suit == 1 || suit == 2 ? kRed : kBlack;
  cv.Fill(ox, oy, ox + kCardW, oy + kCardH, kEdge, [&](float px, float py) {
    return InRoundedRect(px, py, ox + 1.0f, oy + 1.0f, ox + kCardW - 1.0f, oy + kCardH - 1.0f, 9);
  });
  cv.Fill(ox, oy, ox + kCardW, oy + kCardH, kWhite, [&](float px, float py) {
    return InRoundedRect(px, py, ox + 2.5f, oy + 2.5f, ox + kCardW - 2.5f, oy + kCardH - 2.5f, 8);
  });
  std::string r = kRanks[rank];
  const float s = 3;  // glyph pixel size
  float tw = 6 * s * static_cast<float>(r.size()) - s;
  // Corner index: rank and a small suit, top left and (turned) bottom right.
  DrawText(cv, r, ox + 7, oy + 7, s, ink);
  DrawSuit(cv, suit, ox + 7 + tw / 2, oy + 7 + 7 * s + 11, 16, ink);
  DrawText(cv, r, ox + kCardW - 7 - tw, oy + kCardH - 7 - 7 * s, s, ink, true);
  DrawSuit(cv, suit, ox + kCardW - 7 - tw / 2, oy + kCardH - 7 - 7 * s - 11, 16, ink, true);
  if (rank >= 10) {  // court cards: the letter large in a frame
    cv.Fill(ox + 26, oy + 30, ox + 67, oy + 99, ink, [&](float px, float py) {
      bool outer = px >= ox + 26 && px <= ox + 66 && py >= oy + 30 && py <= oy + 98;
      bool inner = px >= ox + 28 && px <= ox + 64 && py >= oy + 32 && py <= oy + 96;
      return outer && !inner;
    });
    DrawText(cv, r, ox + 46 - 2.5f * 5, oy + 38, 5, ink);
    DrawSuit(cv, suit, ox + 46, oy + 84, 20, ink);
  } else {
    DrawSuit(cv, suit, ox + kCardW / 2.0f, oy + kCardH / 2.0f + 4, rank == 0 ? 50 : 38, ink);
  }
}

void DrawBack(Canvas& cv, int ox, int oy) {
  cv.Fill(ox, oy, ox + kCardW, oy + kCardH, kEdge, [&](float px, float py) {
    return InRoundedRect(px, py, ox + 1.0f, oy + 1.0f, ox + kCardW - 1.0f, oy + kCardH - 1.0f, 9);
  });
  cv.Fill(ox, oy, ox + kCardW, oy + kCardH, kWhite, [&](float px, float py) {
    return InRoundedRect(px, py, ox + 2.5f, oy + 2.5f, ox + kCardW - 2.5f, oy + kCardH - 2.5f, 8);
  });
  cv.Fill(ox, oy, ox + kCardW, oy + kCardH, kBack, [&](float px, float py) {
    return InRoundedRect(px, py, ox + 7.0f, oy + 7.0f, ox + kCardW - 7.0f, oy + kCardH - 7.0f, 5);
  });
  // A lattice of diagonal lines inside the blue field.
  cv.Fill(ox + 8, oy + 8, ox + kCardW - 8, oy + kCardH - 8, kBackLine, [&](float px, float py) {
    float a = std::fmod(px - ox + py - oy, 12.0f), b = std::fmod(px - ox - (py - oy) + 1200.0f, 12.0f);
    return a < 1.6f || b < 1.6f;
  });
}

void DrawSlot(Canvas& cv, int ox, int oy) {
  const Rgba line{1, 1, 1, 0.45f};
  cv.Fill(ox, oy, ox + kCardW, oy + kCardH, line, [&](float px, float py) {
    bool outer = InRoundedRect(px, py, ox + 2.0f, oy + 2.0f, ox + kCardW - 2.0f, oy + kCardH - 2.0f, 9);
    bool inner = InRoundedRect(px, py, ox + 5.0f, oy + 5.0f, ox + kCardW - 5.0f, oy + kCardH - 5.0f, 6);
    return outer && !inner;
  });
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Draws the sample game's card atlas and writes it as a PNG file."};
  std::string out;
  cli.add_option("output", out, "The PNG file to write")->required();
  CLI11_PARSE(cli, argc, argv);
  engine::Texture2D atlas(kCardW * kCols, kCardH * kRows);
  Canvas cv(atlas);
  for (int suit = 0; suit < 4; ++suit)
    for (int rank = 0; rank < 13; ++rank) DrawFace(cv, rank * kCardW, suit * kCardH, suit, rank);
  DrawBack(cv, 0, 4 * kCardH);
  DrawSlot(cv, kCardW, 4 * kCardH);
  auto png = atlas.EncodeToPNG();
  std::string error;
  if (!engine::SafeWriteFile(out, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &error,
                             {.durable = false, .createParents = true})) {
    std::fprintf(stderr, "cardart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
