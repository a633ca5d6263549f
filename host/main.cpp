#include "host/main.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/display/window_ratio_lock.h"
#include "host/script_calls.h"
#include "host/scriptor_manager.h"
#include "host/subsystems.h"

namespace VDX {

namespace {
bool IsWindowsOrMacDesktop(engine::RuntimePlatform p) {
  using engine::RuntimePlatform;
  return p == RuntimePlatform::WindowsPlayer || p == RuntimePlatform::WindowsEditor ||
         p == RuntimePlatform::OSXPlayer || p == RuntimePlatform::OSXEditor;
}
}  // namespace

void EnterGame::Start() { engine::SceneManager::LoadScene(kMainScene); }

void Main::Start() {
  widthInPixels = static_cast<float>(engine::Screen::width());
  heightInPixels = static_cast<float>(engine::Screen::height());

  if (IsWindowsOrMacDesktop(engine::Application::platform())) {
    engine::Screen::SetResolution(640, 1136, false);
    auto* lock = gameObject()->AddComponent<engine::WindowRatioLock>();
    lock->SetRatio(9, 16);
  }
  if (engine::Screen::currentResolution().refreshRate > 110) engine::QualitySettings::set_vSyncCount(2);

  // Native services, the hot-update check, the registry, log capture.
  Subsystems::Get().Start();

  ScriptorManager::Instance();
  RunApplication();
}

void Main::RunApplication() {
  try {
    ScriptCalls::RequireApplication();
  } catch (const std::exception& e) {
    // A subsystem may move the run to a package whose scripts start (the hot
    // update's built-in package); the scripts then start once more from there,
    // in a new environment and a registry read from the new root.
    if (!Subsystems::Get().ScriptsFailed(e.what())) throw;
    ScriptorManager::ReallyRestartGame();
    Subsystems::Get().RestartRebuild();
    ScriptCalls::RequireApplication();
  }
  application = ScriptCalls::BindApplication();
}

void Main::Update() {
  if (application) application->update(engine::Time::deltaTime());

  float w = static_cast<float>(engine::Screen::width());
  float h = static_cast<float>(engine::Screen::height());
  if (w != widthInPixels || h != heightInPixels) {
    widthInPixels = w;
    heightInPixels = h;
    if (application) application->onSizeChange();
  }

  if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && application) application->onKeyBack();

  if (ScriptorManager::willRestart) {
    ScriptorManager::willRestart = false;
    Subsystems::Get().RestartRequested();
    StartCoroutine(DeferredRestart());
  }
}

engine::Task Main::DeferredRestart() {
  // One frame of grace: the old table gets this frame's lateUpdate and the next
  // frame's update; the rebuild then runs after that frame's updates.
  co_await engine::NextFrame{};
  application = nullptr;
  ScriptorManager::ReallyRestartGame();
  RestartGame();
}

void Main::RestartGame() {
  engine::Debug::Log("RestartGame");
  application = nullptr;
  Subsystems::Get().RestartRebuild();
  RunApplication();
}

void Main::LateUpdate() {
  if (application) application->lateUpdate(engine::Time::deltaTime());
}

void Main::OnApplicationPause(bool paused) {
  if (!application) return;
  if (paused) application->onEnterBackground();
  else application->onEnterForeground();
}

void Main::OnDestroy() { application = nullptr; }

void App::Restart() {
  ScriptorManager* manager = ScriptorManager::HasInstance() ? ScriptorManager::Instance() : nullptr;
  if (manager && manager->IsLuaRunning()) {
    // Called from a script: the environment it runs in is about to be closed,
    // so the restart runs once the script call has returned.
    engine::Player::Require().PostToMainThread([] { RestartNow(); });
    return;
  }
  RestartNow();
}

void App::RestartNow() {
  ScriptorManager* manager = ScriptorManager::HasInstance() ? ScriptorManager::Instance() : nullptr;
  if (manager && manager->LuaEnv()) ScriptCalls::GameManagerRestart();

  engine::GameObject* mainLogic = engine::GameObject::Find(Main::kObjectName);
  Main* main = mainLogic ? mainLogic->GetComponent<Main>() : nullptr;

  if (manager) {
    manager->DisposeLuaEnv();
    // Its object goes now rather than at the end of the frame, so that the new
    // entry component's start-up (possibly later in this frame) makes a new
    // manager instead of finding this one without an environment.
    engine::Object::DestroyImmediate(manager->gameObject());
  }

  if (!mainLogic) {
    engine::Debug::LogError("App.Restart: no scene object \"MainLogic\"");
    return;
  }
  if (main) engine::Object::DestroyImmediate(main);
  mainLogic->AddComponent<Main>();
}

}  // namespace VDX
