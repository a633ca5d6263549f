// Pictures of the UI drawn by the renderer on Mesa's software rasterizer,
// against golden PNGs in tests/engine/ui/golden (per-channel tolerance
// kGoldenTolerance): a panel with a sliced frame, images cut from one atlas,
// text, a rectangular mask and a stencil mask, drawn in few draw calls.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/application.h"
#include "engine/io/file_read.h"
#include "engine/io/safe_write.h"
#include "engine/render/render_system.h"
#include "engine/render/support/render_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"

using namespace engine;
using namespace engine::ui;

namespace {

::testing::AssertionResult MatchesUIGolden(const Texture2D& image, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(VDX_SOURCE_DIR) / "tests/engine/ui/golden" / (name + ".png");
  std::vector<std::uint8_t> bytes;
  Texture2D golden;
  const bool have = ReadWholeFile(path, bytes) && golden.LoadImage(bytes);
  const int diff = have ? rendertest::MaxDifference(image, golden) : -1;
  if (have && diff >= 0 && diff <= rendertest::kGoldenTolerance) return ::testing::AssertionSuccess();
  std::vector<std::uint8_t> png = image.EncodeToPNG();
  const std::string_view data(reinterpret_cast<const char*>(png.data()), png.size());
  const char* update = std::getenv("VDX_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    SafeWriteFile(path, data);
    return ::testing::AssertionSuccess();
  }
  const fs::path actual = fs::path(VDX_BINARY_DIR) / ("golden_actual_" + name + ".png");
  SafeWriteFile(actual, data);
  if (!have) return ::testing::AssertionFailure() << "no golden image " << path << " (actual: " << actual << ")";
  return ::testing::AssertionFailure() << name << " differs by " << diff << " (actual: " << actual << ")";
}

class UIGoldenTest : public rendertest::RenderTest {
 protected:
  int ScreenWidth() const override { return 128; }
  int ScreenHeight() const override { return 128; }

