// Text layout with the engine's default font (DejaVu Sans): line breaks,
// the nine alignments, best fit, truncation, rich text, right-to-left Arabic
// shaped and reordered, one quad per character in text order, and bad input
// (fonts that cannot be read, characters the font lacks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <fstream>

#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/support/ui_fixture.h"
#include "support/temp_dir.h"

using namespace engine;
using namespace engine::ui;

namespace {

class TextTest : public uitest::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    font = Font::Default();
    ASSERT_NE(font, nullptr) << "the default font " << Font::DefaultFontPath() << " is missing";
    settings.font = font;
    settings.fontSize = 20;
  }
  TextGenerator Layout(const std::string& text, engine::Rect rect) {
    TextGenerator g;
    EXPECT_TRUE(g.Populate(text, settings, rect));
    return g;
  }
  // Quad k's corner j (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left).
  static Vector3 Corner(const TextGenerator& g, int k, int j) { return g.verts()[static_cast<size_t>(k * 4 + j)].position; }
  static bool Drawn(const TextGenerator& g, int k) { return Corner(g, k, 1).x > Corner(g, k, 0).x; }
  std::shared_ptr<Font> font;
  TextGenerationSettings settings;
};

TEST_F(TextTest, WrapsAtSpacesAndInsideWordsTooLongForTheWidth) {
  const float wordW = TextGenerator::GetPreferredWidth("hello world", settings);
  auto g = Layout("hello world again", {0, 0, wordW + 1, 200});
  ASSERT_EQ(g.lineCount(), 2);
  EXPECT_EQ(g.lines()[1].startCharIdx, 12);  // "again"
  EXPECT_EQ(g.characterCount(), 17);
  // A word wider than the rectangle breaks inside itself.
  auto narrow = Layout("abcdefghij", {0, 0, TextGenerator::GetPreferredWidth("abcd", settings) + 0.5f, 500});
  EXPECT_EQ(narrow.lineCount(), 3);
  EXPECT_EQ(narrow.lines()[1].startCharIdx, 4);
  // Explicit line breaks; the break itself has its (empty) quad.
  auto lines = Layout("a\n\nb", {0, 0, 300, 300});
  EXPECT_EQ(lines.lineCount(), 3);
  EXPECT_EQ(lines.characterCount(), 4);
  // Without wrapping the line runs past the width.
  settings.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(Layout("hello world again", {0, 0, wordW + 1, 200}).lineCount(), 1);
}

TEST_F(TextTest, NineAlignmentsPlaceTheLineInTheRectangle) {
  const engine::Rect rect{-100, -50, 200, 100};
  const Font::Metrics m = font->GetMetrics(20);
  for (int a = 0; a < 9; ++a) {
    SCOPED_TRACE(NameOf(static_cast<TextAnchor>(a)));
    settings.alignment = static_cast<TextAnchor>(a);
    // A leading space: its quad sits exactly at the pen's start on the baseline.
    auto g = Layout(" Hi", rect);
    const float w = g.maxLineWidth();
    const int col = a % 3, row = a / 3;
    const float x = col == 0 ? rect.xMin() : col == 1 ? rect.xMin() + (rect.width - w) / 2 : rect.xMax() - w;
    const float top = row == 0 ? rect.yMax() : row == 1 ? rect.yMax() - (rect.height - m.lineHeight) / 2
                                                        : rect.yMin() + m.lineHeight;
    EXPECT_NEAR(Corner(g, 0, 0).x, x, 0.01);
    EXPECT_NEAR(Corner(g, 0, 0).y, top - m.ascender, 0.01);
    EXPECT_TRUE(Drawn(g, 1));
  }
}

