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
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/scrollbar.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/image.h"
#include "engine/ui/layout/horizontal_vertical_layout_group.h"
#include "engine/ui/layout/layout_element_component.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"

using namespace engine;
using namespace engine::ui;

namespace {

// `docsPicture`, when given, names the copy of the golden image that
// docs/images shows: written with the golden, and checked to be the same bytes.
::testing::AssertionResult MatchesUIGolden(const Texture2D& image, const std::string& name,
                                           const std::string& docsPicture = "") {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(VDX_SOURCE_DIR) / "tests/engine/ui/golden" / (name + ".png");
  std::vector<std::uint8_t> bytes;
  Texture2D golden;
  const bool have = ReadWholeFile(path, bytes) && golden.LoadImage(bytes);
  const int diff = have ? rendertest::MaxDifference(image, golden) : -1;
  const fs::path docs = fs::path(VDX_SOURCE_DIR) / "docs/images" / (docsPicture + ".png");
  const char* update = std::getenv("VDX_UPDATE_GOLDEN");
  if (!(update && std::string(update) == "1") && have && diff >= 0 && diff <= rendertest::kGoldenTolerance) {
    std::vector<std::uint8_t> shown;
    if (!docsPicture.empty() && !(ReadWholeFile(docs, shown) && shown == bytes))
      return ::testing::AssertionFailure() << docs << " is not a copy of " << path
                                           << " (VDX_UPDATE_GOLDEN=1 writes both)";
    return ::testing::AssertionSuccess();
  }
  std::vector<std::uint8_t> png = image.EncodeToPNG();
  const std::string_view data(reinterpret_cast<const char*>(png.data()), png.size());
  if (update && std::string(update) == "1") {
    if (have && diff >= 0 && diff <= rendertest::kGoldenTolerance) {
      // Within tolerance: the golden stays, the docs copy follows it.
      if (!docsPicture.empty())
        SafeWriteFile(docs, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      return ::testing::AssertionSuccess();
    }
    SafeWriteFile(path, data);
    if (!docsPicture.empty()) SafeWriteFile(docs, data);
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


// A settings panel laid out by groups, with the standard controls in their
// states: buttons (one not interactable, tinted as disabled), a toggle that is
// on, a slider and a scrollbar. docs/ui.md shows it.
class UIControlsGoldenTest : public UIGoldenTest {
 protected:
  int ScreenWidth() const override { return 200; }
  int ScreenHeight() const override { return 160; }

  RectTransform* Box(const std::string& name, RectTransform* parent, Color color) {
    auto* rt = RectTransform::Ensure(GameObject::Create(name));
    rt->SetParent(parent, false);
    rt->gameObject()->AddComponent<Image>()->set_color(color);
    return rt;
  }
  static LayoutElement* Sized(RectTransform* rt, float preferredWidth, float preferredHeight) {
    auto* e = rt->gameObject()->AddComponent<LayoutElement>();
    e->set_preferredWidth(preferredWidth);
    e->set_preferredHeight(preferredHeight);
    e->set_flexibleHeight(0);  // the rows keep their height; the space left stays below
    return e;
  }
  static Text* Label(RectTransform* parent, const std::string& s, int size, TextAnchor align) {
    auto* rt = RectTransform::Ensure(GameObject::Create("Label"));
    rt->SetParent(parent, false);
    rt->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->set_text(s);
    t->set_fontSize(size);
    t->set_alignment(align);
    t->set_color({1, 1, 1, 1});
    return t;
  }
};

TEST_F(UIControlsGoldenTest, SettingsPanelLaidOutByGroupsWithControls) {
  MakeCamera(4, {0.1f, 0.1f, 0.12f, 1});
  auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
  auto* panel = Box("Panel", canvas->rectTransform(), {0.22f, 0.26f, 0.34f, 1});
  panel->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-12, -12});
  auto* column = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->set_padding({8, 8, 6, 6});
  column->set_spacing(6);
  column->set_childControlWidth(true);
  column->set_childControlHeight(true);
  column->set_childForceExpandHeight(false);

  auto* title = RectTransform::Ensure(GameObject::Create("Title"));
  title->SetParent(panel, false);
  Sized(title, -1, 20);
  Label(title, "Settings", 16, TextAnchor::MiddleLeft);

  auto* buttons = RectTransform::Ensure(GameObject::Create("Buttons"));
  buttons->SetParent(panel, false);
  Sized(buttons, -1, 26);
  auto* row = buttons->gameObject()->AddComponent<HorizontalLayoutGroup>();
  row->set_spacing(6);
  row->set_childControlWidth(true);
  row->set_childControlHeight(true);
  std::vector<Button*> made;
  for (const char* name : {"New", "Undo", "Hint"}) {
    auto* b = Box(name, buttons, {0.25f, 0.55f, 0.9f, 1});
    Label(b, name, 12, TextAnchor::MiddleCenter);
    auto* button = b->gameObject()->AddComponent<Button>();
    button->set_targetGraphic(b->gameObject()->GetComponent<Image>());
    made.push_back(button);
  }
  made[1]->set_interactable(false);

  auto* option = RectTransform::Ensure(GameObject::Create("Sound"));
  option->SetParent(panel, false);
  Sized(option, -1, 18);
  auto* optionRow = option->gameObject()->AddComponent<HorizontalLayoutGroup>();
  optionRow->set_spacing(6);
  optionRow->set_childControlWidth(true);
  optionRow->set_childControlHeight(true);
  optionRow->set_childForceExpandWidth(false);
  auto* box = Box("Box", option, {0.95f, 0.95f, 0.95f, 1});
  Sized(box, 18, 18);
  auto* check = Box("Check", box, {0.2f, 0.75f, 0.3f, 1});
  check->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-6, -6});
  auto* toggle = option->gameObject()->AddComponent<Toggle>();
  toggle->set_targetGraphic(box->gameObject()->GetComponent<Image>());
  toggle->set_graphic(check->gameObject()->GetComponent<Image>());
  toggle->set_isOn(true);
  auto* soundLabel = RectTransform::Ensure(GameObject::Create("SoundLabel"));
  soundLabel->SetParent(option, false);
  Sized(soundLabel, 120, 18);
  Label(soundLabel, "Sound", 12, TextAnchor::MiddleLeft);

