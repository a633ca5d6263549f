/*
 * Holds the process's VM pointer, hands each thread its JNI environment, and converts strings and
 * exceptions between Java and C++. CurrentEnv depends on SetJavaVM having stored a VM, and leaves
 * a thread-local record when it attaches a thread so that the thread's end detaches it.
 * ThrowIfJavaException reads the throwable through the same string conversion that callers use for
 * results. Malformed text in either direction is replaced with U+FFFD instead of failing.
 */
#include "android/java_vm.h"

#include <atomic>
#include <string_view>

namespace android {
namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// Detaches a thread we attached, when the thread ends: a thread that exits while
// attached keeps the VM from shutting down.
struct ThreadAttachment {
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  ~ThreadAttachment() {
    // Both fields are set only after CurrentEnv attached the thread itself; a thread that Java
    // already attached is left alone.
    if (vm && env) vm->DetachCurrentThread();
  }
};
thread_local ThreadAttachment t_attachment;

// UTF-8 -> UTF-16; invalid sequences become U+FFFD.
std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  // The byte count is enough room: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 0x6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 0xE) { cp = c & 0x0F; len = 3; }
    else if ((c >> 3) == 0x1E) { cp = c & 0x07; len = 4; }
    else { out.push_back(0xFFFD); ++i; continue; }
    // A sequence cut off by the end of the text gives one U+FFFD for all its remaining bytes.
    if (i + len > s.size()) { out.push_back(0xFFFD); break; }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Skips the lead byte alone, so the byte that broke the sequence is read afresh: C3 41 gives
    // U+FFFD, then "A".
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    i += len;
    // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits give D83D
    // and lower ten bits DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Spreads the code point over one to four bytes, six bits in each continuation byte: U+20AC
// becomes E2 82 AC. FromJavaString replaces lone surrogates before calling this.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string CallToString(JNIEnv* env, jobject obj) {
  jclass cls = env->GetObjectClass(obj);
  jmethodID toString = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
  std::string text;
  if (toString) {
    auto s = static_cast<jstring>(env->CallObjectMethod(obj, toString));
    if (!env->ExceptionCheck()) text = FromJavaString(env, s);
    if (s) env->DeleteLocalRef(s);
  }
  // Covers both a failed method lookup and a toString that threw; the text is then empty and the
  // caller can go on using JNI.
  env->ExceptionClear();
  env->DeleteLocalRef(cls);
  return text;
}

}  // namespace

void SetJavaVM(JavaVM* vm) { g_vm.store(vm); }
JavaVM* GetJavaVM() { return g_vm.load(); }
bool HasJavaVM() { return g_vm.load() != nullptr; }

JNIEnv* CurrentEnv() {
  JavaVM* vm = g_vm.load();
  if (!vm) throw JavaException("no Java VM in this process", "");
  JNIEnv* env = nullptr;
  jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (rc == JNI_OK) return env;
  if (rc != JNI_EDETACHED) throw JavaException("unsupported JNI version", "");
  if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK || !env)
    throw JavaException("cannot attach thread to the Java VM", "");
  // Recorded only on this path, which arms the detach at thread exit.
  t_attachment.vm = vm;
  t_attachment.env = env;
  return env;
}

void ThrowIfJavaException(JNIEnv* env, const std::string& context) {
  if (!env->ExceptionCheck()) return;
  jthrowable error = env->ExceptionOccurred();
  // Must come before the calls below, which run Java code and may not start with an exception
  // pending. The local reference in error keeps the throwable reachable.
  env->ExceptionClear();
  std::string text = CallToString(env, error);
  std::string className;
  {
    jclass cls = env->GetObjectClass(error);
    // getName belongs to java.lang.Class, so its id is looked up there and then called on the
    // throwable's class object.
    jclass classClass = env->FindClass("java/lang/Class");
    jmethodID getName = classClass ? env->GetMethodID(classClass, "getName", "()Ljava/lang/String;") : nullptr;
    if (getName) {
      auto s = static_cast<jstring>(env->CallObjectMethod(cls, getName));
      if (!env->ExceptionCheck()) className = FromJavaString(env, s);
      if (s) env->DeleteLocalRef(s);
    }
    env->ExceptionClear();
    if (classClass) env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(cls);
  }
  env->DeleteLocalRef(error);
  throw JavaException(context.empty() ? text : context + ": " + text, className);
}

jstring NewJavaString(JNIEnv* env, const std::string& utf8) { return NewJavaString(env, utf8.data(), utf8.size()); }

jstring NewJavaString(JNIEnv* env, const char* utf8, std::size_t size) {
  // Plain ASCII without NUL reads the same in JNI's modified UTF-8: no UTF-16 copy.
  bool ascii = true;
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // A NUL inside the text would end NewStringUTF early, so such text takes the UTF-16 route,
    // which passes an explicit length.
    if (c == 0 || c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    // Takes no size and reads up to the NUL, hence the terminator that callers must provide.
    jstring s = env->NewStringUTF(utf8);
    if (!s) ThrowIfJavaException(env, "NewStringUTF");
    return s;
  }
  std::u16string u = ToUtf16(std::string_view(utf8, size));
  jstring s = env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
  if (!s) ThrowIfJavaException(env, "NewString");
  return s;
}

std::string FromJavaString(JNIEnv* env, jstring s) {
  if (!s) return {};
  jsize len = env->GetStringLength(s);
  const jchar* chars = env->GetStringChars(s, nullptr);
  if (!chars) return {};
  std::string out;
  out.reserve(static_cast<size_t>(len));
  for (jsize i = 0; i < len; ++i) {
    char32_t c = chars[i];
    // Joins a high and a low surrogate, testing the length before looking ahead: D83D DE00 gives
    // 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < len && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // lone surrogate
    }
    AppendUtf8(out, c);
  }
  env->ReleaseStringChars(s, chars);
  return out;
}

}  // namespace android
