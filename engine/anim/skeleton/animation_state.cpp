/*
 * Runs skeletal animations on numbered tracks, each with a current entry, a queue behind it and
 * possibly an entry it is fading from. Update moves track times, hands over to queued entries and
 * records what was passed; Apply then poses a skeleton from the resulting times without changing
 * them. Start, End, Complete and event notices go into one pending list, which Drain delivers
 * after the tracks have been changed, so callbacks can call back into this object. Entries are
 * shared, so one stays alive while it fades out or has notices waiting.
 */
#include "engine/anim/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine::anim {

namespace {
// A frame longer than this many loops of a short animation fires only the
// last ones: a stalled frame must not flood the callbacks.
constexpr long kMaxLoopsPerStep = 1000;
}  // namespace

// The start delay is stored as negative track time, which reads as 0 here. With duration 2 and
// track time 5, a looping entry gives 1 and any other holds at 2.
float TrackEntry::animationTime() const {
  const float d = animation_->duration;
  const float t = std::max(0.0f, trackTime_);
  if (d <= 0) return 0;
  if (loop) return std::fmod(t, d);
  return std::min(t, d);
}

SkeletonAnimationState::SkeletonAnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

std::shared_ptr<TrackEntry> SkeletonAnimationState::NewEntry(int track, const SkeletalAnimation* a, bool loop) {
  auto e = std::make_shared<TrackEntry>();
  e->animation_ = a;
  e->trackIndex_ = track;
  e->loop = loop;
  return e;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::SetAnimation(int track, const std::string& name, bool loop) {
  const SkeletalAnimation* a = data_->FindAnimation(name);
  if (!a) {
    Debug::LogWarning("skeleton '" + data_->assetName() + "' has no animation '" + name + "'");
    return nullptr;
  }
  return SetAnimation(track, a, loop);
}

// Replaces the track's current entry at once and discards its queue. The new entry is in its slot
// before Drain runs, so callbacks asking for the current entry get the new one. The local pointer
// is returned because a callback may resize tracks_ and leave `slot` dangling.
std::shared_ptr<TrackEntry> SkeletonAnimationState::SetAnimation(int track, const SkeletalAnimation* a, bool loop) {
  if (track < 0 || !a) return nullptr;
  if (static_cast<std::size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<std::size_t>(track) + 1);
  auto entry = NewEntry(track, a, loop);
  std::shared_ptr<TrackEntry>& slot = tracks_[static_cast<std::size_t>(track)];
  if (slot) {
    entry->mixDuration = data_->GetMix(slot->animationName(), a->name);
    // An entry that never started has shown no pose, so there is nothing to fade from.
    if (entry->mixDuration > 0 && slot->started_) entry->mixingFrom_ = slot;
    slot->next_.reset();  // its queue goes with it
    End(slot);
  }
  slot = entry;
  Drain();
  return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::AddAnimation(int track, const std::string& name, bool loop,
                                                                 float delay) {
  const SkeletalAnimation* a = data_->FindAnimation(name);
  if (!a) {
    Debug::LogWarning("skeleton '" + data_->assetName() + "' has no animation '" + name + "'");
    return nullptr;
  }
  if (track < 0) return nullptr;
  if (static_cast<std::size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<std::size_t>(track) + 1);
  std::shared_ptr<TrackEntry>& slot = tracks_[static_cast<std::size_t>(track)];
  auto entry = NewEntry(track, a, loop);
  // With nothing to wait for, the entry becomes current at once and counts up from the negative
  // delay; its Start comes from a later Update.
  if (!slot) {
    slot = entry;
    entry->trackTime_ = -std::max(0.0f, delay);
    return entry;
  }
  TrackEntry* last = slot.get();
  while (last->next_) last = last->next_.get();
  entry->mixDuration = data_->GetMix(last->animationName(), a->name);
  // A positive delay is a track time of the entry before; zero or less is counted from the end of
  // its current loop, minus the cross-fade. With duration 2, track time 5 and a 0.2 mix, a looping
  // entry gives 2 * (1 + 2) - 0.2 = 5.8, and a delay of -0.5 makes that 5.3.
  if (delay <= 0) {
    const float d = last->duration();
    const float t = std::max(0.0f, last->trackTime_);
    if (d > 0) {
      delay += last->loop ? d * (1 + std::floor(t / d)) : std::max(d, t);
      delay -= entry->mixDuration;
    } else {
      delay += t;
    }
  }
  entry->delay = std::max(0.0f, delay);
  last->next_ = entry;
  return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<std::size_t>(track)];
}

void SkeletonAnimationState::ClearTrack(int track) {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
  // The slot is emptied before End and Drain, so callbacks see a cleared track and can start a new
  // animation on it.
  std::shared_ptr<TrackEntry> e = std::move(tracks_[static_cast<std::size_t>(track)]);
  tracks_[static_cast<std::size_t>(track)].reset();
  if (e) {
    e->next_.reset();
    e->mixingFrom_.reset();
    End(e);
  }
  Drain();
}

void SkeletonAnimationState::ClearTracks() {
  for (std::size_t i = 0; i < tracks_.size(); ++i) ClearTrack(static_cast<int>(i));
  tracks_.clear();
}

// Reports End at most once, and only for an entry that reported Start. Queued entries that are
// dropped unplayed stay silent.
void SkeletonAnimationState::End(const std::shared_ptr<TrackEntry>& e) {
  if (e->ended_) return;
  e->ended_ = true;
  if (e->started_) Queue(e, Kind::End);
}

void SkeletonAnimationState::Queue(const std::shared_ptr<TrackEntry>& e, Kind kind, SkeletonEvent ev) {
  pending_.push_back({e, kind, std::move(ev)});
}

void SkeletonAnimationState::Drain() {
  if (draining_) return;  // the outer drain delivers what callbacks add
  draining_ = true;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    // Copied because a callback can append to pending_ and move its storage; the copy also keeps
    // the entry alive. The index loop picks up the additions.
    Pending p = pending_[i];
    TrackEntry& e = *p.entry;
    // Each emit is wrapped separately, so a standard exception from the entry's own listeners does
    // not keep the state-wide ones, or later notices, from running.
    auto guarded = [&](auto&& emit) {
      try {
        emit();
      } catch (const std::exception& ex) {
        Debug::LogException(std::string("skeleton '") + data_->assetName() + "' animation '" + e.animationName() +
                            "': a callback failed: " + ex.what());
      }
    };
    switch (p.kind) {
      case Kind::Start: guarded([&] { e.onStart.Emit(e); }), guarded([&] { onStart.Emit(e); }); break;
      case Kind::End: guarded([&] { e.onEnd.Emit(e); }), guarded([&] { onEnd.Emit(e); }); break;
      case Kind::Complete: guarded([&] { e.onComplete.Emit(e); }), guarded([&] { onComplete.Emit(e); }); break;
      case Kind::Event:
        guarded([&] { e.onEvent.Emit(e, p.event); }), guarded([&] { onEvent.Emit(e, p.event); });
        break;
    }
  }
  pending_.clear();
  draining_ = false;
}