TEST_F(TextTest, LineSpacingTruncationAndOverflow) {
  const Font::Metrics m = font->GetMetrics(20);
  settings.lineSpacing = 1.5f;
  auto spaced = Layout("a\nb", {0, 0, 100, 500});
  EXPECT_NEAR(spaced.lines()[0].topY - spaced.lines()[1].topY, m.lineHeight * 1.5f, 0.01);
  settings.lineSpacing = 1;
  // Room for one and a half lines: the second is cut, with its characters.
  auto cut = Layout("one\ntwo\nsix", {0, 0, 200, m.lineHeight * 1.5f});
  EXPECT_EQ(cut.lineCount(), 1);
  EXPECT_EQ(cut.characterCount(), 4);  // "one" and its line break
  EXPECT_EQ(cut.characterCountTotal(), 11);
  settings.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(Layout("one\ntwo\nsix", {0, 0, 200, m.lineHeight * 1.5f}).lineCount(), 3);
}

TEST_F(TextTest, BestFitTakesTheLargestSizeThatFits) {
  settings.resizeTextForBestFit = true;
  settings.resizeTextMinSize = 6;
  settings.resizeTextMaxSize = 60;
  const engine::Rect rect{0, 0, 120, 60};
  const std::string text = "The quick brown fox jumps over the lazy dog";
  auto g = Layout(text, rect);
  const int used = g.fontSizeUsedForBestFit();
  EXPECT_GT(used, 6);
  EXPECT_LT(used, 60);
  EXPECT_EQ(g.characterCount(), g.characterCountTotal());  // all of it shows
  // One size more no longer fits.
  settings.resizeTextForBestFit = false;
  settings.fontSize = used + 1;
  auto bigger = Layout(text, rect);
  EXPECT_LT(bigger.characterCount(), bigger.characterCountTotal());
  // An absurd size draws at the largest glyph size instead of taking gigabytes.
  settings.resizeTextForBestFit = false;
  settings.fontSize = 100000;
  settings.verticalOverflow = VerticalWrapMode::Overflow;
  auto huge = Layout("A", {0, 0, 10, 10});
  ASSERT_EQ(huge.characterCount(), 1);
  EXPECT_LE(Corner(huge, 0, 0).y - Corner(huge, 0, 3).y, 1100);
  settings.verticalOverflow = VerticalWrapMode::Truncate;
  settings.fontSize = 20;
  // A short text takes the maximum.
  settings.resizeTextForBestFit = true;
  EXPECT_EQ(Layout("Hi", {0, 0, 500, 500}).fontSizeUsedForBestFit(), 60);
}

TEST_F(TextTest, OneQuadPerCharacterInTextOrderAndOnlyVisibleOnesDraw) {
  auto g = Layout("a b\nc", {0, 0, 300, 300});
  ASSERT_EQ(g.characterCount(), 5);
  const bool drawn[5] = {true, false, true, false, true};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(Drawn(g, k), drawn[k]) << k;
  // Left to right in text order on the first line; "c" on the line below.
  EXPECT_LT(Corner(g, 0, 0).x, Corner(g, 2, 0).x);
  EXPECT_LT(Corner(g, 4, 0).y, Corner(g, 0, 3).y);
  // The label's mesh is the same stream: six vertices per character.
  auto* canvas = Rect("Canvas");
  canvas->gameObject()->AddComponent<Canvas>();
  auto* rt = Rect("Label", canvas);
  rt->set_sizeDelta({300, 100});
  auto* label = rt->gameObject()->AddComponent<Text>();
  label->set_text("a b\nc");
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(label->canvasRenderer().indices.size(), 30u);
  EXPECT_EQ(label->cachedTextGenerator().characterCount(), 5);
}

