#include "host/sdk_messenger.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/script_calls.h"
#ifdef VDX_HOST_WITH_ANDROID
#include "android/messenger.h"
#endif

namespace VDX {

SDKMessengerLogic::SDKMessengerLogic() {
  RegisterMessage(SDKMessenger::kMethod, [this](const std::string& text) { CallLuaMsg(text); });
}

void SDKMessengerLogic::CallLuaMsg(const std::string& msg) {
  try {
    ScriptCalls::RunAndroidMessage(msg);
  } catch (const std::exception& e) {
    engine::Debug::LogException(e.what());
  }
}

void SDKMessengerLogic::OnDestroy() {
#ifdef VDX_HOST_WITH_ANDROID
  // The player the route posts to may be going away with this object.
  android::SetMessageSink(nullptr);
#endif
}

void SDKMessenger::CreateSDKMessenger() {
  // Once per process; the object is only made again if the world that held it is
  // gone (a new player), never while it lives.
  if (isInitSDKMessenger && object_) return;
  engine::GameObject* go = engine::GameObject::Create(kObjectName);
  engine::Object::DontDestroyOnLoad(go);
  go->AddComponent<SDKMessengerLogic>();
  object_ = go;
  isInitSDKMessenger = true;
#ifdef VDX_HOST_WITH_ANDROID
  engine::Player* player = &engine::Player::Require();
  android::SetMessageSink([player](const std::string& object, const std::string& method, const std::string& text) {
    player->PostMessage(object, method, text);
  });
#endif
}

}  // namespace VDX