  auto* sliderRt = Box("Slider", panel, {0.12f, 0.14f, 0.18f, 1});
  Sized(sliderRt, -1, 12);
  // The controls move their parts' anchors along x; across they stretch.
  auto* fill = Box("Fill", sliderRt, {0.95f, 0.7f, 0.2f, 1});
  fill->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* handle = Box("Handle", sliderRt, {1, 1, 1, 1});
  handle->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {8, 4});
  auto* slider = sliderRt->gameObject()->AddComponent<Slider>();
  slider->set_fillRect(fill);
  slider->set_handleRect(handle);
  slider->set_targetGraphic(handle->gameObject()->GetComponent<Image>());
  slider->set_value(0.6f);

  auto* barRt = Box("Scrollbar", panel, {0.12f, 0.14f, 0.18f, 1});
  Sized(barRt, -1, 10);
  auto* barHandle = Box("Handle", barRt, {0.6f, 0.65f, 0.75f, 1});
  barHandle->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* scrollbar = barRt->gameObject()->AddComponent<Scrollbar>();
  scrollbar->set_handleRect(barHandle);
  scrollbar->set_targetGraphic(barHandle->gameObject()->GetComponent<Image>());
  scrollbar->set_size(0.3f);
  scrollbar->set_value(0.25f);

  for (int i = 0; i < 12; ++i) player->Step(1.0f / 60);  // the disabled tint fades in
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(MatchesUIGolden(*shot, "controls_panel", "ui_controls"));
  // The layout placed the parts where the groups say (y from the bottom):
  // the buttons' row, 26 high, below the title.
  auto* undo = made[1]->rectTransform();
  EXPECT_NEAR(undo->rect().height, 26, 1e-3);
  EXPECT_NEAR(made[0]->rectTransform()->rect().width, undo->rect().width, 1e-3);
  EXPECT_GT(made[2]->transform()->position().x, undo->transform()->position().x);
  // The disabled button is tinted darker than an interactable one.
  auto at = [&](RectTransform* r) {
    Vector3 p = r->TransformPoint({r->rect().xMin() + 3, r->rect().yMin() + 3, 0});
    return rendertest::Pixel(*shot, static_cast<int>(p.x), static_cast<int>(p.y));
  };
  EXPECT_LT(at(undo)[2], at(made[0]->rectTransform())[2]);
  // The slider's fill ends at its value: orange at 50 %, none at 70 %.
  Rect s = sliderRt->rect();
  auto sliderAt = [&](float f) {
    Vector3 p = sliderRt->TransformPoint({s.xMin() + s.width * f, s.yMin() + 2, 0});
    return rendertest::Pixel(*shot, static_cast<int>(p.x), static_cast<int>(p.y));
  };
  EXPECT_GT(sliderAt(0.5f)[0], 200);
  EXPECT_LT(sliderAt(0.75f)[0], 100);
}

}  // namespace