TEST_F(TextTest, RichTextTagsColourBoldAndSizeWithoutQuadsOfTheirOwn) {
  settings.color = {0, 0, 1, 1};
  auto g = Layout("<color=#ff0000>R</color>G<b>B</b><size=40>S</size><i>I</i>", {0, 0, 400, 200});
  ASSERT_EQ(g.characterCount(), 5);
  EXPECT_EQ(g.verts()[0].color, (Color32{255, 0, 0, 255}));
  EXPECT_EQ(g.verts()[4].color, (Color32{0, 0, 255, 255}));
  float hG = Corner(g, 1, 0).y - Corner(g, 1, 3).y, hS = Corner(g, 3, 0).y - Corner(g, 3, 3).y;
  EXPECT_GT(hS, hG * 1.5f);  // <size=40> against the base 20
  // Bold is drawn heavier than the same letter plain.
  auto plain = Layout("B", {0, 0, 400, 200});
  EXPECT_GT(Corner(g, 2, 1).x - Corner(g, 2, 0).x, Corner(plain, 0, 1).x - Corner(plain, 0, 0).x);
  // Tags that are not ours, or do not match, stay as text; so does all of it without rich text.
  EXPECT_EQ(Layout("<x>a</b>", {0, 0, 400, 200}).characterCount(), 8);
  settings.richText = false;
  EXPECT_EQ(Layout("<b>a</b>", {0, 0, 400, 200}).characterCount(), 8);
}

TEST_F(TextTest, ArabicIsShapedAndReadsRightToLeft) {
  // "سلام": seen (initial form), lam and alef (one ligature glyph), meem (final form).
  const std::u32string word = U"\u0633\u0644\u0627\u0645";
  auto joined = font->Shape(word, 0, word.size(), 20, true);
  auto alone = font->Shape(U"\u0633", 0, 1, 20, true);
  ASSERT_EQ(joined.size(), 3u);
  ASSERT_EQ(alone.size(), 1u);
  // The seen joins its neighbour: another glyph than the one it has alone.
  auto seen = std::find_if(joined.begin(), joined.end(), [](const Font::ShapedGlyph& g) { return g.cluster == 0; });
  ASSERT_NE(seen, joined.end());
  EXPECT_NE(seen->glyph, alone[0].glyph);
  for (const auto& g : joined) EXPECT_NE(g.glyph, 0u);

  auto g = Layout("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", {0, 0, 400, 100});
  ASSERT_EQ(g.characterCount(), 4);
  // Still one quad per character: the alef inside the ligature draws nothing.
  EXPECT_TRUE(Drawn(g, 0));
  EXPECT_TRUE(Drawn(g, 1));
  EXPECT_FALSE(Drawn(g, 2));
  EXPECT_TRUE(Drawn(g, 3));
  // Read right to left: in text order, each drawn character lies left of the one before.
  EXPECT_LT(Corner(g, 1, 1).x, Corner(g, 0, 1).x);
  EXPECT_LT(Corner(g, 3, 1).x, Corner(g, 1, 1).x);
  // Mixed: the Latin word first on the left, the Arabic after it, reversed.
  auto mixed = Layout("ab \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", {0, 0, 400, 100});
  ASSERT_EQ(mixed.characterCount(), 7);
  EXPECT_LT(Corner(mixed, 0, 0).x, Corner(mixed, 1, 0).x);
  EXPECT_LT(Corner(mixed, 1, 0).x, Corner(mixed, 6, 0).x);
  EXPECT_GT(Corner(mixed, 3, 0).x, Corner(mixed, 6, 0).x);
  // Brackets in a right-to-left run are mirrored: "(" draws as ")".
  auto paren = font->Shape(U"\u0628(\u0628)", 0, 4, 20, true);
  auto ltr = font->Shape(U")", 0, 1, 20, false);
  auto open = std::find_if(paren.begin(), paren.end(), [](const Font::ShapedGlyph& x) { return x.cluster == 1; });
  ASSERT_NE(open, paren.end());
  EXPECT_EQ(open->glyph, ltr[0].glyph);
  // Turned off, the characters stay in their order.
  settings.bidi = false;
  auto visual = Layout("\xD8\xB3\xD9\x84", {0, 0, 400, 100});
  EXPECT_GT(Corner(visual, 1, 0).x, Corner(visual, 0, 0).x);
}