// Fires what the entry passes from track time `from` (exclusive; negative: its
// first step, which includes time 0) to `to`.
void SkeletonAnimationState::Advance(const std::shared_ptr<TrackEntry>& e, float from, float to) {
  if (to < 0) return;  // still in its start delay
  const bool first = !e->started_;
  if (first) {
    e->started_ = true;
    Queue(e, Kind::Start);
    // A negative start makes the range include events at time 0, which an exclusive start of 0
    // would miss.
    from = -1;
  }
  const SkeletalAnimation& a = *e->animation_;
  std::vector<const EventData*> hits;
  auto fire = [&](float lo, float hi) {
    hits.clear();
    a.CollectEvents(lo, hi, hits);
    for (const EventData* d : hits) {
      SkeletonEvent ev{d->name, d->intValue, d->floatValue, d->stringValue, 0};
      // The collected events carry no time, so it is recovered by finding the key that refers to
      // the very same event data, compared by address.
      for (const Timeline& tl : a.timelines)
        if (tl.type == TimelineType::Event)
          for (const TimelineKey& k : tl.keys)
            if (&tl.eventValues[static_cast<std::size_t>(k.event)] == d) ev.time = k.time;
      Queue(e, Kind::Event, std::move(ev));
    }
  };
  const float d = a.duration;
  // An animation without length completes once, on its first step, even if it loops; dividing by
  // its duration is impossible.
  if (d <= 0) {
    if (first) {
      fire(-1, 0);
      ++e->completions_;
      Queue(e, Kind::Complete);
    }
    return;
  }
  if (!e->loop) {
    // Once past the end nothing more fires, so Complete is reported only by the step that reaches
    // it.
    if (from >= d) return;
    fire(from < 0 ? -1 : from, std::min(to, d));
    if (to >= d) {
      ++e->completions_;
      Queue(e, Kind::Complete);
    }
    return;
  }
  // Splits the step into loops. With duration 2, going from 1.5 to 4.5 covers the rest of loop 0
  // from 1.5, all of loop 1, and loop 2 up to 0.5, with a Complete after each of the first two.
  long k0 = from < 0 ? 0 : static_cast<long>(std::floor(from / d));
  const long k1 = static_cast<long>(std::floor(to / d));
  if (k1 - k0 > kMaxLoopsPerStep) {
    // Skipped loops are still counted although they send no Complete: a step over 1500 loops adds
    // 500 here and 1000 below.
    e->completions_ += static_cast<int>(k1 - kMaxLoopsPerStep - k0);
    k0 = k1 - kMaxLoopsPerStep;
    from = -1;
  }
  for (long k = k0; k <= k1; ++k) {
    const float lo = (k == k0 && from >= 0) ? from - static_cast<float>(k) * d : -1;
    const float hi = k == k1 ? to - static_cast<float>(k) * d : d;
    fire(lo, hi);
    if (k < k1) {
      ++e->completions_;
      Queue(e, Kind::Complete);
    }
  }
}

