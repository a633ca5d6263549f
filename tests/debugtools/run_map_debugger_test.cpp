// The on-screen log: 21 lines kept after 30 messages, drawn down the screen.
#include <gtest/gtest.h>

#include <string>

#include "debugtools/run_map_debugger.h"
#include "engine/core/game_object.h"
#include "engine/gui/gui.h"
#include "engine/render/support/render_fixture.h"

namespace {

// Sends messages through engine::Debug and checks what a RunMapDebugger component keeps in its
// static guiTextLines and draws on a small screen. SetUp empties the list before creating the
// component and TearDown empties it again, because static lines would otherwise carry over into
// the next test.
class RunMapDebuggerTest : public rendertest::RenderTest {
 protected:
  // The golden image belongs to this 200 x 580 screen, so a new size needs a new image.
  int ScreenWidth() const override { return 200; }
  int ScreenHeight() const override { return 580; }
  void SetUp() override {
    RenderTest::SetUp();
    RunMapDebugger::guiTextLines.clear();
    MakeCamera(4, {0.2f, 0.3f, 0.4f, 1});
    debugger = engine::GameObject::Create("Debugger")->AddComponent<RunMapDebugger>();
  }
  void TearDown() override {
    engine::gui::GuiPass::Reset();
    RunMapDebugger::guiTextLines.clear();
    RenderTest::TearDown();
  }
  RunMapDebugger* debugger = nullptr;
};

TEST_F(RunMapDebuggerTest, KeepsTwentyOneLinesAfterThirtyMessagesAndDrawsThem) {
  for (int i = 0; i < 30; ++i) engine::Debug::Log("message " + std::to_string(i));
  engine::Debug::LogWarning("warning 30");
  // The loop and the warning make 31 messages, numbered 0 to 30; the last 21 start at 30 - 20 =
  // 10. This is an ASSERT because front() and back() below need a list that isn't empty.
  ASSERT_EQ(RunMapDebugger::guiTextLines.size(), 21u);
  EXPECT_EQ(RunMapDebugger::guiTextLines.front().log, "message 10");
  EXPECT_EQ(RunMapDebugger::guiTextLines.back().log, "warning 30");
  EXPECT_EQ(RunMapDebugger::guiTextLines.back().type, engine::LogType::Warning);
  auto shot = RenderScreen();
  EXPECT_TRUE(rendertest::MatchesGolden(*shot, "run_map_debugger_log"));
}

TEST_F(RunMapDebuggerTest, HiddenLogNeitherGrowsNorDraws) {
  auto before = RenderScreen();
  debugger->showLogInGui = false;
  engine::Debug::Log("not shown");
  EXPECT_TRUE(RunMapDebugger::guiTextLines.empty());
  auto after = RenderScreen();
  // The first picture was taken with an empty log, so zero difference means that the hidden log
  // left no pixel behind.
  EXPECT_EQ(rendertest::MaxDifference(*before, *after), 0);
  // Once gone, it hears nothing more.
  debugger->showLogInGui = true;
  // Showing is switched back on first, so that an empty list afterwards can't be put down to the
  // hidden state.
  engine::Object::DestroyImmediate(debugger);
  engine::Debug::Log("after destroy");
  EXPECT_TRUE(RunMapDebugger::guiTextLines.empty());
}

}  // namespace
