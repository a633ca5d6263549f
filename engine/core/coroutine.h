// Frame-stepped tasks on C++20 coroutines. A task is started on a component
// (Component::StartCoroutine) and resumed by the frame loop; it never runs on
// another thread.
//
//   engine::Task Blink(MyComp* self) {
//     co_await engine::WaitForSeconds{0.5f};  // scaled time
//     co_await engine::NextFrame{};
//     co_await engine::WaitForEndOfFrame{};
//     co_await engine::WaitUntilDone{op};     // an AsyncOperation
//     co_await engine::WaitUntil{[&]{ return ready; }};
//     co_await OtherTask();                   // runs the child, resumes when it ends
//   }
#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/core/async_operation.h"

namespace engine {

class Component;
struct CoroutineState;

// What a suspended task waits for.
struct WaitCondition {
  enum Kind { kNextFrame, kScaledSeconds, kRealtimeSeconds, kEndOfFrame, kUntil, kAsync, kChild, kFixedUpdate };
  Kind kind = kNextFrame;
  double until = 0;                                  // time reached for the seconds kinds
  std::function<bool()> predicate;                   // kUntil
  AsyncOperationPtr operation;                       // kAsync
  std::shared_ptr<CoroutineState> child;             // kChild
  static WaitCondition Of(Kind k) {
    WaitCondition c;
    c.kind = k;
    return c;
  }
};

class Task {
 public:
  struct promise_type {
    std::weak_ptr<CoroutineState> state;  // the scheduler's record (set at start)
    WaitCondition wait;
    std::exception_ptr error;
    Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Task& operator=(Task&& o) noexcept {
    if (this != &o) { Reset(); handle_ = o.handle_; o.handle_ = nullptr; }
    return *this;
  }
  ~Task() { Reset(); }
  Handle Release() { Handle h = handle_; handle_ = nullptr; return h; }
  bool valid() const { return static_cast<bool>(handle_); }

  // co_await on a task runs it as a child of the awaiting task.
  struct ChildAwaiter;
  ChildAwaiter operator co_await() &&;

 private:
  void Reset() { if (handle_) { handle_.destroy(); handle_ = nullptr; } }
  Handle handle_{};
};

// A handle to a running task; stopping it destroys its frame at once.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(std::weak_ptr<CoroutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  const std::weak_ptr<CoroutineState>& state() const { return state_; }

 private:
  std::weak_ptr<CoroutineState> state_;
};

namespace detail {
// Stores the condition in the current task's promise and suspends.
struct WaitAwaiter {
  WaitCondition cond;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept { h.promise().wait = std::move(cond); }
  void await_resume() const noexcept {}
};
// Starts a child coroutine and returns its state (scheduler side).
std::shared_ptr<CoroutineState> StartChild(Task::Handle parent, Task::Handle child);
double ScaledTimeNow();
double RealtimeNow();
}  // namespace detail

// The waits with members have constructors on purpose: GCC 12 destroys an
// aggregate (or a lambda closure) created in a co_await expression twice, which
// corrupts the reference count of a shared_ptr or std::function member. With a
// constructor `co_await WaitUntilDone{op}` is safe. For the same reason a lambda
// written inside the co_await expression must capture only pointers, references
// or plain values; name the wait first when it must own something:
//   WaitUntil until{[keep = op] { return keep->isDone(); }};
//   co_await until;
struct NextFrame {
  detail::WaitAwaiter operator co_await() const { return {WaitCondition::Of(WaitCondition::kNextFrame)}; }
};
struct WaitForEndOfFrame {
  detail::WaitAwaiter operator co_await() const { return {WaitCondition::Of(WaitCondition::kEndOfFrame)}; }
};
struct WaitForFixedUpdate {
  detail::WaitAwaiter operator co_await() const { return {WaitCondition::Of(WaitCondition::kFixedUpdate)}; }
};
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  detail::WaitAwaiter operator co_await() const {
    WaitCondition c = WaitCondition::Of(WaitCondition::kScaledSeconds);
    c.until = detail::ScaledTimeNow() + seconds;
    return {std::move(c)};
  }
};
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  detail::WaitAwaiter operator co_await() const {
    WaitCondition c = WaitCondition::Of(WaitCondition::kRealtimeSeconds);
    c.until = detail::RealtimeNow() + seconds;
    return {std::move(c)};
  }
};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  detail::WaitAwaiter operator co_await() const {
    WaitCondition c = WaitCondition::Of(WaitCondition::kUntil);
    c.predicate = predicate;
    return {std::move(c)};
  }
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  detail::WaitAwaiter operator co_await() const {
    WaitCondition c = WaitCondition::Of(WaitCondition::kUntil);
    auto p = predicate;
    c.predicate = [p] { return !p(); };
    return {std::move(c)};
  }
};
struct WaitUntilDone {
  explicit WaitUntilDone(AsyncOperationPtr op) : operation(std::move(op)) {}
  WaitUntilDone(const WaitUntilDone&) = default;
  WaitUntilDone(WaitUntilDone&&) noexcept = default;
  AsyncOperationPtr operation;
  detail::WaitAwaiter operator co_await() const {
    WaitCondition c = WaitCondition::Of(WaitCondition::kAsync);
    c.operation = operation;
    return {std::move(c)};
  }
};

struct Task::ChildAwaiter {
  Task::Handle child;
  bool await_ready() const noexcept { return !child; }
  void await_suspend(Task::Handle parent) {
    WaitCondition c = WaitCondition::Of(WaitCondition::kChild);
    c.child = detail::StartChild(parent, child);
    parent.promise().wait = std::move(c);
  }
  void await_resume() const noexcept {}
};
inline Task::ChildAwaiter Task::operator co_await() && { return ChildAwaiter{Release()}; }

}  // namespace engine
