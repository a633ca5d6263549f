// The entry component of test scenes, in place of Main: starts the native
// services and the resource registry (no hot-update check, no log capture, no
// restarts), runs "require 'TestApplicationDebug'" and drives the bound
// `Application` table every frame: update, size changes, the back key, late
// update, focus and pause.
#pragma once
#include <memory>

#include "engine/core/component.h"
#include "host/i_application.h"

namespace VDX {

class TestMain : public engine::Component {
 public:
  VDX_OBJECT_TYPE(TestMain, engine::Component)
  unsigned FrameHooks() const override { return kUpdate | kLateUpdate; }

  float widthInPixels = 0;
  float heightInPixels = 0;
  std::shared_ptr<IApplication> application;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;
};

// Hides its own object when it starts.
class TestHide : public engine::Component {
 public:
  VDX_OBJECT_TYPE(TestHide, engine::Component)
  unsigned FrameHooks() const override { return 0; }
  void Start() override;
};

}  // namespace VDX
