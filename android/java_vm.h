// The process's Java VM and per-thread JNI environments.
//
// On a phone the VM is the app's own and reaches us through JNI_OnLoad; desktop
// tests create one and hand it over with SetJavaVM.
#pragma once
#include <jni.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace android {

// A Java exception thrown by a called method, or a class or method that does not
// exist. `javaClassName` is the Java throwable's class ("java.lang.NoSuchMethodError").
class JavaException : public std::runtime_error {
 public:
  JavaException(const std::string& message, std::string javaClassName)
      : std::runtime_error(message), javaClassName_(std::move(javaClassName)) {}
  const std::string& javaClassName() const { return javaClassName_; }

 private:
  std::string javaClassName_;
};

void SetJavaVM(JavaVM* vm);
JavaVM* GetJavaVM();
bool HasJavaVM();

// The calling thread's JNI environment; attaches the thread to the VM on first use
// (and detaches it when the thread ends). Throws JavaException without a VM.
JNIEnv* CurrentEnv();

// If a Java exception is pending: clears it and throws it as a JavaException whose
// message is the throwable's toString(), prefixed with `context` when given.
void ThrowIfJavaException(JNIEnv* env, const std::string& context = {});

// Conversions between UTF-8 and Java strings. JNI's own *StringUTF calls use
// "modified" UTF-8, which mangles characters outside the BMP (emoji), so these go
// through UTF-16. A null jstring reads as empty.
jstring NewJavaString(JNIEnv* env, const std::string& utf8);
// The same over `size` bytes of text that has a NUL right after them (as a
// std::string's data or a C string has).
jstring NewJavaString(JNIEnv* env, const char* utf8, std::size_t size);
std::string FromJavaString(JNIEnv* env, jstring s);

}  // namespace android
