// Skeletal animation for scripts, under Engine: the world-space and UI skeleton
// components, its skeleton, data and animation state, track entries with their
// start, end, complete and event listeners, and the events they carry.
// Skeletons, states and entries are shared with Lua (std::shared_ptr), so a
// script may keep one past the component that made it.
#include <memory>
#include <optional>
#include <string>

#include "engine/anim/skeleton/animation_state.h"
#include "engine/anim/skeleton/skeleton_animation.h"
#include "engine/anim/skeleton/skeleton_graphic.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

namespace {

using engine::anim::SkeletalAnimation;
using engine::anim::Skeleton;
using engine::anim::SkeletonAnimation;
using engine::anim::SkeletonAnimationState;
using engine::anim::SkeletonData;
using engine::anim::SkeletonEvent;
using engine::anim::SkeletonGraphic;
using engine::anim::TrackEntry;

using EntryPtr = std::shared_ptr<TrackEntry>;

// Listeners call the script function with the entry (and the event).
template <class Owner>
void BindListeners(Class<Owner>& c) {
  // Add's result goes back to the script as the listener's id, and RemoveStartListener takes that
  // id, so a script that wants to unsubscribe must keep it. The lambda captures f by value because
  // it outlives this call. It passes shared_from_this() so that a script may store the entry,
  // which requires the entry to be owned by a std::shared_ptr already.
  c.Method("AddStartListener", [](Owner& o, Function f) {
     return o.onStart.Add([f](TrackEntry& e) { f(e.shared_from_this()); });
   })
      .Method("AddEndListener", [](Owner& o, Function f) {
        // Each kind of listener has its own list on the owner, so an id from AddEndListener
        // belongs with RemoveEndListener and not with the other Remove methods.
        return o.onEnd.Add([f](TrackEntry& e) { f(e.shared_from_this()); });
      })
      .Method("AddCompleteListener", [](Owner& o, Function f) {
        return o.onComplete.Add([f](TrackEntry& e) { f(e.shared_from_this()); });
      })
      .Method("AddEventListener", [](Owner& o, Function f) {
        // Only this kind passes a second argument, the SkeletonEvent, so an Owner's onEvent must
        // call its listeners with both the entry and the event.
        return o.onEvent.Add([f](TrackEntry& e, const SkeletonEvent& ev) { f(e.shared_from_this(), ev); });
      })
      .Method("RemoveStartListener", [](Owner& o, int id) { return o.onStart.Remove(id); })
      .Method("RemoveEndListener", [](Owner& o, int id) { return o.onEnd.Remove(id); })
      .Method("RemoveCompleteListener", [](Owner& o, int id) { return o.onComplete.Remove(id); })
      .Method("RemoveEventListener", [](Owner& o, int id) { return o.onEvent.Remove(id); });
}

// Turns a zero-based index into a pointer into d.animations, or nullptr when it is out of range.
// With 3 animations, 0 to 2 find one, while -1 and 3 give nullptr. The negative test has to come
// before the cast, which would turn -1 into a huge std::size_t. The pointer is borrowed: it is
// good only while d lives and its list is unchanged.
const SkeletalAnimation* AnimationAt(const SkeletonData& d, int index) {
  if (index < 0 || index >= d.animationCount()) return nullptr;
  return &d.animations[static_cast<std::size_t>(index)];
}

}  // namespace

