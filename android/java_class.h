// Static Java calls by class name and method name.
//
//   android::JavaClass native("com.orbis.glint.NativeManager");
//   int code = native.CallStatic<int>("getVersionCode");
//   native.CallStatic("setCrashBool", std::string("DEBUG"), true);
//
// Arguments are std::string (or const char*), int and bool, mapped to Java String,
// int and boolean; results are void, std::string, int, std::int64_t (Java long) and
// bool. The JNI signature is built from the C++ types, so the Java method must
// have exactly these parameter and return types. A Java exception, a missing class
// or a missing method throws android::JavaException at the call site.
#pragma once
#include <jni.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "android/java_vm.h"

namespace android {

namespace detail {
template <class T> struct JavaType;
template <> struct JavaType<void> { static constexpr const char* sig = "V"; };
template <> struct JavaType<std::string> { static constexpr const char* sig = "Ljava/lang/String;"; };
template <> struct JavaType<const char*> { static constexpr const char* sig = "Ljava/lang/String;"; };
template <> struct JavaType<int> { static constexpr const char* sig = "I"; };
template <> struct JavaType<bool> { static constexpr const char* sig = "Z"; };
template <> struct JavaType<std::int64_t> { static constexpr const char* sig = "J"; };

template <class T> using Arg = std::conditional_t<std::is_array_v<std::remove_reference_t<T>>, const char*,
                                                  std::decay_t<T>>;

enum class Ret { Void, String, Int, Long, Bool };
template <class R> constexpr Ret RetKind() {
  if constexpr (std::is_void_v<R>) return Ret::Void;
  else if constexpr (std::is_same_v<R, std::string>) return Ret::String;
  else if constexpr (std::is_same_v<R, int>) return Ret::Int;
  else if constexpr (std::is_same_v<R, std::int64_t>) return Ret::Long;
  else if constexpr (std::is_same_v<R, bool>) return Ret::Bool;
}

// Result of a call, whichever kind was asked for.
struct CallResult {
  std::string text;
  std::int64_t number = 0;
};

// The local references a call makes (its argument strings), released however the
// call is left. Cheaper than a local frame for the few a call needs.
template <std::size_t N>
struct LocalRefs {
  JNIEnv* env;
  jobject refs[N > 0 ? N : 1];
  std::size_t count = 0;
  ~LocalRefs() {
    for (std::size_t i = 0; i < count; ++i) env->DeleteLocalRef(refs[i]);
  }
  jobject Keep(jobject o) { return refs[count++] = o; }
};

template <class Refs> jvalue ToJava(JNIEnv* env, Refs& refs, const std::string& s) {
  jvalue v;
  v.l = refs.Keep(NewJavaString(env, s.data(), s.size()));
  return v;
}
template <class Refs> jvalue ToJava(JNIEnv* env, Refs& refs, const char* s) {
  jvalue v;
  v.l = refs.Keep(NewJavaString(env, s ? s : "", s ? std::strlen(s) : 0));
  return v;
}
template <class Refs> jvalue ToJava(JNIEnv*, Refs&, int i) {
  jvalue v;
  v.i = i;
  return v;
}
template <class Refs> jvalue ToJava(JNIEnv*, Refs&, bool b) {
  jvalue v;
  v.z = b ? JNI_TRUE : JNI_FALSE;
  return v;
}
}  // namespace detail

class JavaClass {
 public:
  // "com.orbis.glint.NativeManager" (dots or slashes). The class is looked up on
  // the first call, so a handle can exist where the class does not.
  explicit JavaClass(std::string className);
  ~JavaClass();
  JavaClass(const JavaClass&) = delete;
  JavaClass& operator=(const JavaClass&) = delete;

  const std::string& className() const { return className_; }

  template <class R = void, class... Args>
  R CallStatic(std::string_view method, const Args&... args) {
    static_assert(sizeof...(Args) == 0 || (... && IsArg<detail::Arg<Args>>()),
                  "arguments are std::string, const char*, int or bool");
    static_assert(sizeof...(Args) <= 12, "JNI promises 16 local references per call");
    // The signature depends on the types only: built once per instantiation, and
    // its address tells the method cache's entries apart cheaply.
    static const std::string sig = [] {
      std::string s = "(";
      ((s += detail::JavaType<detail::Arg<Args>>::sig), ...);
      s += ")";
      s += detail::JavaType<R>::sig;
      return s;
    }();
    JNIEnv* env = CurrentEnv();
    jclass cls = nullptr;
    jmethodID id = Lookup(env, method, sig, &cls);
    // The argument strings are made straight from the caller's text and released
    // when the call returns or throws.
    detail::LocalRefs<sizeof...(Args)> refs{env, {}};
    jvalue values[sizeof...(Args) > 0 ? sizeof...(Args) : 1];
    std::size_t i = 0;
    ((values[i++] = detail::ToJava(env, refs, static_cast<const detail::Arg<Args>&>(args))), ...);
    (void)i;
    detail::CallResult r = Invoke(env, cls, id, method, detail::RetKind<R>(), sizeof...(Args) ? values : nullptr);
    if constexpr (std::is_void_v<R>) return;
    else if constexpr (std::is_same_v<R, std::string>) return r.text;
    else if constexpr (std::is_same_v<R, bool>) return r.number != 0;
    else return static_cast<R>(r.number);
  }

 private:
  template <class A> static constexpr bool IsArg() {
    return std::is_same_v<A, std::string> || std::is_same_v<A, const char*> ||
           std::is_same_v<A, int> || std::is_same_v<A, bool>;
  }
  // The method's id (looked up once per name and signature) and the class.
  jmethodID Lookup(JNIEnv* env, std::string_view method, const std::string& sig, jclass* cls);
  detail::CallResult Invoke(JNIEnv* env, jclass cls, jmethodID id, std::string_view method, detail::Ret ret,
                            const jvalue* args);
  jclass Resolve(JNIEnv* env);

  struct Method {
    std::string name;
    const std::string* sig = nullptr;  // the instantiation's own signature text
    jmethodID id = nullptr;
  };

  std::string className_;  // slash form for FindClass
  std::string dottedName_;
  std::mutex mutex_;  // held to resolve and to add; calls of known methods take no lock
  std::atomic<jclass> class_{nullptr};  // global reference
  // A class has a few dozen methods at most: a short list scanned by signature
  // address and name beats hashing the name on every call. Entries are written
  // once, under the lock, before the count that publishes them moves past them.
  static constexpr std::size_t kListed = 64;
  std::array<Method, kListed> listed_;
  std::atomic<std::size_t> listedCount_{0};
  std::vector<Method> more_;  // past kListed, under the lock
};

}  // namespace android