TEST_F(TextTest, MissingGlyphsDrawAReplacementLoggedOncePerFontAndCharacter) {
  int warnings = 0;
  int token = Debug::AddLogHandler([&](const std::string& c, const std::string&, LogType t) {
    if (t == LogType::Warning && c.find("U+4E2D") != std::string::npos) ++warnings;
  });
  auto g = Layout("\xE4\xB8\xAD x \xE4\xB8\xAD", {0, 0, 400, 100});  // a CJK ideograph DejaVu Sans lacks, twice
  Layout("\xE4\xB8\xAD", {0, 0, 400, 100});
  Debug::RemoveLogHandler(token);
  EXPECT_EQ(warnings, 1);
  ASSERT_EQ(g.characterCount(), 5);
  EXPECT_TRUE(Drawn(g, 0));
  EXPECT_TRUE(Drawn(g, 4));
}

TEST_F(TextTest, FontsThatCannotBeReadAreRefusedWithTheReason) {
  vdxtest::TempDir dir("ui-font");
  const auto notFont = dir.Write("not a font.ttf", "plain text, no font tables");
  std::string error;
  EXPECT_EQ(Font::Load(notFont.string(), &error), nullptr);
  EXPECT_NE(error.find("not a font.ttf"), std::string::npos) << error;
  EXPECT_EQ(Font::Load((dir.path() / "missing.ttf").string(), &error), nullptr);
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
  EXPECT_EQ(Font::FromMemory({}, "empty", &error), nullptr);
  EXPECT_FALSE(errors.empty());  // each refusal is logged
}

TEST_F(TextTest, PreferredSizesForLayout) {
  auto* canvas = Rect("Canvas");
  canvas->gameObject()->AddComponent<Canvas>();
  auto* rt = Rect("Label", canvas);
  auto* label = rt->gameObject()->AddComponent<Text>();
  label->set_fontSize(20);
  label->set_text("hello world");
  const float w = label->preferredWidth();
  EXPECT_NEAR(w, TextGenerator::GetPreferredWidth("hello world", settings), 0.01);
  const Font::Metrics m = font->GetMetrics(20);
  rt->set_sizeDelta({w + 1, 10});
  EXPECT_NEAR(label->preferredHeight(), m.lineHeight, 0.01);
  rt->set_sizeDelta({w * 0.7f, 10});  // wraps to two lines
  EXPECT_NEAR(label->preferredHeight(), 2 * m.lineHeight, 0.01);
}

TEST_F(TextTest, AnyTextLaysOutWithOneQuadPerShownCharacter) {
  // Random mixes of tags, broken tags, bytes that are not UTF-8, Arabic,
  // CJK, line breaks and spaces, at random sizes and widths.
  const char* pieces[] = {"<b>", "</b>", "<i>", "</i>", "<size=30>", "</size>", "<color=#ff0000>", "</color>",
                          "<color=nope>", "<size=-3>", "<", ">", "\n", " ", "  ", "word", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
                          "\xE4\xB8\xAD\xE6\x96\x87", "\xFF", "\xC3", "(", ")", "\t", "\xE2\x80\x8B"};
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int k = static_cast<int>(next() % 12); k > 0; --k) text += pieces[next() % std::size(pieces)];
    settings.fontSize = 4 + static_cast<int>(next() % 40);
    settings.horizontalOverflow = next() % 2 ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.resizeTextForBestFit = next() % 4 == 0;
    settings.alignment = static_cast<TextAnchor>(next() % 9);
    const float width = static_cast<float>(next() % 200);
    auto g = Layout(text, {0, 0, width, 100});
    SCOPED_TRACE(text);
    // Nothing is cut with vertical overflow, so every character has its quad.
    EXPECT_EQ(g.characterCount(), g.characterCountTotal());
    for (const UIVertex& v : g.verts()) {
      EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    }
  }
}

}  // namespace
