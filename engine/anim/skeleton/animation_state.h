// Plays skeletal animations on numbered tracks. Each track has a current
// entry and a queue of entries that follow it after a delay; a new entry mixes
// from the one it replaces over the pair's mix duration. Higher tracks pose
// over lower ones. Entries report start, end, complete (once per loop for
// looping entries, once at the end otherwise) and the animation's named
// events; the state reports the same for every entry.
//
// Callbacks run after the state's own step, in the order things happened, so a
// callback may set or queue animations (they take effect from that point). A
// callback that throws is logged; the others still run.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/skeleton/skeleton.h"

namespace engine::anim {

// Listeners by id; emitting calls a snapshot, so a listener may add or remove.
template <class... Args>
class Signal {
 public:
  using Fn = std::function<void(Args...)>;
  int Add(Fn fn) {
    listeners_.emplace_back(++lastId_, std::move(fn));
    return lastId_;
  }
  bool Remove(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == id) {
        listeners_.erase(it);
        return true;
      }
    return false;
  }
  void Clear() { listeners_.clear(); }
  bool empty() const { return listeners_.empty(); }
  // Every listener runs; the first exception one throws is rethrown after.
  void Emit(Args... args) const {
    auto copy = listeners_;
    std::exception_ptr failed;
    for (auto& [id, fn] : copy) {
      try {
        if (fn) fn(args...);
      } catch (...) {
        if (!failed) failed = std::current_exception();
      }
    }
    if (failed) std::rethrow_exception(failed);
  }

 private:
  std::vector<std::pair<int, Fn>> listeners_;
  int lastId_ = 0;
};

// A fired event: the key's name and values and the animation time it sits at.
struct SkeletonEvent {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  float time = 0;
};

class TrackEntry : public std::enable_shared_from_this<TrackEntry> {
 public:
  const SkeletalAnimation* animation() const { return animation_; }
  const std::string& animationName() const { return animation_->name; }
  int trackIndex() const { return trackIndex_; }
  bool loop = false;
  // Seconds into the entry (negative while a start delay runs).
  float trackTime() const { return trackTime_; }
  void set_trackTime(float t) { trackTime_ = t; }
  float timeScale = 1;
  // Seconds of the previous entry's time after which this queued entry starts.
  float delay = 0;
  float mixDuration = 0;
  float mixTime() const { return mixTime_; }
  const std::shared_ptr<TrackEntry>& mixingFrom() const { return mixingFrom_; }
  const std::shared_ptr<TrackEntry>& next() const { return next_; }
  // Where in the animation the entry is: wrapped for a looping entry, held at
  // the end otherwise.
  float animationTime() const;
  float duration() const { return animation_->duration; }
  // Complete events so far (loops played).
  int completedLoops() const { return completions_; }
  bool isComplete() const { return completions_ > 0; }

  Signal<TrackEntry&> onStart, onEnd, onComplete;
  Signal<TrackEntry&, const SkeletonEvent&> onEvent;

 private:
  friend class SkeletonAnimationState;
  const SkeletalAnimation* animation_ = nullptr;
  int trackIndex_ = 0;
  float trackTime_ = 0;
  float mixTime_ = 0;
  bool started_ = false;  // its first step ran
  bool ended_ = false;
  int completions_ = 0;
  std::shared_ptr<TrackEntry> mixingFrom_;
  std::shared_ptr<TrackEntry> next_;
};

class SkeletonAnimationState {
 public:
  explicit SkeletonAnimationState(std::shared_ptr<const SkeletonData> data);
  const std::shared_ptr<const SkeletonData>& data() const { return data_; }

  // Replaces the track's entry (which ends; its queue is dropped). Null, with a
  // warning, when the data has no animation of that name.
  std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
  std::shared_ptr<TrackEntry> SetAnimation(int track, const SkeletalAnimation* animation, bool loop);
  // Queues after the track's last entry. `delay` > 0: seconds after that
  // entry's start; <= 0: when it ends (a looping one at the end of its current
  // loop), less the mix duration, plus `delay`. On an empty track the entry
  // starts after `delay` seconds.
  std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
  std::shared_ptr<TrackEntry> GetCurrent(int track) const;
  int trackCount() const { return static_cast<int>(tracks_.size()); }
  void ClearTrack(int track);
  void ClearTracks();

  // Advances every track by `deltaTime` seconds (times the scales), switching
  // to queued entries and firing the callbacks.
  void Update(float deltaTime);
  // Poses the skeleton: bones from their setup pose, then each track in order.
  void Apply(Skeleton& skeleton) const;

  float timeScale = 1;
  Signal<TrackEntry&> onStart, onEnd, onComplete;
  Signal<TrackEntry&, const SkeletonEvent&> onEvent;

 private:
  enum class Kind { Start, End, Complete, Event };
  struct Pending {
    std::shared_ptr<TrackEntry> entry;
    Kind kind;
    SkeletonEvent event;
  };
  std::shared_ptr<TrackEntry> NewEntry(int track, const SkeletalAnimation* a, bool loop);
  void End(const std::shared_ptr<TrackEntry>& e);
  void Advance(const std::shared_ptr<TrackEntry>& e, float from, float to);
  void Queue(const std::shared_ptr<TrackEntry>& e, Kind kind, SkeletonEvent ev = {});
  void Drain();

  std::shared_ptr<const SkeletonData> data_;
  std::vector<std::shared_ptr<TrackEntry>> tracks_;
  std::vector<Pending> pending_;
  bool draining_ = false;
};

}  // namespace engine::anim