void RegisterEngineSkeleton(State& s) {
  // Events are read-only for scripts: the properties have getters and no setters. The lambdas
  // return by value, so a string read here does not depend on the event staying alive.
  Class<SkeletonEvent>(s, "Engine.SkeletonEvent")
      .Property("name", [](const SkeletonEvent& e) { return e.name; })
      .Property("intValue", [](const SkeletonEvent& e) { return e.intValue; })
      .Property("floatValue", [](const SkeletonEvent& e) { return e.floatValue; })
      .Property("stringValue", [](const SkeletonEvent& e) { return e.stringValue; })
      .Property("time", [](const SkeletonEvent& e) { return e.time; });

  // The class object gets a name because BindListeners takes it by non-const reference once its
  // own members are bound.
  auto entry = Class<TrackEntry>(s, "Engine.TrackEntry");
  // Field is given the data member itself, so writing loop, timeScale, delay or mixDuration runs
  // no TrackEntry code, while trackTime goes through set_trackTime. The remaining properties are
  // read-only.
  entry.Property("animationName", [](const TrackEntry& e) { return e.animationName(); })
      .Property("trackIndex", &TrackEntry::trackIndex)
      .Field("loop", &TrackEntry::loop)
      .Field("timeScale", &TrackEntry::timeScale)
      .Field("delay", &TrackEntry::delay)
      .Field("mixDuration", &TrackEntry::mixDuration)
      .Property("trackTime", &TrackEntry::trackTime, &TrackEntry::set_trackTime)
      .Property("animationTime", &TrackEntry::animationTime)
      .Property("duration", &TrackEntry::duration)
      .Property("isComplete", &TrackEntry::isComplete)
      .Property("completedLoops", &TrackEntry::completedLoops)
      .Property("next", [](const TrackEntry& e) { return e.next(); })
      .Property("mixingFrom", [](const TrackEntry& e) { return e.mixingFrom(); });
  // Listeners added through an entry hang on that entry's own signals. The same methods are bound
  // to the animation state below, where they use the state's signals.
  BindListeners(entry);

  auto state = Class<SkeletonAnimationState>(s, "Engine.SkeletonAnimationState");
  // Tracks are addressed by number and animations by name. The script receives what
  // st.SetAnimation returns, so it can go on to adjust the result.
  state.Method("SetAnimation", [](SkeletonAnimationState& st, int track, const std::string& name, bool loop) {
         return st.SetAnimation(track, name, loop);
       })
      .Method("AddAnimation", &SkeletonAnimationState::AddAnimation)
      .Method("GetCurrent", &SkeletonAnimationState::GetCurrent)
      .Method("ClearTrack", &SkeletonAnimationState::ClearTrack)
      .Method("ClearTracks", &SkeletonAnimationState::ClearTracks)
      .Method("Update", &SkeletonAnimationState::Update)
      .Method("Apply", [](const SkeletonAnimationState& st, const std::shared_ptr<Skeleton>& sk) {
        // Apply needs a reference, so an empty skeleton pointer is skipped without an error
        // instead of being dereferenced.
        if (sk) st.Apply(*sk);
      })
      .Property("trackCount", &SkeletonAnimationState::trackCount)
      .Field("timeScale", &SkeletonAnimationState::timeScale);
  BindListeners(state);

  Class<engine::SkeletonAsset, engine::Object>(s, "Engine.SkeletonAsset")
      .Property("json", [](const engine::SkeletonAsset& a) { return a.json(); });
  // SkeletonAsset is declared as the base, which is the type the skeletonDataAsset setters of both
  // components accept, so parsed data can be assigned to them directly.
  Class<SkeletonData, engine::SkeletonAsset>(s, "Engine.SkeletonData")
      // Reads a skeleton file; raises an error naming the asset and the fault.
      .StaticFunction("Parse", [](const std::string& json, const std::string& name) {
        // Parse reports failure with an empty pointer and a message in error. Throwing here means
        // a script gets either usable data or an error, and need not test the result.
        std::string error;
        auto d = SkeletonData::Parse(json, name, error);
        if (!d) throw Error(error);
        return d;
      })
      .Property("animationCount", &SkeletonData::animationCount)
      .Method("GetAnimationName", [](const SkeletonData& d, int index) {
        // An index out of range gives an empty string, not an error. With 2 animations, 0 and 1
        // give names and 2 gives "", so scripts should loop from 0 to animationCount - 1.
        const SkeletalAnimation* a = AnimationAt(d, index);
        return a ? a->name : std::string();
      })
      .Method("GetAnimationDuration", [](const SkeletonData& d, const std::string& name) {
        // An unknown name gives 0, the same as an animation of zero length. HasAnimation tells the
        // two cases apart.
        const SkeletalAnimation* a = d.FindAnimation(name);
        return a ? a->duration : 0.0f;
      })
      .Method("HasAnimation", [](const SkeletonData& d, const std::string& name) { return d.FindAnimation(name) != nullptr; })
      .Method("FindBone", &SkeletonData::FindBone)
      .Method("FindSlot", &SkeletonData::FindSlot)
      .Method("GetMix", &SkeletonData::GetMix)
      .Method("SetMix", &SkeletonData::SetMix)
      .Field("defaultMix", &SkeletonData::defaultMix);

  Class<Skeleton>(s, "Engine.Skeleton")
      .Method("SetToSetupPose", &Skeleton::SetToSetupPose)
      .Method("SetBonesToSetupPose", &Skeleton::SetBonesToSetupPose)
      .Method("SetSlotsToSetupPose", &Skeleton::SetSlotsToSetupPose)
      .Method("UpdateWorldTransform", &Skeleton::UpdateWorldTransform)
      .Method("SetSkin", &Skeleton::SetSkin)
      .Method("SetAttachment", &Skeleton::SetAttachment)
      // A bone's world position and rotation (degrees) in skeleton space; nil for no such bone.
      .Method("GetBoneWorldPosition", [](Skeleton& sk, const std::string& bone) -> std::optional<engine::Vector2> {
        // This reads the bone's stored worldX and worldY and does not call UpdateWorldTransform,
        // so a script that has just changed the pose should call that first.
        if (auto* b = sk.FindBone(bone)) return engine::Vector2{b->worldX, b->worldY};
        return std::nullopt;
      })
      .Method("GetBoneWorldRotation", [](Skeleton& sk, const std::string& bone) -> std::optional<float> {
        // The optional keeps a rotation of 0 degrees distinct from a missing bone. In Lua 0 counts
        // as true, so a plain "if" on the result works.
        if (auto* b = sk.FindBone(bone)) return b->worldRotation();
        return std::nullopt;
      })
      .Property("skinName", [](const Skeleton& sk) { return sk.skin() ? sk.skin()->name() : std::string(); })
      .Field("color", &Skeleton::color)
      .Field("x", &Skeleton::x)
      .Field("y", &Skeleton::y)
      .Field("scaleX", &Skeleton::scaleX)
      .Field("scaleY", &Skeleton::scaleY);

  // skeleton, skeletonData and state have getters only. A script changes them through Initialize
  // or by assigning skeletonDataAsset.
  Class<SkeletonAnimation, engine::render::Renderer>(s, "Engine.SkeletonAnimation")
      .Method("Initialize", [](SkeletonAnimation& c, std::optional<bool> overwrite) {
        // A missing argument counts as false, so a script must pass true to ask for an overwrite.
        return c.Initialize(overwrite.value_or(false));
      })
      .Method("Update", [](SkeletonAnimation& c, float dt) { c.Update(dt); })
      .Property("valid", &SkeletonAnimation::valid)
      .Property("skeleton", [](const SkeletonAnimation& c) { return c.skeleton(); })
      .Property("skeletonData", [](const SkeletonAnimation& c) { return c.skeletonData(); })
      .Property("state", [](const SkeletonAnimation& c) { return c.state(); })
      .Property("skeletonDataAsset", [](const SkeletonAnimation& c) { return c.skeletonDataAsset; },
                // New data builds a fresh skeleton and state at once, so the script can use them.
                [](SkeletonAnimation& c, std::shared_ptr<engine::SkeletonAsset> a) {
                  // The asset must be stored before Initialize(true), or the rebuild would still
                  // use the previous one. Nothing compares old and new, so assigning the same
                  // asset also rebuilds. A state or skeleton the script fetched earlier stays
                  // alive through its shared pointer but is no longer the component's, so fetch
                  // them again and add listeners to the new state.
                  c.skeletonDataAsset = std::move(a);
                  c.Initialize(true);
                })
      .Property("atlas", [](const SkeletonAnimation& c) { return c.atlas; },
                [](SkeletonAnimation& c, std::shared_ptr<engine::SpriteAtlas> a) { c.atlas = std::move(a); })
      .Property("currentAnimationName", &SkeletonAnimation::currentAnimationName,
                &SkeletonAnimation::set_currentAnimationName)
      .Field("AnimationName", &SkeletonAnimation::AnimationName)
      .Field("initialSkinName", &SkeletonAnimation::initialSkinName)
      .Field("loop", &SkeletonAnimation::loop)
      .Field("timeScale", &SkeletonAnimation::timeScale)
      .Field("color", &SkeletonAnimation::color);

  // The UI counterpart of SkeletonAnimation. Its color comes from the Graphic bindings through
  // MaskableGraphic, so no color field is bound here, and the opening animation is set with
  // startingAnimation and startingLoop.
  Class<SkeletonGraphic, engine::ui::MaskableGraphic>(s, "Engine.SkeletonGraphic")
      .Method("Initialize", [](SkeletonGraphic& c, std::optional<bool> overwrite) {
        return c.Initialize(overwrite.value_or(false));
      })
      .Method("Update", [](SkeletonGraphic& c, float dt) { c.Update(dt); })
      .Property("valid", &SkeletonGraphic::valid)
      .Property("skeleton", [](const SkeletonGraphic& c) { return c.skeleton(); })
      .Property("skeletonData", [](const SkeletonGraphic& c) { return c.skeletonData(); })
      .Property("state", [](const SkeletonGraphic& c) { return c.state(); })
      .Property("skeletonDataAsset", [](const SkeletonGraphic& c) { return c.skeletonDataAsset; },
                [](SkeletonGraphic& c, std::shared_ptr<engine::SkeletonAsset> a) {
                  // As in SkeletonAnimation, the asset is stored first so that the forced
                  // Initialize builds from the new one.
                  c.skeletonDataAsset = std::move(a);
                  c.Initialize(true);
                })
      .Property("atlas", [](const SkeletonGraphic& c) { return c.atlas; },
                [](SkeletonGraphic& c, std::shared_ptr<engine::SpriteAtlas> a) {
                  // Unlike the setter in SkeletonAnimation, this one also marks the graphic dirty.
                  // Without that call nothing here would tell the UI that what it has already
                  // built came from the old atlas.
                  c.atlas = std::move(a);
                  c.SetAllDirty();
                })
      .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
      .Field("startingLoop", &SkeletonGraphic::startingLoop)
      .Field("initialSkinName", &SkeletonGraphic::initialSkinName)
      .Field("timeScale", &SkeletonGraphic::timeScale)
      .Field("meshScale", &SkeletonGraphic::meshScale)
      .Field("freeze", &SkeletonGraphic::freeze);
}

}  // namespace lua
