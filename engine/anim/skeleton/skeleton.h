// A posable skeleton made from SkeletonData: bones with local and world
// transforms (2D, in the skeleton's own space: y up, degrees counter-clockwise),
// slots with colour and attachment, the drawing order and the skin.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/skeleton/skeleton_data.h"

namespace engine::anim {

struct Bone {
  const BoneData* data = nullptr;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
  // World transform: [a b; c d] maps bone space into skeleton space, then
  // (worldX, worldY) is added.
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  void SetToSetupPose();
  // Skeleton-space point of a bone-space point.
  Vector2 LocalToWorld(Vector2 p) const { return {a * p.x + b * p.y + worldX, c * p.x + d * p.y + worldY}; }
  float worldRotation() const;  // degrees
};

struct Slot {
  const SlotData* data = nullptr;
  int bone = 0;
  Color color = Color::white();
  const Attachment* attachment = nullptr;
  void SetToSetupPose(const Skeleton& skeleton);
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const std::shared_ptr<const SkeletonData>& data() const { return data_; }
  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  // Slot indices in drawing order (back to front).
  std::vector<int>& drawOrder() { return drawOrder_; }
  const std::vector<int>& drawOrder() const { return drawOrder_; }

  Bone* FindBone(const std::string& name);
  Slot* FindSlot(const std::string& name);

  // Setup pose of bones, slots (colour, attachment) and drawing order.
  void SetToSetupPose();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  // Computes every bone's world transform from the local poses (parents come
  // before their children in the data).
  void UpdateWorldTransform();

  // The skin whose attachments are looked up first (then the default skin).
  // False when the data has no skin of that name (the skin is unchanged).
  bool SetSkin(const std::string& name);
  const Skin* skin() const { return skin_; }
  const Attachment* GetAttachment(int slot, const std::string& name) const;
  // False when the slot or the attachment does not exist; "" clears it.
  bool SetAttachment(const std::string& slot, const std::string& attachment);

  // Multiplies every slot's colour when drawing.
  Color color = Color::white();
  // Placement of the root in skeleton space; flips mirror the whole skeleton.
  float x = 0, y = 0;
  float scaleX = 1, scaleY = 1;

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  std::vector<int> drawOrder_;
  const Skin* skin_ = nullptr;
};

}  // namespace engine::anim
