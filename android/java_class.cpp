/*
 * Runs static Java methods through JNI, keeping the class reference and method ids so that a
 * repeat call needs neither a JNI lookup nor a lock. A call passes through Lookup, which resolves
 * the class on demand and finds or adds the id, then through Invoke, which makes the call and
 * turns a pending Java exception into a C++ one. Writers hold mutex_ and publish through the
 * atomics class_ and listedCount_, which the lock-free path reads.
 */
#include "android/java_class.h"

#include <algorithm>

namespace android {

JavaClass::JavaClass(std::string className) : className_(std::move(className)) {
  std::replace(className_.begin(), className_.end(), '.', '/');
  dottedName_ = className_;
  std::replace(dottedName_.begin(), dottedName_.end(), '/', '.');
}

JavaClass::~JavaClass() {
  jclass cls = class_.load();
  // A handle that was never called holds no reference, and without a VM CurrentEnv would throw.
  if (!cls || !HasJavaVM()) return;
  try {
    CurrentEnv()->DeleteGlobalRef(cls);
  } catch (...) {
    // The VM is going away; nothing left to release.
  }
}

jclass JavaClass::Resolve(JNIEnv* env) {
  if (jclass cls = class_.load(std::memory_order_acquire)) return cls;
  jclass local = env->FindClass(className_.c_str());
  if (!local) ThrowIfJavaException(env, "class " + dottedName_);
  if (!local) throw JavaException("class " + dottedName_ + " not found", "java.lang.NoClassDefFoundError");
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  // The global reference keeps the class usable across calls and threads, so the local one can go
  // at once.
  env->DeleteLocalRef(local);
  class_.store(global, std::memory_order_release);
  return global;
}

jmethodID JavaClass::Lookup(JNIEnv* env, std::string_view method, const std::string& sig, jclass* cls) {
  // A method called before: found without a lock.
  if (jclass known = class_.load(std::memory_order_acquire)) {
    // Pairs with the release store below: entries under n are completely written and no longer
    // change.
    const std::size_t n = listedCount_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i) {
      // Signatures compare by address, so std::string and const char* arguments give separate
      // entries even though their signature text is equal.
      if (listed_[i].sig == &sig && listed_[i].name == method) {
        *cls = known;
        return listed_[i].id;
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  *cls = Resolve(env);
  // Scanned again because another thread may have added the method before this one got the lock.
  const std::size_t n = listedCount_.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < n; ++i)
    if (listed_[i].sig == &sig && listed_[i].name == method) return listed_[i].id;
  for (const Method& m : more_)
    if (m.sig == &sig && m.name == method) return m.id;
  std::string name(method);
  jmethodID id = env->GetStaticMethodID(*cls, name.c_str(), sig.c_str());
  if (!id) {
    env->ExceptionClear();
    throw JavaException("no static method " + dottedName_ + "." + name + sig, "java.lang.NoSuchMethodError");
  }
  if (n < kListed) {
    listed_[n] = Method{std::move(name), &sig, id};
    listedCount_.store(n + 1, std::memory_order_release);
  } else {
    // The 65th method lands here; push_back may move entries, so more_ is read only under the
    // lock.
    more_.push_back(Method{std::move(name), &sig, id});
  }
  return id;
}

detail::CallResult JavaClass::Invoke(JNIEnv* env, jclass cls, jmethodID id, std::string_view method, detail::Ret ret,
                                     const jvalue* argv) {
  // The context of an error message, made only when there is an error.
  struct Where {
    const std::string& cls;
    std::string_view method;
    operator std::string() const { return cls + "." + std::string(method); }
  } where{dottedName_, method};
  detail::CallResult result;
  switch (ret) {
    case detail::Ret::Void:
      env->CallStaticVoidMethodA(cls, id, argv);
      if (env->ExceptionCheck()) ThrowIfJavaException(env, where);
      break;
    case detail::Ret::String: {
      auto s = static_cast<jstring>(env->CallStaticObjectMethodA(cls, id, argv));
      // Checked before the result is converted, since most JNI calls are not allowed while an
      // exception is pending.
      if (env->ExceptionCheck()) ThrowIfJavaException(env, where);
      result.text = FromJavaString(env, s);  // a null String reads as empty
      if (s) env->DeleteLocalRef(s);
      break;
    }
    case detail::Ret::Int:
      result.number = env->CallStaticIntMethodA(cls, id, argv);
      if (env->ExceptionCheck()) ThrowIfJavaException(env, where);
      break;
    case detail::Ret::Long:
      result.number = env->CallStaticLongMethodA(cls, id, argv);
      if (env->ExceptionCheck()) ThrowIfJavaException(env, where);
      break;
    case detail::Ret::Bool:
      result.number = env->CallStaticBooleanMethodA(cls, id, argv) ? 1 : 0;
      if (env->ExceptionCheck()) ThrowIfJavaException(env, where);
      break;
  }
  return result;
}

}  // namespace android
