/*
 * Gathers frame times and log lines and draws them, with render and registry figures, as one GUI
 * panel. Update stores a frame time and the log handler stores text whether or not the panel is
 * visible, so the history is there when F1 opens it. OnGUI reads both queues and takes the render
 * and registry figures anew at each pass. The handler captures `this`, so it has to be removed
 * through its token before the object goes away.
 */
#include "debugtools/debug_overlay.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/gui/gui.h"
#include "engine/render/debug_lines.h"
#include "engine/render/render_system.h"
#include "resources/res_manager.h"

namespace VDX {

using engine::gui::GUILayout;

namespace {
// The arguments are passed as doubles, so counts need a floating conversion such as %.0f too; %d
// would be undefined behaviour. Text beyond 127 characters is cut.
std::string Format(const char* fmt, double a, double b = 0, double c = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}
}  // namespace

DebugOverlay::DebugOverlay() {
  wantsGUI = true;
  token_ = engine::Debug::AddLogHandler([this](const std::string& text, const std::string&, engine::LogType type) {
    // A type other than Log or Warning gets the error tag. A message without a newline is kept
    // whole, since `find` then returns npos.
    const char* tag = type == engine::LogType::Log ? "" : (type == engine::LogType::Warning ? "[W] " : "[E] ");
    // One line each: the first line of a message.
    log_.push_back(tag + text.substr(0, text.find('\n')));
    while (log_.size() > kLogLines) log_.pop_front();
  });
}

DebugOverlay::~DebugOverlay() {
  if (token_) engine::Debug::RemoveLogHandler(token_);
}

void DebugOverlay::OnDestroyNow() {
  if (token_) engine::Debug::RemoveLogHandler(token_);
  // Zeroed so that the destructor does not remove the same handler again.
  token_ = 0;
  engine::render::DebugLines::SetEnabled(false);
  Component::OnDestroyNow();
}

DebugOverlay* DebugOverlay::Install(bool visible) {
  auto* go = engine::GameObject::Create("DebugOverlay");
  engine::Object::DontDestroyOnLoad(go);
  auto* overlay = go->AddComponent<DebugOverlay>();
  overlay->visible = visible;
  // Debug lines go on even when the panel starts hidden; F1 switches the panel only.
  engine::render::DebugLines::SetEnabled(true);
  return overlay;
}

DebugOverlay::RegistryStats DebugOverlay::ReadRegistry() {
  RegistryStats stats;
  if (!ResManager::HasInstance()) return stats;
  for (const IResPtr& res : ResManager::Instance()->ResList()) {
    if (!res) continue;
    ++stats.resources;
    // An empty asset pointer fails both casts, so such a resource is counted but adds no bytes. A
    // 256 x 128 texture adds 256 * 128 * 4 = 131072 bytes.
    engine::Object* asset = res->Asset().get();
    if (auto* tex = dynamic_cast<engine::Texture2D*>(asset))
      stats.assetBytes += static_cast<std::size_t>(tex->width()) * static_cast<std::size_t>(tex->height()) * 4;
    else if (auto* text = dynamic_cast<engine::TextAsset*>(asset))
      stats.assetBytes += text->dataSize();
  }
  return stats;
}

void DebugOverlay::Update() {
  // Unscaled, so slow motion or a time scale of 0 does not distort the figures. 180 frames cover
  // three seconds at 60 frames a second.
  frameMs_.push_back(engine::Time::unscaledDeltaTime() * 1000.0f);
  while (frameMs_.size() > kFrames) frameMs_.pop_front();
  if (engine::Input::GetKeyDown(engine::KeyCode::F1)) visible = !visible;
}

void DebugOverlay::OnGUI() {
  if (!visible) return;
  const std::vector<float> times(frameMs_.begin(), frameMs_.end());
  float last = times.empty() ? 0 : times.back(), worst = 0, sum = 0;
  for (float t : times) {
    worst = std::max(worst, t);
    sum += t;
  }
  const float mean = times.empty() ? 0 : sum / static_cast<float>(times.size());
  const engine::render::FrameStats frame = engine::render::RenderSystem::lastFrame();
  const RegistryStats reg = ReadRegistry();

  // Leaves 8 pixels on either side of a narrow screen: a width of 320 gives 304.
  const float w = std::min(340.0f, static_cast<float>(engine::Screen::width()) - 16);
  // A copy, so the changes below do not reach the shared skin.
  engine::gui::GUIStyle box = engine::gui::GUI::skin().box;
  box.fontSize = 13;
  box.alignment = engine::gui::TextAnchor::UpperLeft;
  box.background = {0, 0, 0, 0.7f};
  GUILayout::BeginArea(engine::Rect{8, 8, w, 400});
  GUILayout::BeginVertical();
  GUILayout::Box(Format("frame %.1f ms  mean %.1f  worst %.1f", last, mean, worst), box);
  // At least 33.4, about two frames at 60 per second, so small jitter does not fill the graph; a
  // 50 ms spike raises it to 50.
  engine::gui::GUIExtras::Graph(times, std::max(33.4f, worst), {GUILayout::Height(48)});
  GUILayout::Box(Format("draw calls %.0f  batches %.0f  cameras %.0f", frame.drawCalls, frame.batches, frame.cameras),
                 box);
  GUILayout::Box(Format("resources %.0f  asset memory %.1f KiB", static_cast<double>(reg.resources),
                        static_cast<double>(reg.assetBytes) / 1024.0),
                 box);
  std::string lines;
  for (const std::string& l : log_) lines += (lines.empty() ? "" : "\n") + l;
  GUILayout::Box(lines.empty() ? "(no log lines)" : lines, box);
  GUILayout::EndVertical();
  GUILayout::EndArea();
}

}  // namespace VDX
