// The scene object "SDKMessenger" through which the Android layer talks back to
// the scripts: its SDKMessengerLogic runs each "CallLuaMsg" text as a Lua chunk.
// SDKBridge.CreateSDKMessenger() (scripts) creates it once per process.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace VDX {

class SDKMessengerLogic : public engine::Component {
 public:
  SDKMessengerLogic();
  VDX_OBJECT_TYPE(SDKMessengerLogic, engine::Component)
  unsigned FrameHooks() const override { return 0; }
  // Runs `msg` as the chunk "chunk" in the current script environment. An error
  // in the text goes to the engine log.
  void CallLuaMsg(const std::string& msg);
  void OnDestroy() override;
};

class SDKMessenger {
 public:
  static constexpr const char kObjectName[] = "SDKMessenger";
  static constexpr const char kMethod[] = "CallLuaMsg";
  static inline bool isInitSDKMessenger = false;

  // Creates the object (kept across scene loads) unless it exists; routes the
  // Android layer's messages to it.
  static void CreateSDKMessenger();
  static engine::GameObject* Object() { return object_.Get(); }

 private:
  static inline engine::Ref<engine::GameObject> object_;
};

}  // namespace VDX
