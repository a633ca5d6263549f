/*
 * Carries messages from a Java native method to a replaceable C++ sink. RegisterMessengerNatives
 * binds NativeSendMessage, which converts the three strings and passes them to DeliverFromJava on
 * the calling Java thread. The sink is shared state: g_sinkMutex guards the pointer, not the call
 * through it.
 */
#include "android/messenger.h"

#include <exception>
#include <memory>
#include <mutex>

#include "android/java_vm.h"

namespace android {
namespace {

std::mutex g_sinkMutex;
std::shared_ptr<MessageSink> g_sink;

void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring objectName, jstring method, jstring text) {
  // No C++ exception may unwind into the JVM: turn it into a Java one.
  std::string error;
  try {
    DeliverFromJava(FromJavaString(env, objectName), FromJavaString(env, method), FromJavaString(env, text));
    return;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown native error";
  }
  jclass runtime = env->FindClass("java/lang/RuntimeException");
  // The Java exception is raised once this function returns. If FindClass fails, its own exception
  // is pending instead.
  if (runtime) env->ThrowNew(runtime, error.c_str());
}

}  // namespace

void SetMessageSink(MessageSink sink) {
  // An empty function becomes a null pointer, so delivery has one test for "no sink".
  auto p = sink ? std::make_shared<MessageSink>(std::move(sink)) : nullptr;
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_sink = std::move(p);
}

void DeliverFromJava(const std::string& objectName, const std::string& method, const std::string& text) {
  std::shared_ptr<MessageSink> sink;
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    // The copy keeps the sink alive if it is replaced during delivery, and calling it outside the
    // lock lets it call SetMessageSink without deadlock.
    sink = g_sink;
  }
  if (sink) (*sink)(objectName, method, text);
}

void RegisterMessengerNatives(JNIEnv* env) {
  jclass cls = env->FindClass(kMessengerJavaClass);
  if (!cls) ThrowIfJavaException(env, "messenger class");
  if (!cls) throw JavaException("messenger class not found", "java.lang.NoClassDefFoundError");
  JNINativeMethod methods[] = {
      {const_cast<char*>("sendMessage"),
       const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
       reinterpret_cast<void*>(&NativeSendMessage)},
  };
  jint rc = env->RegisterNatives(cls, methods, 1);
  env->DeleteLocalRef(cls);
  if (rc != JNI_OK) ThrowIfJavaException(env, "RegisterNatives");
}

}  // namespace android