void SkeletonAnimationState::Update(float deltaTime) {
  deltaTime *= timeScale;
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    std::shared_ptr<TrackEntry> e = tracks_[i];
    if (!e) continue;
    const float dt = deltaTime * e->timeScale;
    // The outgoing entry keeps moving during the fade but is not passed to Advance, so it fires no
    // more events. Fade time follows the state's time scale, not the entry's.
    if (auto& from = e->mixingFrom_) {
      from->trackTime_ += deltaTime * from->timeScale;
      e->mixTime_ += deltaTime;
      if (e->mixTime_ >= e->mixDuration) from.reset();
    }
    float prev = e->started_ ? e->trackTime_ : -1;
    e->trackTime_ += dt;
    // Queued entries whose delay has passed take over, carrying the rest of the step.
    while (e->next_ && e->trackTime_ >= e->next_->delay) {
      std::shared_ptr<TrackEntry> next = e->next_;
      // The old entry advances only to the handover, so its events beyond that point do not fire.
      // At track time 1.1 with a delay of 1.0, the next entry begins at 0.1, with 0.1 of its fade
      // already done.
      Advance(e, prev, next->delay);
      if (tracks_[i] != e) break;  // a callback replaced the track meanwhile
      next->trackTime_ = e->trackTime_ - next->delay;
      next->mixTime_ = next->trackTime_;
      // No fade is set up when this step has already outlasted it.
      if (next->mixDuration > 0 && next->mixTime_ < next->mixDuration) next->mixingFrom_ = e;
      e->next_.reset();
      End(e);
      tracks_[i] = next;
      e = next;
      prev = -1;
    }
    if (tracks_[i] == e) Advance(e, prev, e->trackTime_);
  }
  Drain();
}

// Starts from the setup pose so nothing carries over from the previous frame, then applies tracks
// in ascending order. Entries still in their start delay are skipped.
void SkeletonAnimationState::Apply(Skeleton& skeleton) const {
  skeleton.SetBonesToSetupPose();
  for (const auto& e : tracks_) {
    if (!e || e->trackTime_ < 0) continue;
    float alpha = 1;
    if (const auto& from = e->mixingFrom_) {
      // During a fade the outgoing pose goes on at full strength and the incoming one over it: 0.1
      // seconds into a 0.2 second mix, alpha is 0.5. Only the entry directly before takes part.
      from->animation_->Apply(skeleton, from->animationTime(), 1);
      alpha = e->mixDuration > 0 ? std::min(1.0f, e->mixTime_ / e->mixDuration) : 1;
    }
    e->animation_->Apply(skeleton, e->animationTime(), alpha);
    if (const auto& from = e->mixingFrom_) from->animation_->MixOut(skeleton, *e->animation_, alpha);
  }
}

}  // namespace engine::anim
