/*
 * Adds the platform flags to the command line and applies their values in two stages. Add ties the
 * flags to the fields, parsing fills them, and Apply then hands over the device values and may
 * start a Java VM. ApplyScreen comes later because it changes the screen that the player sets up.
 * Values are checked when applied, not when parsed, and a bad one ends in a std::runtime_error.
 */
#include "app/player/platform_options.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/core/application.h"
#ifdef VDX_PLAYER_WITH_PLATFORM
#include "platform/device_state.h"
#include "platform/platform_trace.h"
#endif
#ifdef VDX_PLAYER_WITH_JVM
#include <jni.h>

#include "android/java_vm.h"
#include "android/messenger.h"
#endif

namespace vdx_player {

// CLI11 keeps references to these fields, so the object must stay where it is until parsing is
// done.
void PlatformOptions::Add(CLI::App& cli) {
  cli.add_option("--java-classpath", javaClassPath,
                 "With --platform android: class path of the Android layer's com.orbis.glint classes "
                 "(':'-separated), run in a JVM inside the player");
  cli.add_option("--safe-area", safeArea, "Safe area X,Y,W,H in pixels, origin bottom left");
  cli.add_option("--device-name", deviceName, "Device name the desktop services report");
  cli.add_option("--clipboard", clipboard, "Initial text of the simulated clipboard");
  cli.add_flag("--trace-platform", trace, "Log every platform call (manager, operation, arguments, result)");
}

namespace {
#ifdef VDX_PLAYER_WITH_JVM
void StartJvm(const std::string& classPath) {
  // The option below points into this string, so it must live until the VM has been created.
  std::string cp = "-Djava.class.path=" + classPath;
  JavaVMOption options[2];
  options[0].optionString = cp.data();
  options[1].optionString = const_cast<char*>("-Xrs");  // the player keeps its own signal handlers
  // Zeroed, so ignoreUnrecognized is false and an option the VM does not know makes the creation
  // fail.
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = 2;
  args.options = options;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK)
    throw std::runtime_error("could not start a Java VM");
  // The env pointer is valid only on the thread that created the VM, so the natives are registered
  // here, on that same thread.
  android::SetJavaVM(vm);
  // Answers from Java go through the engine's messenger class, which must be on
  // the class path beside the layer's classes.
  android::RegisterMessengerNatives(env);
}
#endif
}  // namespace

void PlatformOptions::Apply(bool android) const {
#ifdef VDX_PLAYER_WITH_PLATFORM
  // An empty name keeps the device's default. The clipboard and the trace switch are set either
  // way, to empty and off when their flags are absent.
  if (!deviceName.empty()) VDX::DeviceState::deviceName() = deviceName;
  VDX::DeviceState::clipboard() = clipboard;
  VDX::PlatformTrace::enabled() = trace;
#endif
  if (!javaClassPath.empty()) {
    if (!android) throw std::runtime_error("--java-classpath needs --platform android");
#ifdef VDX_PLAYER_WITH_JVM
    StartJvm(javaClassPath);
#else
    throw std::runtime_error("--java-classpath: this player was built without a JDK");
#endif
  } else if (android) {
    // Only a warning: the run goes on without a VM.
    std::fprintf(stderr, "player: --platform android without --java-classpath: the Android services "
                         "will fail; the desktop defaults answer only on other platforms\n");
  }
}

void PlatformOptions::ApplyScreen() const {
  if (safeArea.empty()) return;
  std::vector<float> v;
  std::stringstream in(safeArea);
  std::string part;
  while (std::getline(in, part, ',')) {
    try {
      std::size_t used = 0;
      v.push_back(std::stof(part, &used));
      // stof stops at the first character it cannot use: "12px" gives used = 2 of 4 and is
      // refused. The throw lands in the catch below, which reports the whole option text.
      if (used != part.size()) throw std::invalid_argument(part);
    } catch (const std::exception&) {
      throw std::runtime_error("--safe-area: '" + safeArea + "' is not X,Y,W,H");
    }
  }
  // "0,34,720,1200" means x 0, y 34, width 720, height 1200. A size of zero passes, a negative one
  // does not; X and Y may be negative.
  if (v.size() != 4 || v[2] < 0 || v[3] < 0) throw std::runtime_error("--safe-area: '" + safeArea + "' is not X,Y,W,H");
  engine::Screen::SimulateSafeArea({v[0], v[1], v[2], v[3]});
}

}  // namespace vdx_player
