// The immediate-mode GUI pass: a panel of every layout operation drawn over the
// frame (golden image), and clicked, typed and dragged through scripted input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/gui/gui.h"
#include "engine/render/support/render_fixture.h"

using namespace engine;
using engine::gui::GUILayout;
using engine::gui::GuiPass;

namespace {

// Runs the test's GUI code in its OnGUI, every frame.
class Panel : public Component {
 public:
  Panel() { wantsGUI = true; }
  std::function<void()> draw;
  void OnGUI() override {
    // Calling an empty std::function throws, and draw is empty until a test assigns it and again
    // once the last test sets it to nullptr, so a panel without code has to pass quietly.
    if (draw) draw();
  }
};

// The lambdas given to the panel capture a test's locals by reference and stay assigned after the
// test body ends, so no frame may run once the body has returned.
class GuiPassTest : public rendertest::RenderTest {
 protected:
  int ScreenWidth() const override { return 320; }
  int ScreenHeight() const override { return 240; }
  void SetUp() override {
    RenderTest::SetUp();
    MakeCamera(4, {0.2f, 0.3f, 0.4f, 1});
    panel = GameObject::Create("Panel")->AddComponent<Panel>();
  }
  void TearDown() override {
    // GuiPass is used through static calls and so is not tied to this fixture; the reset keeps one
    // test's GUI state from carrying into the next.
    GuiPass::Reset();
    RenderTest::TearDown();
  }
  // GUI coordinates (y down) to the engine's pointer (y up).
  void PointerAt(float x, float y) { Input::SimulateMousePosition({x, static_cast<float>(ScreenHeight()) - y}); }
  void Frame() { player->Step(1.0f / 60); }
  // Press and release over (x, y): three frames (move, press, release).
  void Click(float x, float y) {
    // The pointer gets a frame of its own before the press, and press and release fall in separate
    // frames. The release has been stepped when this returns, so callers can check the changed
    // value at once. On the 240-high screen, y 10 becomes pointer y 230.
    PointerAt(x, y);
    Frame();
    Input::SimulateMouseButton(0, true);
    Frame();
    Input::SimulateMouseButton(0, false);
    Frame();
  }
  Panel* panel = nullptr;
};

using GL = GUILayout;

// Tall enough for a panel of every operation.
class GuiPanelTest : public GuiPassTest {
 protected:
  // The area below runs from y 4 to 436, which leaves the same 4 pixels at the bottom as at the
  // top. PointerAt flips y with this override too.
  int ScreenHeight() const override { return 440; }
};

TEST_F(GuiPanelTest, PanelOfEveryOperationIsDrawnOverTheFrame) {
  // The scroll position and the window's rectangle live outside the lambda because the calls take
  // the current value and return the new one; declared inside, they would start over each frame.
  engine::Vector2 scroll{0, 0};
  engine::Rect window{200, 300, 110, 100};
  panel->draw = [&] {
    GL::BeginArea(Rect{4, 4, 190, 432}, "Area");
    GL::BeginHorizontal();
    GL::Button("OK", {GL::Width(50)});
    GL::FlexibleSpace();
    GL::RepeatButton("Hold", {GL::Width(50), GL::Height(24)});
    GL::EndHorizontal();
    GL::Box("Box line");
    GL::Label("Label text");
    GL::Space(4);
    GL::TextField("field");
    GL::PasswordField("secret", '*');
    GL::TextArea("two\nlines", {GL::Height(36)});
    GL::Toggle(true, "Toggle");
    GL::Toolbar(1, {"A", "B", "C"});
    GL::SelectionGrid(2, {"1", "2", "3", "4"}, 2);
    GL::BeginVertical({GL::MinWidth(40)});
    scroll = GL::BeginScrollView(scroll, {GL::Height(30)});
    for (int i = 0; i < 4; ++i) GL::Label("row " + std::to_string(i));
    GL::EndScrollView();
    GL::EndVertical();
    GL::EndArea();
    // The window is opened after EndArea, so it belongs to no area. It starts at x 200, clear of
    // the area's right edge at 4 + 190 = 194.
    window = GL::Window(1, window, [](int) {
      GL::Label("In a window");
      gui::GUI::DragWindow();
    }, "Window");
  };
  // Some layout, such as a scroll view's content height, is known only from the frame before, so
  // the image is taken after a first frame has run.
  Frame();
  auto shot = RenderScreen();
  EXPECT_TRUE(rendertest::MatchesGolden(*shot, "gui_every_operation"));
  EXPECT_GT(GuiPass::lastDrawCalls(), 0);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(GuiPassTest, ButtonIsTrueOnTheFrameOfTheClickOnly) {
  std::vector<int> clickedOn;
  // Counted inside draw, so the expected 4 also relies on the GUI code running once per frame, not
  // once for layout and again for drawing.
  int frame = 0;
  panel->draw = [&] {
    ++frame;
    GL::BeginArea(Rect{10, 10, 100, 40});
    if (GL::Button("Press", {GL::Width(80), GL::Height(30)})) clickedOn.push_back(frame);
    GL::EndArea();
  };
  PointerAt(50, 25);
  Frame();                              // 1: hover
  Input::SimulateMouseButton(0, true);
  Frame();                              // 2: down
  Frame();                              // 3: held
  Input::SimulateMouseButton(0, false);
  Frame();                              // 4: released over it: clicked
  Frame();                              // 5
  EXPECT_EQ(clickedOn, std::vector<int>{4});
  // Released away from the button: no click.
  Input::SimulateMouseButton(0, true);
  Frame();
  // The press began on the button, which covers about x 10 to 90 and y 10 to 40, so it is the
  // place of release alone that denies the click.
  PointerAt(200, 200);
  Frame();
  Input::SimulateMouseButton(0, false);
  Frame();
  EXPECT_EQ(clickedOn, std::vector<int>{4});
}

TEST_F(GuiPassTest, RepeatButtonIsTrueWhileHeld) {
  int held = 0;
  panel->draw = [&] {
    GL::BeginArea(Rect{0, 0, 100, 40});
    // The count is exact: the hover frame, the frame of the release and the one after it must add
    // nothing to the five frames with the button down.
    if (GL::RepeatButton("More", {GL::Width(80), GL::Height(30)})) ++held;
    GL::EndArea();
  };
  PointerAt(40, 15);
  Frame();
  Input::SimulateMouseButton(0, true);
  for (int i = 0; i < 5; ++i) Frame();
  Input::SimulateMouseButton(0, false);
  Frame();
  Frame();
  EXPECT_EQ(held, 5);
}

TEST_F(GuiPassTest, TogglesToolbarsAndGridsChangeOnClick) {
  bool on = false;
  int tab = 0, cell = 0;
  panel->draw = [&] {
    GL::BeginArea(Rect{0, 0, 300, 200});
    on = GL::Toggle(on, "Sound", {GL::Height(20)});        // y 0..20
    tab = GL::Toolbar(tab, {"One", "Two", "Three"});       // a row of three across 300
    cell = GL::SelectionGrid(cell, {"a", "b", "c", "d"}, 2);  // two rows of two
    GL::EndArea();
  };
  Frame();
  Click(8, 10);
  EXPECT_TRUE(on);
  // Three tabs across 300 are about 100 wide each, so x 250 falls in index 2.
  Click(250, 36);  // the third tab
  EXPECT_EQ(tab, 2);
  // Cells count row by row: x 225 is past the middle at 150, so column 1 of row 1 gives 1 * 2 + 1
  // = 3.
  Click(225, 84);  // the second grid row, right: "d"
  EXPECT_EQ(cell, 3);
  Click(8, 10);
  EXPECT_FALSE(on);
}

TEST_F(GuiPassTest, TextFieldTakesTypedText) {
  std::string text = "ab", secret;
  panel->draw = [&] {
    GL::BeginArea(Rect{0, 0, 200, 100});
    text = GL::TextField(text);
    // The mask changes what is shown, not what is returned: the test expects the plain "pw" back.
    secret = GL::PasswordField(secret, '*');
    GL::EndArea();
  };
  Frame();
  Click(100, 8);  // focus the field
  GuiPass::AddInputText("cd");
  Frame();
  Frame();
  EXPECT_EQ(text, "abcd");
  // The key is down for a single frame, so exactly one character goes: "abcd" becomes "abc".
  Input::SimulateKeyDown(KeyCode::Backspace);
  Frame();
  Input::SimulateKeyUp(KeyCode::Backspace);
  Frame();
  EXPECT_EQ(text, "abc");
  Click(100, 30);  // the password field
  GuiPass::AddInputText("pw");
  Frame();
  EXPECT_EQ(secret, "pw");
}

TEST_F(GuiPassTest, WindowMovesWhenDraggedByItsHandle) {
  Rect window{50, 50, 120, 80};
  int buttonClicks = 0;
  panel->draw = [&] {
    window = GL::Window(7, window, [&](int id) {
      EXPECT_EQ(id, 7);
      if (GL::Button("Inside")) ++buttonClicks;
      gui::GUI::DragWindow(Rect{0, 0, 10000, 20});
    }, "Drag me");
  };
  Frame();
  // In the window's own coordinates this is (50, 8), inside the 20-high handle passed to
  // DragWindow.
  PointerAt(100, 58);  // the title strip
  Frame();
  Input::SimulateMouseButton(0, true);
  Frame();
  PointerAt(130, 78);
  Frame();
  // The second move shows that steps add up without counting the first twice: (30, 20) and then
  // (10, 10) take the window from (50, 50) to (90, 80).
  PointerAt(140, 88);
  Frame();
  Input::SimulateMouseButton(0, false);
  Frame();
  EXPECT_FLOAT_EQ(window.x, 90);
  EXPECT_FLOAT_EQ(window.y, 80);
  EXPECT_FLOAT_EQ(window.width, 120);
  EXPECT_EQ(buttonClicks, 0);
}

TEST_F(GuiPassTest, ScrollViewFollowsTheWheelAndTheCaller) {
  Vector2 scroll{0, 0};
  panel->draw = [&] {
    GL::BeginArea(Rect{0, 0, 200, 200});
    scroll = GL::BeginScrollView(scroll, {GL::Height(60)});
    for (int i = 0; i < 20; ++i) GL::Label("line " + std::to_string(i));
    GL::EndScrollView();
    GL::EndArea();
  };
  PointerAt(50, 30);
  Frame();
  Frame();  // the view knows its content's height from the frame before
  Input::SimulateScroll({0, -1});
  Frame();
  EXPECT_GT(scroll.y, 0);
  // A position set by the caller must replace the one the wheel left, and come back unchanged as
  // long as it is within the content.
  scroll = {0, 5};
  Frame();
  EXPECT_FLOAT_EQ(scroll.y, 5);
}

TEST_F(GuiPassTest, UnbalancedCallsAreReportedAndRepaired) {
  int frames = 0;
  panel->draw = [&] {
    ++frames;
    GL::EndVertical();  // nothing open
    GL::BeginArea(Rect{0, 0, 100, 100});
    GL::BeginHorizontal();
    GL::Label("left open");
  };
  Frame();
  Frame();
  // The area and the row left open in the first frame must not stop the second from running.
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(Logged("EndVertical without its Begin"));
  EXPECT_TRUE(Logged("left open at the end of the frame"));
  // Outside any area, items go to the top left of the screen.
  panel->draw = [&] { GL::Label("loose"); };
  Frame();
  RenderScreen();
}

TEST_F(GuiPassTest, AFrameWithoutGuiCallsDrawsNothing) {
  auto plain = RenderScreen();
  panel->draw = [] { GL::BeginArea(Rect{0, 0, 320, 240}); GL::Box("x", {GL::Height(240)}); GL::EndArea(); };
  auto drawn = RenderScreen();
  EXPECT_GT(rendertest::MaxDifference(*plain, *drawn), 10);
  panel->draw = nullptr;
  auto after = RenderScreen();
  EXPECT_EQ(rendertest::MaxDifference(*plain, *after), 0);
}

}  // namespace
