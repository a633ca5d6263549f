/*
 * Holds the current pose of one skeleton over shared SkeletonData, whose bones, slots and skins it
 * points into and so keeps alive. Setup-pose calls and animations write local values;
 * UpdateWorldTransform turns those into world matrices, so it has to run after a pose change and
 * before world values are read. Attachment names are resolved through the current skin, with the
 * default skin as fallback.
 */
#include "engine/anim/skeleton/skeleton.h"

#include <cmath>
#include <numeric>

namespace engine::anim {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
}

void Bone::SetToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

// Direction of the bone's transformed x axis, from -180 to 180. With a = 0 and c = 1, atan2 gives
// a quarter turn, so 90.
float Bone::worldRotation() const { return std::atan2(c, a) / kDegToRad; }

void Slot::SetToSetupPose(const Skeleton& skeleton) {
  color = data->color;
  attachment = data->attachmentName.empty() ? nullptr : skeleton.GetAttachment(data->index, data->attachmentName);
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  bones_.resize(data_->bones.size());
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    bones_[i].data = &data_->bones[i];
    bones_[i].parent = data_->bones[i].parent;
  }
  slots_.resize(data_->slots.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].data = &data_->slots[i];
    slots_[i].bone = data_->slots[i].bone;
  }
  // Set before the setup pose, because the slots look their attachments up through skin_.
  skin_ = data_->defaultSkin();
  SetToSetupPose();
  UpdateWorldTransform();
}

Bone* Skeleton::FindBone(const std::string& name) {
  int i = data_->FindBone(name);
  return i < 0 ? nullptr : &bones_[static_cast<std::size_t>(i)];
}

Slot* Skeleton::FindSlot(const std::string& name) {
  int i = data_->FindSlot(name);
  return i < 0 ? nullptr : &slots_[static_cast<std::size_t>(i)];
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : bones_) b.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
  drawOrder_.resize(slots_.size());
  std::iota(drawOrder_.begin(), drawOrder_.end(), 0);
  for (Slot& s : slots_) s.SetToSetupPose(*this);
}

// One pass is enough, because a parent's matrix is finished before its children read it. For a
// parent at (10, 0) turned 90 degrees, a child at local (5, 0) lands at (10, 5).
void Skeleton::UpdateWorldTransform() {
  for (Bone& bone : bones_) {
    const float r = bone.rotation * kDegToRad;
    const float cs = std::cos(r), sn = std::sin(r);
    // Local matrix: rotation times scale.
    const float la = cs * bone.scaleX, lb = -sn * bone.scaleY, lc = sn * bone.scaleX, ld = cs * bone.scaleY;
    if (bone.parent < 0) {
      // The skeleton's scale multiplies the matrix rows, so it acts after the bone's own rotation:
      // with scaleX = -1 and x = 10, a root at 3 goes to 7.
      bone.a = la * scaleX;
      bone.b = lb * scaleX;
      bone.c = lc * scaleY;
      bone.d = ld * scaleY;
      bone.worldX = bone.x * scaleX + x;
      bone.worldY = bone.y * scaleY + y;
      continue;
    }
    const Bone& p = bones_[static_cast<std::size_t>(bone.parent)];
    bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
    bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
    bone.a = p.a * la + p.b * lc;
    bone.b = p.a * lb + p.b * ld;
    bone.c = p.c * la + p.d * lc;
    bone.d = p.c * lb + p.d * ld;
  }
}

bool Skeleton::SetSkin(const std::string& name) {
  const Skin* s = data_->FindSkin(name);
  if (!s) return false;
  skin_ = s;
  // Slots showing their setup attachment take this skin's version of it.
  for (Slot& slot : slots_)
    if (!slot.data->attachmentName.empty() && (!slot.attachment || slot.attachment->name == slot.data->attachmentName))
      slot.attachment = GetAttachment(slot.data->index, slot.data->attachmentName);
  return true;
}

const Attachment* Skeleton::GetAttachment(int slot, const std::string& name) const {
  if (skin_)
    if (const Attachment* a = skin_->Find(slot, name)) return a;
  // The comparison with skin_ avoids searching the same skin twice.
  if (const Skin* d = data_->defaultSkin(); d && d != skin_) return d->Find(slot, name);
  return nullptr;
}

bool Skeleton::SetAttachment(const std::string& slotName, const std::string& attachment) {
  Slot* slot = FindSlot(slotName);
  if (!slot) return false;
  if (attachment.empty()) {
    slot->attachment = nullptr;
    return true;
  }
  const Attachment* a = GetAttachment(slot->data->index, attachment);
  if (!a) return false;
  slot->attachment = a;
  return true;
}

}  // namespace engine::anim
