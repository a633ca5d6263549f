/*
 * Keeps recent log messages and draws them over the screen. The handler subscribed in the
 * constructor passes messages to OnLog, which fills the static list that OnGUI reads; the list
 * therefore outlives a single component.
 */
#include "debugtools/run_map_debugger.h"

#include "engine/core/application.h"
#include "engine/gui/gui.h"

RunMapDebugger::RunMapDebugger() {
  wantsGUI = true;
  // Subscribed from creation, as the log event is the point of the component.
  token_ = engine::Debug::AddLogHandler(
      [this](const std::string& condition, const std::string&, engine::LogType type) { OnLog(condition, type); });
}

RunMapDebugger::~RunMapDebugger() { Unsubscribe(); }

void RunMapDebugger::OnDestroyNow() {
  Unsubscribe();
  Component::OnDestroyNow();
}

// Runs from both OnDestroyNow and the destructor; the zeroed token turns the second call into a
// no-op.
void RunMapDebugger::Unsubscribe() {
  if (token_) engine::Debug::RemoveLogHandler(token_);
  token_ = 0;
}

void RunMapDebugger::OnLog(const std::string& condition, engine::LogType type) {
  // Messages that arrive while the flag is off are dropped, not held back for later.
  if (!showLogInGui || !engine::Application::isPlaying()) return;
  if (static_cast<int>(guiTextLines.size()) > maxNumShow) guiTextLines.erase(guiTextLines.begin());
  guiTextLines.push_back(strLog{condition, type});
}

void RunMapDebugger::OnGUI() {
  if (!showLogInGui) return;
  using engine::gui::GUILayout;
  GUILayout::BeginArea(engine::Rect{0, 0, static_cast<float>(engine::Screen::width()),
                                    static_cast<float>(engine::Screen::height())});
  engine::gui::GUIStyle style = engine::gui::GUI::skin().box;
  style.fontSize = 14;
  style.alignment = engine::gui::TextAnchor::UpperLeft;
  for (const strLog& line : guiTextLines) GUILayout::Box(line.log, style);
  GUILayout::EndArea();
}
