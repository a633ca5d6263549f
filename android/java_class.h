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

#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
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

// One argument as the call sees it: kept as text until the call makes a jstring.
struct CallArg {
  enum Kind { kString, kInt, kBool } kind;
  std::string text;
  int number = 0;
};
inline CallArg MakeArg(const std::string& s) { return {CallArg::kString, s, 0}; }
inline CallArg MakeArg(const char* s) { return {CallArg::kString, s ? s : "", 0}; }
inline CallArg MakeArg(int v) { return {CallArg::kInt, {}, v}; }
inline CallArg MakeArg(bool v) { return {CallArg::kBool, {}, v ? 1 : 0}; }

// Result of a call, whichever kind was asked for.
struct CallResult {
  std::string text;
  std::int64_t number = 0;
};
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
  R CallStatic(const std::string& method, const Args&... args) {
    static_assert(sizeof...(Args) == 0 || (... && IsArg<detail::Arg<Args>>()),
                  "arguments are std::string, const char*, int or bool");
    // The signature depends on the types only: built once per instantiation.
    static const std::string sig = [] {
      std::string s = "(";
      ((s += detail::JavaType<detail::Arg<Args>>::sig), ...);
      s += ")";
      s += detail::JavaType<R>::sig;
      return s;
    }();
    std::vector<detail::CallArg> list{detail::MakeArg(args)...};
    detail::CallResult r = Invoke(method, sig, detail::RetKind<R>(), list);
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
  detail::CallResult Invoke(const std::string& method, const std::string& sig, detail::Ret ret,
                            const std::vector<detail::CallArg>& args);
  jclass Resolve(JNIEnv* env);

  std::string className_;  // slash form for FindClass
  std::string dottedName_;
  std::mutex mutex_;
  jclass class_ = nullptr;  // global reference
  std::unordered_map<std::string, jmethodID> methods_;  // name + signature
};

}  // namespace android
