// The route back from Java: the native method vdx.engine.EngineMessenger.sendMessage
// (object name, method name, text). Java may call it from any thread; the sink
// decides where the message goes. The host installs a sink that posts it to the
// engine player, which delivers it on the main thread at the next frame.
#pragma once
#include <jni.h>

#include <functional>
#include <string>

namespace android {

inline constexpr const char kMessengerJavaClass[] = "vdx/engine/EngineMessenger";

using MessageSink = std::function<void(const std::string& objectName, const std::string& method,
                                       const std::string& text)>;

// Replaces the sink (thread-safe). Without a sink, messages are dropped.
void SetMessageSink(MessageSink sink);

// Binds the native method of vdx.engine.EngineMessenger. Throws JavaException
// when the class is missing. JNI_OnLoad does this on a phone.
void RegisterMessengerNatives(JNIEnv* env);

// What the native method does (exposed for tests of the sink).
void DeliverFromJava(const std::string& objectName, const std::string& method, const std::string& text);

}  // namespace android
