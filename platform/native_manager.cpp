/*
 * Supplies the default answers that need the engine or host: build configuration, DeviceState and
 * the screen's safe area.
 */
#include "platform/native_manager.h"

#include <charconv>

#include "engine/core/application.h"
#include "host/build_config.h"
#include "platform/device_state.h"

namespace VDX {

namespace {
// Shortest text that reads back as the same float.
std::string FloatText(float v) {
  char buffer[32];
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc{} ? std::string(buffer, end) : std::string("0");
}
}  // namespace

std::string NativeManager::GetPackageName() {
  BuildConfig* config = BuildConfig::GetInstance();
  return config ? config->packageName : std::string();
}

std::string NativeManager::GetDeviceID() { return DeviceState::deviceName(); }

void NativeManager::CopyClipboardByText(const std::string& text) { DeviceState::clipboard() = text; }

std::string NativeManager::FormatSafeArea(float screenHeight, float safeY, float safeHeight) {
  // With screenHeight 2400, safeY 60 and safeHeight 2240, top is 2400 - 2300 = 100 and the text is
  // "100/0/60/0".
  const float top = screenHeight - (safeHeight + safeY);
  const float bottom = safeY;
  return FloatText(top) + "/" + FloatText(0.0f) + "/" + FloatText(bottom) + "/" + FloatText(0.0f);
}

std::string NativeManager::GetSafeArea() {
  const engine::Rect area = engine::Screen::safeArea();
  return FormatSafeArea(static_cast<float>(engine::Screen::height()), area.y, area.height);
}

}  // namespace VDX
