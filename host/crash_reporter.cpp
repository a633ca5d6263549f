/*
 * Routes engine log messages to the crash service and to registered handlers. InitCrashReport must
 * run first: it creates the handler list, tags the crash service and subscribes HandleMessage to
 * the log, and Uninstall undoes the list and subscriptions. The services are reached through one
 * shared provider function, which may be absent.
 */
#include "host/crash_reporter.h"

#include <stdexcept>

#include "engine/tween/tween.h"
#include "host/build_config.h"
#include "resources/res_manager.h"

namespace VDX {

namespace {
// A function-local static is built on first use, so SetServicesProvider may be called during
// static initialization of another file.
std::function<CrashServices*()>& ServicesProvider() {
  static std::function<CrashServices*()> provider;
  return provider;
}
// The provider is asked again for each use and its result is not cached, so a replaced service
// object is picked up at the next message.
CrashServices* Services() { return ServicesProvider() ? ServicesProvider()() : nullptr; }
}  // namespace

CrashReporter* CrashReporter::Instance() {
  static CrashReporter reporter;
  return &reporter;
}

void CrashReporter::SetServicesProvider(std::function<CrashServices*()> provider) {
  ServicesProvider() = std::move(provider);
}

void CrashReporter::InitCrashReport() {
  // Replaces any existing list, so handlers registered before a repeated call are dropped and must
  // register again.
  _logActionList.emplace();
  // A hard restart runs this again: one filter and one subscription stay, so a
  // message is never reported twice.
  if (filterToken_) engine::Twirl::RemoveLogFilter(filterToken_);
  filterToken_ = engine::Twirl::AddLogFilter(&CrashReporter::FilterTwirlLog);
  // Errors always carry their stack; in a debug build every line does, for
  // the scripts' consoles (taking it costs tens of microseconds a line).
  BuildConfig* buildConfig = BuildConfig::GetInstance();
  const bool everyStack = buildConfig && buildConfig->debug;
  engine::Debug::SetStackTraceEnabled(engine::LogType::Warning, everyStack);
  engine::Debug::SetStackTraceEnabled(engine::LogType::Log, everyStack);
  // Tags are set only when the services exist at this moment; a provider set later gets them at
  // the next InitCrashReport.
  if (CrashServices* services = Services()) {
    services->setCrashUserId(services->GetTouristID());
    BuildConfig* config = buildConfig;
    services->setCrashBool("DEBUG", config && config->debug);
    // Without a ResManager instance the tag is "0".
    const int version = ResManager::HasInstance() ? ResManager::Instance()->Versions() : 0;
    services->setCrashString("RES_VERSION", std::to_string(version));
  }
  if (logToken_) engine::Debug::RemoveLogHandler(logToken_);
  logToken_ = engine::Debug::AddLogHandler(
      [this](const std::string& text, const std::string& stack, engine::LogType type) {
        HandleMessage(text, stack, type);
      });
}

// A zero token means not installed, so a second call removes nothing. Resetting the list makes
// RegistLogEvent throw again until the next InitCrashReport.
void CrashReporter::Uninstall() {
  if (logToken_) engine::Debug::RemoveLogHandler(logToken_);
  if (filterToken_) engine::Twirl::RemoveLogFilter(filterToken_);
  logToken_ = filterToken_ = 0;
  _logActionList.reset();
}

void CrashReporter::HandleMessage(const std::string& logString, const std::string& logStackTrace,
                                  engine::LogType logType) {
  // Reporting comes before the list check, so it does not depend on handlers. An error is sent
  // with its stack; a warning is sent only if it contains kTweenError, and then as the bare text.
  if (logType == engine::LogType::Error || logType == engine::LogType::Exception) {
    if (CrashServices* services = Services())
      services->ReportCrash("Orbis Err: " + logString + "\nStack: " + logStackTrace);
  } else if (logType == engine::LogType::Warning && logString.find(kTweenError) != std::string::npos) {
    if (CrashServices* services = Services()) services->ReportCrash(logString);
  }
  if (!_logActionList) return;
  // A snapshot: a handler may register, unregister or clear while it runs.
  const std::vector<LogActionPtr> handlers = *_logActionList;
  // The copied pointers keep each action alive through the loop. A handler unregistered by an
  // earlier one is therefore still called for this message, and one added meanwhile waits for the
  // next.
  for (const LogActionPtr& action : handlers) {
    if (action && action->call) action->call(logString, logStackTrace, logType);
  }
}

LogActionPtr CrashReporter::RegistLogEvent(LogActionPtr action) {
  if (!_logActionList) throw std::logic_error("CrashReporter.RegistLogEvent: InitCrashReport has not run");
  _logActionList->push_back(action);
  return action;
}

// The wrapper has no script reference, so only the returned pointer can unregister this callback;
// the caller has to keep it.
LogActionPtr CrashReporter::RegistLogEvent(LogActionFn fn) {
  return RegistLogEvent(std::make_shared<LogAction>(LogAction{std::move(fn), {}}));
}

bool CrashReporter::UnRegistLogEvent(const LogActionPtr& action) {
  if (!_logActionList || !action) return false;
  for (auto it = _logActionList->begin(); it != _logActionList->end(); ++it) {
    // Both script references must be set before they are compared; otherwise two host callbacks,
    // whose references are both empty, could be taken for the same handler.
    const bool same = *it == action || (action->script && (*it)->script && (*it)->script == action->script);
    if (same) {
      _logActionList->erase(it);
      return true;
    }
  }
  return false;
}

// The list stays in place, only empty, so handlers can register again without another
// InitCrashReport.
void CrashReporter::ClearLogActionList() {
  if (_logActionList) _logActionList->clear();
}

bool CrashReporter::FilterTwirlLog(engine::LogType, const std::string& message) {
  return message.find(kTweenError) != std::string::npos;
}

}  // namespace VDX
