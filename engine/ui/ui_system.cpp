/*
 * Steps the UI once for a drawn frame. The constructor hooks into the render system, whose
 * before-render callback runs UpdateCanvases ahead of drawing; EndOfFrame runs it instead when
 * updatedThisFrame_ shows that no render did. UpdateCanvases goes from fades through listeners and
 * canvas sizing to rebuilds and batching, so a later stage works on what the earlier ones changed.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_batch.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

UISystem::UISystem() {
  renderListener_ = render::RenderSystem::AddBeforeRenderListener([this] { UpdateCanvases(); });
  overlayPass_ = render::RenderSystem::AddOverlayPass([] { DrawOverlayCanvases(); });
  collector_ = render::RenderSystem::AddCameraCollector(
      [](render::DrawList& list, const render::Camera& camera) { CollectCanvasesForCamera(list, camera); });
}

UISystem::~UISystem() { RemoveHooks(); }

// Zeroing the ids makes a second call harmless, which matters because both Shutdown and the
// destructor come here.
void UISystem::RemoveHooks() {
  for (int* id : {&renderListener_, &overlayPass_, &collector_}) {
    if (*id) render::RenderSystem::RemoveRenderHook(*id);
    *id = 0;
  }
}

UISystem* UISystem::Current() {
  Player* p = Player::Current();
  if (!p || !p->worldIfAny()) return nullptr;
  return &p->GetSystem<UISystem>();
}

void UISystem::PreLateUpdate() { updatedThisFrame_ = false; }

void UISystem::EndOfFrame() {
  // A frame that draws nothing (no renderer) still lays its UI out.
  if (!updatedThisFrame_) UpdateCanvases();
  updatedThisFrame_ = false;
}

void UISystem::Shutdown() {
  RemoveHooks();
  ReleaseCanvasGpu();
  layoutQueue = {};
  graphicQueue = {};
  fades.clear();
  willRender.clear();
}

void UISystem::UpdateCanvases() {
  updatedThisFrame_ = true;
  // Colour fades advance once per frame.
  if (!fades.empty()) {
    const float dt = Time::deltaTime(), udt = Time::unscaledDeltaTime();
    for (auto& f : fades) {
      Graphic* g = f.graphic.Get();
      if (!g) continue;
      f.elapsed += f.ignoreTimeScale ? udt : dt;
      // Capping t at 1 lands the last step on the target colour: with duration 0.5 and elapsed
      // 0.6, t is 1, not 1.2. Finished fades are erased after this loop, so that colour is still
      // written.
      float t = std::min(1.0f, f.elapsed / f.duration);
      g->canvasRenderer().SetColor(Color::LerpUnclamped(f.from, f.to, t));
    }
    fades.erase(std::remove_if(fades.begin(), fades.end(),
                               [](const Fade& f) { return !f.graphic.Get() || f.elapsed >= f.duration; }),
                fades.end());
  }
  auto listeners = willRender;  // a listener may remove itself
  for (auto& [id, fn] : listeners) {
    try {
      fn();
    } catch (const std::exception& e) {
      Debug::LogException(std::string("Canvas will-render listener: ") + e.what());
    }
  }
  // The copy keeps the loop valid if sizing a canvas enables or disables another and so edits the
  // list.
  auto cs = canvases;
  for (Canvas* c : cs) {
    if (!c->isRootCanvas()) continue;
    if (auto* scaler = c->GetComponent<CanvasScaler>()) scaler->Handle();
    c->UpdateRootRectInternal();
  }
  CanvasUpdateRegistry::PerformUpdate();
  BuildCanvasBatches();
}

}  // namespace engine::ui