  RectTransform* Child(const std::string& name, RectTransform* parent, Vector2 aMin, Vector2 aMax, Vector2 pos,
                       Vector2 size) {
    auto* go = GameObject::Create(name);
    auto* rt = RectTransform::Ensure(go);
    rt->SetParent(parent, false);
    rt->SetLayout(aMin, aMax, {0.5f, 0.5f}, pos, size);
    return rt;
  }
};

TEST_F(UIGoldenTest, PanelWithSlicedFrameImagesTextAndMasks) {
  MakeCamera(4, {0.15f, 0.15f, 0.2f, 1});
  // One atlas: a framed tile (white border 2 px, blue middle) and a round-ish
  // red tile with transparent corners.
  auto atlas = Pattern({"wwwwww..rr..", "wbbbbw.rrrr.", "wbbbbwrrrrrr", "wbbbbwrrrrrr", "wbbbbw.rrrr.",
                        "wwwwww..rr.."});
  atlas->filterMode = FilterMode::Point;
  auto frame = Sprite::Create(atlas, {0, 0, 6, 6}, {0.5f, 0.5f}, 100);
  frame->border = {2, 2, 2, 2};
  auto blob = Sprite::Create(atlas, {6, 0, 6, 6}, {0.5f, 0.5f}, 100);

  auto* canvasGo = GameObject::Create("Canvas");
  auto* canvas = canvasGo->AddComponent<Canvas>();
  auto* root = canvas->rectTransform();
  ASSERT_NE(root, nullptr);

  auto* panel = Child("Panel", root, {0, 0}, {1, 1}, {0, 0}, {-8, -8});
  auto* panelImage = panel->gameObject()->AddComponent<Image>();
  panelImage->set_sprite(frame);
  panelImage->set_type(Image::Type::Sliced);
  panelImage->set_pixelsPerUnitMultiplier(0.5f);  // 4-pixel borders

  auto* title = Child("Title", panel, {0, 1}, {1, 1}, {0, -14}, {-12, 20});
  auto* text = title->gameObject()->AddComponent<Text>();
  text->set_text("Hi <color=#ffff00>UI</color>");
  text->set_fontSize(16);
  text->set_alignment(TextAnchor::MiddleCenter);
  text->set_color({1, 1, 1, 1});
  auto* shadow = title->gameObject()->AddComponent<Shadow>();
  shadow->set_effectDistance({1, -1});

  // A rectangular mask: a wide red bar cut to a 40 x 16 window.
  auto* window = Child("Window", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 4}, {40, 16});
  window->gameObject()->AddComponent<RectMask2D>();
  auto* bar = Child("Bar", window, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 0}, {90, 8});
  auto* barImage = bar->gameObject()->AddComponent<Image>();
  barImage->set_color({0.9f, 0.2f, 0.2f, 1});

  // A stencil mask: the round tile's shape cuts a green square beneath it.
  auto* round = Child("Round", panel, {0.5f, 0}, {0.5f, 0}, {0, 28}, {36, 36});
  auto* roundImage = round->gameObject()->AddComponent<Image>();
  roundImage->set_sprite(blob);
  auto* mask = round->gameObject()->AddComponent<Mask>();
  mask->showMaskGraphic = false;
  auto* fill = Child("Fill", round, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  fill->gameObject()->AddComponent<Image>()->set_color({0.2f, 0.9f, 0.3f, 1});
  // A half-transparent group over a corner badge.
  auto* badge = Child("Badge", panel, {1, 0}, {1, 0}, {-14, 12}, {16, 16});
  badge->gameObject()->AddComponent<CanvasGroup>()->set_alpha(0.5f);
  badge->gameObject()->AddComponent<Image>()->set_sprite(blob);

  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(MatchesUIGolden(*shot, "panel"));
  // What the picture means, at a few pixels (y from the bottom).
  EXPECT_EQ(rendertest::Pixel(*shot, 5, 64), (std::array<int, 4>{255, 255, 255, 255}));  // frame border
  EXPECT_EQ(rendertest::Pixel(*shot, 20, 50), (std::array<int, 4>{0, 0, 255, 255}));     // frame middle
  EXPECT_EQ(rendertest::Pixel(*shot, 100, 68)[0], 0);  // the bar is cut right of the window (x > 84)
  EXPECT_GT(rendertest::Pixel(*shot, 80, 68)[0], 200);  // inside the window
  EXPECT_GT(rendertest::Pixel(*shot, 64, 32)[1], 200);  // the mask's middle shows the green fill
  EXPECT_EQ(rendertest::Pixel(*shot, 48, 16)[1], 0);    // its transparent corner hides it
  // The panel, the masked parts and the text draw in a handful of calls.
  EXPECT_LE(render::RenderSystem::lastFrame().drawCalls, 10);
}

TEST_F(UIGoldenTest, ScreenSizeScalingKeepsTheLayoutAndCameraCanvasesDrawInTheScene) {
  auto* cam = MakeCamera(4, {0, 0, 0, 1});
  auto* canvasGo = GameObject::Create("Canvas");
  auto* canvas = canvasGo->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::ScreenSpaceCamera;
  canvas->worldCamera = cam;
  canvas->planeDistance = 5;
  auto* scaler = canvasGo->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {64, 64};
  auto* left = Child("Left", canvas->rectTransform(), {0, 0}, {0.5f, 1}, {0, 0}, {-4, -4});
  left->gameObject()->AddComponent<Image>()->set_color({1, 0, 0, 1});
  auto* right = Child("Right", canvas->rectTransform(), {0.5f, 0}, {1, 0.5f}, {0, 0}, {-4, -4});
  right->gameObject()->AddComponent<Image>()->set_color({0, 1, 0, 1});
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  // 64 reference units over 128 pixels: scale factor 2, insets of 2 units = 4 pixels.
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
  EXPECT_EQ(rendertest::Pixel(*shot, 3, 64)[0], 0);
  EXPECT_EQ(rendertest::Pixel(*shot, 5, 64)[0], 255);
  EXPECT_EQ(rendertest::Pixel(*shot, 100, 30)[1], 255);
  EXPECT_EQ(rendertest::Pixel(*shot, 100, 90)[1], 0);
  EXPECT_TRUE(MatchesUIGolden(*shot, "camera_canvas"));
}

}  // namespace
