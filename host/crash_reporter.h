// Log capture: every message of the engine's main-thread log goes to the
// registered log handlers (the scripts' in-game console, for example), and
// errors and exceptions also go to the crash-reporting service of the native
// services, tagged with the player's tourist id, the build's debug flag and the
// active package's resource version.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "lua/ref.h"

namespace VDX {

// What log capture needs of the native services (NativeManager implements it).
class CrashServices {
 public:
  virtual ~CrashServices() = default;
  virtual std::string GetTouristID() = 0;
  virtual void ReportCrash(const std::string& err) = 0;
  virtual void setCrashUserId(const std::string& userId) = 0;
  virtual void setCrashString(const std::string& key, const std::string& value) = 0;
  virtual void setCrashBool(const std::string& key, bool value) = 0;
};

using LogActionFn = std::function<void(const std::string& logString, const std::string& stackTrace,
                                       engine::LogType type)>;

// A registered log handler: a host callback, or a script function (`script`
// then names it, so the same function unregisters it).
struct LogAction {
  LogActionFn call;
  lua::Ref script;
};
using LogActionPtr = std::shared_ptr<LogAction>;

class CrashReporter {
 public:
  static CrashReporter* Instance();
  static CrashReporter* GetInstance() { return Instance(); }

  // Where the native services are (the SDK bridge's current manager). Null: no
  // reports and no tags, handlers still run.
  static void SetServicesProvider(std::function<CrashServices*()> provider);

  // A new, empty handler list; the tween filter and the log subscription (each
  // installed once, whatever the number of calls); the three crash tags.
  void InitCrashReport();
  void HandleMessage(const std::string& logString, const std::string& logStackTrace, engine::LogType logType);
  // Throws std::logic_error before InitCrashReport.
  LogActionPtr RegistLogEvent(LogActionPtr action);
  LogActionPtr RegistLogEvent(LogActionFn fn);
  // Removes the first occurrence (the same action, or the same script function).
  bool UnRegistLogEvent(const LogActionPtr& action);
  void ClearLogActionList();
  static bool FilterTwirlLog(engine::LogType logType, const std::string& message);

  // Stops capture (tests, process end).
  void Uninstall();
  std::size_t HandlerCount() const { return _logActionList ? _logActionList->size() : 0; }

  static constexpr const char kErrorFormat[] = "Orbis Err: {0}\nStack: {1}";
  static constexpr const char kTweenError[] = "An error inside";

 private:
  std::optional<std::vector<LogActionPtr>> _logActionList;
  int logToken_ = 0;
  int filterToken_ = 0;
};

}  // namespace VDX
