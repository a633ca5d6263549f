// Entry point when the library is loaded by System.loadLibrary on a phone: keeps
// the VM and binds the messenger's native method. Desktop tests create their own
// VM and call SetJavaVM / RegisterMessengerNatives instead.
#include <jni.h>

#include <exception>

#include "android/java_vm.h"
#include "android/messenger.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  android::SetJavaVM(vm);
  try {
    android::RegisterMessengerNatives(android::CurrentEnv());
  } catch (const std::exception&) {
    return JNI_ERR;
  }
  return JNI_VERSION_1_6;
}
