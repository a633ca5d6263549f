/*
 * Drives a script application through the engine's component callbacks. Start brings up the
 * subsystems, runs the script and only then binds the application; the other callbacks forward to
 * it and skip it while the pointer is null. The last known screen size is kept here to detect
 * changes.
 */
#include "debugtools/test_main.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "foundation/log.h"
#include "host/script_calls.h"
#include "host/scriptor_manager.h"
#include "host/subsystems.h"

namespace VDX {

void TestMain::Start() {
  widthInPixels = static_cast<float>(engine::Screen::width());
  heightInPixels = static_cast<float>(engine::Screen::height());
  Subsystems& subsystems = Subsystems::Get();
  // Services start before the registry, in the order listed; a slot without a start function is
  // skipped.
  for (SubsystemSlot slot : {SubsystemSlot::NativeServices, SubsystemSlot::ResourceRegistry})
    if (subsystems.At(slot).start) subsystems.At(slot).start();
  ScriptorManager::Instance();
  ScriptCalls::RequireTestApplicationDebug();
  application = ScriptCalls::BindApplication();
}

void TestMain::Update() {
  if (application) application->update(engine::Time::deltaTime());
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  // Exact comparison works because both sides come from the same cast. The new size is stored
  // before the callback, so one change is reported once.
  if (w != widthInPixels || h != heightInPixels) {
    widthInPixels = w;
    heightInPixels = h;
    if (application) application->onSizeChange();
  }
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && application) application->onKeyBack();
}

void TestMain::LateUpdate() {
  if (application) application->lateUpdate(engine::Time::deltaTime());
}

void TestMain::OnApplicationFocus(bool focused) {
  Log::I(std::string("OnApplicationFocus") + (focused ? "True" : "False"));
  if (!application) return;
  if (focused) application->onEnterForeground();
  else application->onEnterBackground();
}

// The flag has the opposite sense to focus: true means background. The two events are not merged,
// so losing focus and pausing each call onEnterBackground.
void TestMain::OnApplicationPause(bool paused) {
  Log::I(std::string("OnApplicationPause") + (paused ? "True" : "False"));
  if (!application) return;
  if (paused) application->onEnterBackground();
  else application->onEnterForeground();
}

// Later callbacks find a null pointer and forward nothing.
void TestMain::OnDestroy() { application = nullptr; }

void TestHide::Start() { gameObject()->SetActive(false); }

}  // namespace VDX
