// The skeleton's stored data, shared by every skeleton made from it: bones
// (parent, length, local transform), slots (draw order, colour, attachment),
// skins of region and mesh attachments, named events and animations made of
// timelines. Read from the skeleton JSON (docs/animation.md); immutable after.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/bundle_assets.h"
#include "engine/assets/skeleton_asset.h"
#include "engine/core/math.h"
#include "engine/core/name_map.h"

namespace engine::anim {

class Skeleton;
struct SkeletonEvent;

struct BoneData {
  int index = 0;
  std::string name;
  int parent = -1;  // index of the parent bone, -1 for the root
  float length = 0;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // rotation in degrees, counter-clockwise
};

struct SlotData {
  int index = 0;
  std::string name;
  int bone = 0;
  Color color = Color::white();
  std::string attachmentName;  // shown in the setup pose ("" = none)
};

enum class AttachmentType { Region, Mesh };

// A picture drawn at a slot: a region (a rectangle placed in its bone's space)
// or a mesh (triangles with vertices in bone space). Both read their texture
// coordinates from the atlas region named by `path`.
struct Attachment {
  AttachmentType type = AttachmentType::Region;
  std::string name;
  std::string path;  // the atlas region
  Color color = Color::white();
  // Region: placement in the bone's space.
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  // Mesh: bone-space positions (x, y pairs), uvs (0..1 across the region, v up)
  // and triangle indices.
  std::vector<float> vertices, uvs;
  std::vector<int> triangles;

  // Region corners in bone space, bottom-left, bottom-right, top-right, top-left.
  void RegionCorners(float (&xy)[8]) const;
};

// Attachments by slot index and name.
class Skin {
 public:
  explicit Skin(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const Attachment* Find(int slot, const std::string& name) const;
  void Add(int slot, Attachment a);
  int attachmentCount() const { return count_; }

 private:
  std::string name_;
  std::vector<std::vector<Attachment>> bySlot_;
  int count_ = 0;
};

struct EventData {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

// Keys of one property; `stepped` holds a key's value until the next one
// instead of interpolating.
struct TimelineKey {
  float time = 0;
  float values[4] = {0, 0, 0, 0};
  bool stepped = false;
  std::string text;                  // attachment name ("" = none)
  std::vector<int> drawOrder;        // slot indices in drawing order (empty = setup order)
  int event = -1;                    // index into the data's events
};

enum class TimelineType { Rotate, Translate, Scale, Color, Attachment, DrawOrder, Event };

struct Timeline {
  TimelineType type = TimelineType::Rotate;
  int target = -1;  // bone or slot index
  std::vector<TimelineKey> keys;
  // Event keys carry their values here (the event's defaults unless the key sets them).
  std::vector<EventData> eventValues;
};

// An animation: timelines over `duration` seconds (the last key's time).
class SkeletalAnimation {
 public:
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
  // Poses `skeleton` at `time`, blended with its current pose by `alpha`
  // (1 = this animation alone). Bone values are relative to the setup pose.
  void Apply(Skeleton& skeleton, float time, float alpha) const;
  // While mixing into `next`: bone values this animation keys and `next` does
  // not move back towards the setup pose by `alpha`.
  void MixOut(Skeleton& skeleton, const SkeletalAnimation& next, float alpha) const;
  bool Keys(TimelineType type, int target) const;
  // Events keyed in (from, to] (from < 0: [0, to]), in key order.
  void CollectEvents(float from, float to, std::vector<const EventData*>& out) const;
};

class SkeletonData : public SkeletonAsset {
 public:
  VDX_OBJECT_TYPE(SkeletonData, SkeletonAsset)
  // Reads the skeleton JSON. Null when it is malformed, with `error` naming the
  // asset and what is wrong ("skeleton 'hero': bones[2] 'arm': parent 'x' is
  // not a bone defined before it").
  static std::shared_ptr<SkeletonData> Parse(const std::string& json, const std::string& assetName,
                                             std::string& error);
  // The runtime data of a stored or realized skeleton asset (parsed once and
  // kept); null with `error` when malformed.
  static std::shared_ptr<SkeletonData> From(const std::shared_ptr<SkeletonAsset>& asset, std::string& error);

  const std::string& assetName() const { return assetName_; }
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;  // in setup drawing order
  std::vector<std::unique_ptr<Skin>> skins;  // skins[0] is "default" when the file has one
  std::vector<EventData> events;
  std::vector<SkeletalAnimation> animations;
  std::string atlasName;  // the atlas the file names ("" when none)
  std::shared_ptr<SpriteAtlas> atlas;  // found beside the skeleton in its bundle, or set by code
  float defaultMix = 0;

  int FindBone(const std::string& name) const;
  int FindSlot(const std::string& name) const;
  const Skin* FindSkin(const std::string& name) const;
  const Skin* defaultSkin() const;
  int FindEvent(const std::string& name) const;
  const SkeletalAnimation* FindAnimation(const std::string& name) const;
  int animationCount() const { return static_cast<int>(animations.size()); }
  // Mix duration from one animation to another: the pair's, else defaultMix.
  float GetMix(const std::string& from, const std::string& to) const;
  void SetMix(const std::string& from, const std::string& to, float duration);

 private:
  std::string assetName_;
  NameMap<int> boneIndex_, slotIndex_, animationIndex_;
  NameMap<float> mixes_;  // "from\nto"
};

}  // namespace engine::anim
