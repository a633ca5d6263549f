// The task scheduler of the world: frame-stepped tasks resumed at their phase of
// the frame, children that resume their parent when they end, and stops that are
// safe from inside the task being stopped.
#include "engine/core/coroutine.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

CoroutineState::~CoroutineState() {
  if (handle) handle.destroy();
}

bool Coroutine::IsRunning() const {
  auto s = state_.lock();
  return s && !s->finished;
}

namespace detail {
std::shared_ptr<CoroutineState> StartChild(Task::Handle parent, Task::Handle child) {
  World& w = RequireWorld();
  auto ps = parent.promise().state.lock();
  Component* owner = ps ? ps->owner : nullptr;
  return w.StartTask(owner, child, ps);
}
}  // namespace detail

std::shared_ptr<CoroutineState> World::StartTask(Component* owner, Task::Handle handle,
                                                 std::weak_ptr<CoroutineState> parent) {
  auto s = std::make_shared<CoroutineState>();
  s->handle = handle;
  s->owner = owner;
  s->parent = std::move(parent);
  handle.promise().state = s;
  tasks_.push_back(s);
  // A task runs at once up to its first wait, as a plain call would.
  ResumeTask(s);
  return s;
}

void World::ResumeTask(const std::shared_ptr<CoroutineState>& sp) {
  std::shared_ptr<CoroutineState> s = sp;  // keep it while it runs
  for (;;) {
    if (s->finished || s->stopping || !s->handle) return;
    s->running = true;
    s->handle.resume();
    s->running = false;
    if (s->stopRequested) {
      FinishTask(s, true);
      return;
    }
    auto& promise = s->handle.promise();
    if (s->handle.done()) {
      if (promise.error) {
        try {
          std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
          Debug::LogException(e.what());
        } catch (...) {
          Debug::LogException("unknown exception in a coroutine");
        }
      }
      FinishTask(s, true);
      return;
    }
    s->suspendFrame = time.frameCount;
    // A child that ended before its parent finished suspending: go on at once.
    if (promise.wait.kind == WaitCondition::kChild && promise.wait.child && promise.wait.child->finished) continue;
    return;
  }
}

void World::FinishTask(const std::shared_ptr<CoroutineState>& s, bool notifyParent) {
  if (s->finished) return;
  s->finished = true;
  if (s->handle) {
    Task::Handle h = s->handle;
    s->handle = nullptr;
    h.destroy();
  }
  if (!notifyParent) return;
  auto parent = s->parent.lock();
  if (!parent || parent->finished || parent->stopping || parent->running || !parent->handle) return;
  const WaitCondition& pw = parent->handle.promise().wait;
  if (pw.kind == WaitCondition::kChild && pw.child == s) ResumeTask(parent);
}

void World::StopTask(const std::shared_ptr<CoroutineState>& s) {
  if (!s || s->finished || s->stopping) return;
  s->stopping = true;
  if (s->handle) {
    auto child = s->handle.promise().wait.kind == WaitCondition::kChild ? s->handle.promise().wait.child : nullptr;
    if (child) StopTask(child);
  }
  if (s->running) {
    // Its frame is on the stack: it ends when it next suspends.
    s->stopRequested = true;
    return;
  }
  FinishTask(s, false);
}

void World::StopTasksOf(Component* owner) {
  if (tasks_.empty()) return;
  auto all = tasks_;
  for (auto& s : all)
    if (s->owner == owner) StopTask(s);
}

bool World::Ready(const CoroutineState& s, Phase phase) const {
  const WaitCondition& w = s.handle.promise().wait;
  bool later = s.suspendFrame < time.frameCount;
  switch (w.kind) {
    case WaitCondition::kEndOfFrame: return phase == Phase::EndOfFrame;
    case WaitCondition::kFixedUpdate: return phase == Phase::FixedUpdate;
    case WaitCondition::kChild: return phase == Phase::Update && (!w.child || w.child->finished);
    default: break;
  }
  if (phase != Phase::Update || !later) return false;
  switch (w.kind) {
    case WaitCondition::kNextFrame: return true;
    case WaitCondition::kScaledSeconds: return time.time + 1e-9 >= w.until;
    case WaitCondition::kRealtimeSeconds: return time.unscaledTime + 1e-9 >= w.until;
    case WaitCondition::kAsync: return !w.operation || w.operation->isDone();
    case WaitCondition::kUntil: return !w.predicate || w.predicate();
    default: return false;
  }
}

void World::RunTasks(Phase phase) {
  if (tasks_.empty()) return;
  // Only tasks that exist now take part: one resumed here that waits again, or
  // one started here, waits for the next pass.
  auto batch = tasks_;
  for (auto& s : batch) {
    if (s->finished || s->running || s->stopping || !s->handle) continue;
    bool ready = false;
    try {
      ready = Ready(*s, phase);
    } catch (const std::exception& e) {
      Debug::LogException(std::string("coroutine wait condition failed: ") + e.what());
      StopTask(s);
      continue;
    }
    if (ready) ResumeTask(s);
  }
  if (phase == Phase::EndOfFrame)
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                                [](const std::shared_ptr<CoroutineState>& t) { return t->finished; }),
                 tasks_.end());
}

}  // namespace engine
