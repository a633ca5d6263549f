#include "android/java_class.h"

#include <algorithm>

namespace android {

JavaClass::JavaClass(std::string className) : className_(std::move(className)) {
  std::replace(className_.begin(), className_.end(), '.', '/');
  dottedName_ = className_;
  std::replace(dottedName_.begin(), dottedName_.end(), '/', '.');
}

JavaClass::~JavaClass() {
  if (!class_ || !HasJavaVM()) return;
  try {
    CurrentEnv()->DeleteGlobalRef(class_);
  } catch (...) {
    // The VM is going away; nothing left to release.
  }
}

jclass JavaClass::Resolve(JNIEnv* env) {
  if (class_) return class_;
  jclass local = env->FindClass(className_.c_str());
  if (!local) ThrowIfJavaException(env, "class " + dottedName_);
  if (!local) throw JavaException("class " + dottedName_ + " not found", "java.lang.NoClassDefFoundError");
  class_ = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return class_;
}

detail::CallResult JavaClass::Invoke(const std::string& method, const std::string& sig, detail::Ret ret,
                                     const std::vector<detail::CallArg>& args) {
  JNIEnv* env = CurrentEnv();
  jclass cls;
  jmethodID id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cls = Resolve(env);
    // Reused per thread: a call of a method seen before allocates nothing here.
    thread_local std::string key;
    key.assign(method).append(sig);
    auto it = methods_.find(key);
    if (it != methods_.end()) {
      id = it->second;
    } else {
      id = env->GetStaticMethodID(cls, method.c_str(), sig.c_str());
      if (!id) {
        env->ExceptionClear();
        throw JavaException("no static method " + dottedName_ + "." + method + sig, "java.lang.NoSuchMethodError");
      }
      methods_.emplace(key, id);
    }
  }

  // A local frame releases the argument strings and the result however we leave.
  if (env->PushLocalFrame(static_cast<jint>(args.size()) + 4) != 0) ThrowIfJavaException(env, "PushLocalFrame");
  struct FramePop {
    JNIEnv* env;
    ~FramePop() { env->PopLocalFrame(nullptr); }
  } pop{env};

  // Up to eight arguments without a heap block.
  jvalue small[8];
  std::vector<jvalue> large;
  jvalue* values = small;
  if (args.size() > 8) {
    large.resize(args.size());
    values = large.data();
  }
  for (size_t i = 0; i < args.size(); ++i) {
    switch (args[i].kind) {
      case detail::CallArg::kString: values[i].l = NewJavaString(env, args[i].text); break;
      case detail::CallArg::kInt: values[i].i = args[i].number; break;
      case detail::CallArg::kBool: values[i].z = args[i].number ? JNI_TRUE : JNI_FALSE; break;
    }
  }
  const jvalue* argv = args.empty() ? nullptr : values;
  // The context of an error message, made only when there is an error.
  struct Where {
    const std::string& cls;
    const std::string& method;
    operator std::string() const { return cls + "." + method; }
  } where{dottedName_, method};
  detail::CallResult result;
  switch (ret) {
    case detail::Ret::Void:
      env->CallStaticVoidMethodA(cls, id, argv);
      if (env->ExceptionCheck()) ThrowIfJavaException(env, where);
      break;
    case detail::Ret::String: {
      auto s = static_cast<jstring>(env->CallStaticObjectMethodA(cls, id, argv));
      if (env->ExceptionCheck()) ThrowIfJavaException(env, where);
      result.text = FromJavaString(env, s);  // a null String reads as empty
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
