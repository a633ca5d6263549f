#include "engine/core/log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {

struct Message {
  std::string condition;
  std::string stackTrace;
  LogType type;
};

struct Subscriber {
  int token;
  LogHandler handler;
  std::atomic<bool> active{true};
};

constexpr unsigned Bit(LogType type) { return 1u << static_cast<unsigned>(type); }
constexpr unsigned kDefaultStackTraceMask = Bit(LogType::Error) | Bit(LogType::Assert) | Bit(LogType::Exception);

struct LogCenter {
  std::mutex mutex;  // guards subscribers, pending and the stderr stream
  std::vector<std::shared_ptr<Subscriber>> subscribers;
  int nextToken = 1;
  std::vector<Message> pending;  // logged on other threads, delivered at the next frame
  std::atomic<bool> stderrEnabled{true};
  // Errors, assertions and exceptions carry their stack; taking it for every
  // line costs tens of microseconds each (symbols are looked up), so plain
  // lines and warnings carry one only when asked for.
  std::atomic<unsigned> stackTraceMask{kDefaultStackTraceMask};
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
  // Main thread only: messages logged while a handler runs wait their turn, so
  // a handler that logs never re-enters the others.
  std::deque<Message> queue;
  bool delivering = false;
};

LogCenter& Center() {
  static LogCenter* center = new LogCenter();  // outlives static destructors that log
  return *center;
}

// Registered at load time so that the main thread is known before any player runs.
[[maybe_unused]] const bool kMainThreadKnown = [] {
  Center();
  return true;
}();

void WriteStderr(LogType type, std::string_view text) {
  LogCenter& c = Center();
  if (!c.stderrEnabled.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(c.mutex);
  std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void Deliver(Message msg) {
  LogCenter& c = Center();
  c.queue.push_back(std::move(msg));
  if (c.delivering) return;
  c.delivering = true;
  while (!c.queue.empty()) {
    Message m = std::move(c.queue.front());
    c.queue.pop_front();
    std::vector<std::shared_ptr<Subscriber>> subs;
    {
      std::lock_guard<std::mutex> lock(c.mutex);
      subs = c.subscribers;
    }
    for (auto& s : subs) {
      if (!s->active.load()) continue;
      try {
        s->handler(m.condition, m.stackTrace, m.type);
      } catch (const std::exception& e) {
        // Logging this through the log would call the same handler again.
        std::fprintf(stderr, "[Exception] log handler failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "[Exception] log handler failed\n");
      }
    }
  }
  c.delivering = false;
}

std::string Demangle(const char* line) {
  // glibc form: "binary(mangled+0x1f) [0xaddr]"
  std::string s(line);
  size_t open = s.find('('), plus = s.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return s;
  std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !name) return s;
  std::string out = s.substr(0, open + 1) + name + s.substr(plus);
  std::free(name);
  return out;
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

std::string CaptureStackTrace(int skip) {
  void* frames[64];
  int n = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, n);
  std::string out;
  if (!symbols) return out;
  for (int i = std::max(skip, 0); i < n; ++i) {
    out += Demangle(symbols[i]);
    out += '\n';
  }
  std::free(symbols);
  return out;
}

void Debug::LogType_(LogType type, std::string_view message) {
  LogCenter& c = Center();
  WriteStderr(type, message);
  Message m{std::string(message), {}, type};
  if (c.stackTraceMask.load(std::memory_order_relaxed) & Bit(type)) m.stackTrace = CaptureStackTrace(3);
  if (IsMainThread()) {
    Deliver(std::move(m));
  } else {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.pending.push_back(std::move(m));
  }
}

void Debug::Log(std::string_view message) { LogType_(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { LogType_(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { LogType_(LogType::Error, message); }
void Debug::LogException(std::string_view message) { LogType_(LogType::Exception, message); }
void Debug::LogAssertion(std::string_view message) { LogType_(LogType::Assert, message); }

int Debug::AddLogHandler(LogHandler handler) {
  LogCenter& c = Center();
  auto s = std::make_shared<Subscriber>();
  s->handler = std::move(handler);
  std::lock_guard<std::mutex> lock(c.mutex);
  s->token = c.nextToken++;
  c.subscribers.push_back(s);
  return s->token;
}

void Debug::RemoveLogHandler(int token) {
  LogCenter& c = Center();
  std::lock_guard<std::mutex> lock(c.mutex);
  for (auto it = c.subscribers.begin(); it != c.subscribers.end(); ++it) {
    if ((*it)->token == token) {
      (*it)->active = false;  // a delivery in progress skips it from now on
      c.subscribers.erase(it);
      return;
    }
  }
}

void Debug::SetStderrEnabled(bool enabled) { Center().stderrEnabled = enabled; }
bool Debug::StderrEnabled() { return Center().stderrEnabled; }

void Debug::SetStackTraceEnabled(LogType type, bool enabled) {
  if (enabled)
    Center().stackTraceMask.fetch_or(Bit(type));
  else
    Center().stackTraceMask.fetch_and(~Bit(type));
}

bool Debug::StackTraceEnabled(LogType type) { return Center().stackTraceMask.load() & Bit(type); }

void Debug::FlushPending() {
  if (!IsMainThread()) return;
  LogCenter& c = Center();
  std::vector<Message> batch;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    batch.swap(c.pending);
  }
  for (auto& m : batch) Deliver(std::move(m));
}

void Debug::SetMainThread() { Center().mainThread = std::this_thread::get_id(); }
bool Debug::IsMainThread() { return Center().mainThread.load() == std::this_thread::get_id(); }

}  // namespace engine
