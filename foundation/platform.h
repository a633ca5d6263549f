// The platform this binary was built for (fixed at compile time; the engine's
// run-time platform setting is engine::Application::platform()).
#pragma once

namespace VDX {

class Platform {
 public:
#if defined(__ANDROID__)
  static constexpr bool IsAndroid = true;
  static constexpr bool IsiOS = false;
  static constexpr bool IsStandardAlone = false;
#elif defined(__APPLE__) && defined(VDX_TARGET_IOS)
  static constexpr bool IsAndroid = false;
  static constexpr bool IsiOS = true;
  static constexpr bool IsStandardAlone = false;
#else
  static constexpr bool IsAndroid = false;
  static constexpr bool IsiOS = false;
  static constexpr bool IsStandardAlone = true;
#endif
  static constexpr bool IsEditor = false;
};

}  // namespace VDX
