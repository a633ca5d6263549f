// A bound manager call from a script that ends in a static Java method
// (SDKBridge.Instance.analyticManager:OnEvent(name, data) -> AnalyticsBridge.onEvent),
// side by side with the same static call made directly through JNI from C++
// (class and method looked up once, two jstrings made per call, as any hand-written
// bridge must). Both run on a real JVM against the build's doubles of the Android
// layer. Rounds alternate in interleaved pairs; the ratio of the medians per call
// is printed last and the program fails when the bound call costs more than 1.5
// times the direct one.
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "android/java_class.h"
#include "bench/common/verdict.h"
#include "android/java_vm.h"
#include "android/messenger.h"
#include "host/lua_bindings.h"
#include "lua/engine/engine_lua.h"
#include "lua/state.h"
#include "platform/lua_bindings.h"
#include "platform/sdk_bridge.h"

namespace {

constexpr int kCalls = 20000;
constexpr int kRounds = 31;  // the JVM's collector and compiler threads make single rounds noisy
constexpr double kLimit = 1.5;

JNIEnv* StartJvm() {
  std::string cp = std::string("-Djava.class.path=") + VDX_BENCH_JAVA_CLASSES;
  JavaVMOption options[2];
  options[0].optionString = cp.data();
  options[1].optionString = const_cast<char*>("-Xrs");
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = 2;
  args.options = options;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
  android::SetJavaVM(vm);
  return env;
}

template <class F>
double NanosPerCall(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  return ns / kCalls;
}

}  // namespace

int main(int argc, char** argv) {
  // --smoke: one round, the ratio printed without a verdict (the CI run).
  const bool smoke = vdxbench::TakeSmokeFlag(argc, argv);
  JNIEnv* env = StartJvm();
  if (!env) {
    std::fprintf(stderr, "platform_bridge_bench: could not start a Java VM\n");
    return 2;
  }
  lua::State::AddOpener("engine", &lua::RegisterEngineLua);
  VDX::AddHostLuaOpener();
  lua::State::AddOpener("platform", &VDX::RegisterPlatformLua);
  VDX::SDKBridge::Instance()->InitSDK(engine::RuntimePlatform::Android);
  lua::State state;
  state.DoString("local m = VDX.SDKBridge.Instance.analyticManager\n"
                 "function bound(n) for i = 1, n do m:OnEvent('g_level_end', '{\"level\":3}') end end");
  android::JavaClass calls("com.orbis.glint.Calls");

  jclass cls = env->FindClass("com/orbis/glint/AnalyticsBridge");
  jmethodID onEvent = env->GetStaticMethodID(cls, "onEvent", "(Ljava/lang/String;Ljava/lang/String;)V");
  if (!cls || !onEvent) {
    std::fprintf(stderr, "platform_bridge_bench: AnalyticsBridge.onEvent not on the class path\n");
    return 2;
  }
  auto direct = [&] {
    for (int i = 0; i < kCalls; ++i) {
      jstring name = env->NewStringUTF("g_level_end");
      jstring data = env->NewStringUTF("{\"level\":3}");
      env->CallStaticVoidMethod(cls, onEvent, name, data);
      if (env->ExceptionCheck()) env->ExceptionClear();
      env->DeleteLocalRef(name);
      env->DeleteLocalRef(data);
    }
  };
  auto bound = [&] { state.DoString("bound(" + std::to_string(kCalls) + ")"); };

  // Warm-up until the JIT has settled (about 200,000 calls of each side here):
  // the verdict is about the steady state a game reaches, not the first calls.
  for (int i = 0; i < (smoke ? 1 : 10); ++i) {
    direct();
    bound();
    calls.CallStatic("clear");
  }
  // Seconds per call, each side's round followed by a clear of the doubles' log.
  auto perCall = [&](auto& side) {
    double ns = NanosPerCall(side);
    calls.CallStatic("clear");
    return ns * 1e-9;
  };
  vdxbench::Comparison c;
  c.what = "bound manager call, per call";
  c.peer = "the same static call made directly through JNI";
  c.ours = [&] { return perCall(bound); };
  c.theirs = [&] { return perCall(direct); };
  c.target = kLimit;
  c.rounds = kRounds;
  return vdxbench::Compare(c, smoke);
}
