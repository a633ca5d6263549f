// Sequences: tweens, intervals and callbacks on one timeline.
#include <algorithm>

#include "engine/tween/tween.h"

namespace engine {

// ---- Sequence ----

float Sequence::Item::end() const {
  // A callback takes no time, so it ends where it starts.
  if (!tween) return start;
  return start + tween->delay_ + tween->Duration();
}

SequencePtr Sequence::self() { return std::static_pointer_cast<Sequence>(shared_from_this()); }

// Append, Prepend, Join and Insert all come through here. An accepted tween is owned and driven by
// the sequence, and its parent_ makes its own Kill, Pause, Play and Goto refuse to act.
void Sequence::Add(float at, TweenPtr t) {
  if (started_) {
    Twirl::Log(LogType::Warning, "Twirl: a sequence cannot be changed once it has started");
    return;
  }
  if (!t || t.get() == this || t->parent_ || t->started_ || !t->active_) {
    Twirl::Log(LogType::Warning, "Twirl: only a new, unused tween can be added to a sequence");
    return;
  }
  t->parent_ = this;
  // An endless child would give the sequence no end, so it plays once.
  if (t->loops_ < 0) t->loops_ = 1;
  Item item;
  item.start = std::max(0.0f, at);
  item.tween = std::move(t);
  durationOneLoop_ = std::max(durationOneLoop_, item.end());
  // Join starts here, so after an Insert it joins the inserted tween.
  lastAppendStart_ = item.start;
  items_.push_back(std::move(item));
}

SequencePtr Sequence::Append(TweenPtr t) {
  Add(durationOneLoop_, std::move(t));
  return self();
}

SequencePtr Sequence::Prepend(TweenPtr t) {
  if (!t || started_) {
    Add(0, std::move(t));  // reports the misuse
    return self();
  }
  // Worked out before Add takes the tween away. For an endless tween one pass is counted, since
  // Add cuts it to that.
  float shift = t->delay_ + t->Duration();
  if (t->loops_ < 0) shift = t->delay_ + t->durationOneLoop_;
  for (auto& item : items_) item.start += shift;
  durationOneLoop_ += shift;
  // Add sets the join point to 0; putting the shifted one back lets a later Join still pair with
  // the tween appended last. A join point of 2 becomes 3.5 after prepending 1.5 seconds.
  float keepLast = lastAppendStart_ + shift;
  Add(0, std::move(t));
  lastAppendStart_ = keepLast;
  return self();
}

SequencePtr Sequence::Join(TweenPtr t) {
  Add(lastAppendStart_, std::move(t));
  return self();
}

SequencePtr Sequence::Insert(float at, TweenPtr t) {
  Add(at, std::move(t));
  return self();
}

SequencePtr Sequence::AppendInterval(float seconds) {
  // No item is stored: the length grows and the next Append starts later, while Join still uses
  // the last tween's start.
  if (!started_) durationOneLoop_ += std::max(0.0f, seconds);
  return self();
}

SequencePtr Sequence::PrependInterval(float seconds) {
  if (started_) return self();
  float s = std::max(0.0f, seconds);
  for (auto& item : items_) item.start += s;
  durationOneLoop_ += s;
  lastAppendStart_ += s;
  return self();
}

SequencePtr Sequence::AppendCallback(TweenCallback cb) { return InsertCallback(durationOneLoop_, std::move(cb)); }

SequencePtr Sequence::InsertCallback(float at, TweenCallback cb) {
  if (started_) return self();
  Item item;
  item.start = std::max(0.0f, at);
  item.callback = std::move(cb);
  durationOneLoop_ = std::max(durationOneLoop_, item.start);
  items_.push_back(std::move(item));
  return self();
}

void Sequence::Startup() {
  // Items were stored in the order added, but Apply needs them by time. The stable sort keeps that
  // order for equal starts.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
  // Below any start time, so a callback at 0 counts as passed on the first step.
  lastLoopTime_ = -1;
  lastLoopIndex_ = 0;
}

// One dead target is enough for UpdateBy to kill the whole sequence.
bool Sequence::TargetAlive() const {
  for (const auto& item : items_)
    if (item.tween && !item.tween->TargetAlive()) return false;
  return true;
}

void Sequence::OnRestart() { lastLoopTime_ = -1; }

void Sequence::Apply(float loopTime, int loopIndex, bool fire) {
  if (loopIndex != lastLoopIndex_) {
    // Rewinding latest first leaves the earliest tween's start value in place when several drive
    // the same property. A yoyo loop turns round where it is, so it needs no rewind.
    if (loopType_ != LoopType::Yoyo) {
      // A new loop from the top: children back to their start, latest first.
      for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (it->tween && it->tween->started_) it->tween->GotoTime(0, false);
      lastLoopTime_ = -1;
    }
    lastLoopIndex_ = loopIndex;
  }
  const float prev = lastLoopTime_;
  lastLoopTime_ = loopTime;
  if (loopTime >= prev) {
    for (auto& item : items_) {
      if (!active_) return;
      if (!item.tween) {
        // Counts starts after prev and up to loopTime, so a callback at 1.5 fires on a step from 1
        // to 2 but not on the next from 2 to 3.
        if (fire && prev < item.start && item.start <= loopTime) Fire(item.callback, "sequence callback");
        continue;
      }
      Tween& t = *item.tween;
      float local = loopTime - item.start - t.delay_;
      // A child whose time has not come is left unstarted, so it reads its start value when its
      // turn comes.
      if (local < 0 && !t.started_) continue;
      if (t.complete_ && local >= t.Duration()) continue;
      t.EnsureStarted();
      t.GotoTime(std::clamp(local, 0.0f, t.Duration()), fire);
      if (fire) Fire(t.onUpdate_, "OnUpdate");
    }
  } else {
    // Going backwards undoes children latest first and calls no callbacks.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (!it->tween || !it->tween->started_) continue;
      Tween& t = *it->tween;
      t.GotoTime(std::clamp(loopTime - it->start - t.delay_, 0.0f, t.Duration()), false);
    }
  }
}

}  // namespace engine
