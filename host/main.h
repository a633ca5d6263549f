// The entry of the game: `EnterGame` in the boot scene loads the main scene, whose
// object "MainLogic" carries `Main`. Main starts the native services, the
// hot-update check, the resource registry, log capture and the script host, runs
// the script module `Application`, forwards the per-frame, resize, back-key and
// pause events to it, and carries out both restarts.
#pragma once
#include <memory>

#include "engine/core/component.h"
#include "host/i_application.h"

namespace VDX {

class EnterGame : public engine::Component {
 public:
  VDX_OBJECT_TYPE(EnterGame, engine::Component)
  unsigned FrameHooks() const override { return 0; }
  void Start() override;
  static constexpr const char kMainScene[] = "VendrixScene";
};

class Main : public engine::Component {
 public:
  VDX_OBJECT_TYPE(Main, engine::Component)
  unsigned FrameHooks() const override { return kUpdate | kLateUpdate; }

  float widthInPixels = 0;
  float heightInPixels = 0;
  // The script table `Application`; null before start and while a restart runs.
  std::shared_ptr<IApplication> application;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // The rebuild step of the soft restart: binds the new `Application`.
  void RestartGame();

  static constexpr const char kObjectName[] = "MainLogic";

 private:
  engine::Task DeferredRestart();
  void RunApplication();
};

// Scripts' VDX.App.
class App {
 public:
  // Hard restart: the entry component is recreated and runs the whole start-up.
  static void Restart();
  // The steps themselves (Restart runs them at once when no script is running,
  // else right after the running script call).
  static void RestartNow();
};

}  // namespace VDX
