/*
 * Starts the JVM inside the initializer of a function-local static, so it is created once even
 * with several threads calling, and is handed to the android layer before a caller receives the
 * pointer.
 */
#include "android/support/test_jvm.h"

#include <stdexcept>
#include <string>

#include "android/java_vm.h"
#include "android/messenger.h"

namespace vdx_test {

JavaVM* TestJavaVM() {
  static JavaVM* vm = [] {
    // Must stay alive until JNI_CreateJavaVM returns, since the option points at its characters.
    std::string cp = std::string("-Djava.class.path=") + VDX_TEST_JAVA_CLASSES;
    JavaVMOption options[2];
    options[0].optionString = const_cast<char*>(cp.c_str());
    options[1].optionString = const_cast<char*>("-Xrs");  // leave the process's signals alone
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK)
      throw std::runtime_error("JNI_CreateJavaVM failed");
    android::SetJavaVM(created);
    android::RegisterMessengerNatives(env);
    return created;
  }();
  return vm;
}

}  // namespace vdx_test
