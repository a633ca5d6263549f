/*
 * Keeps the tree of transforms and converts between local and world space. Only local values are
 * stored; world values are computed by walking up the parent links on each read, so moving a
 * parent needs no update below it beyond the change flags. A link is held twice, as the child's
 * parent_ and as an entry in the parent's children_, and the two must change together. SetParent
 * is the main path: it relinks, restores the world pose if asked, moves the tree to the right
 * scene, updates the active state and then notifies the transforms below.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// A scale of zero has no inverse; returning 0 keeps infinities and NaN from a division by zero out
// of the local values.
float SafeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }
Vector3 DivideScale(Vector3 a, Vector3 b) { return {SafeDiv(a.x, b.x), SafeDiv(a.y, b.y), SafeDiv(a.z, b.z)}; }
}  // namespace

Transform::Transform() { isTransform_ = true; }

void Transform::Changed() {
  changeCount_.fetch_add(1, std::memory_order_relaxed);
  MarkChanged();
}

// Does not stop at a transform already flagged: hasChanged is public and may have been cleared on
// a child while still set here.
void Transform::MarkChanged() {
  hasChanged = true;
  for (Transform* c : children_) c->MarkChanged();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  GameObject* go = gameObject();
  if (!go || !go->scene()) return 0;
  auto roots = go->scene()->GetRootGameObjects();
  auto it = std::find(roots.begin(), roots.end(), go);
  return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;  // roots keep their creation order
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  // Clamped after the erase, so the bound is the count without this transform. With 3 children,
  // SetAsLastSibling passes 3, which becomes 2, the end of the remaining list.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
  NoteStructureChanged();
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(parent_->childCount());
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

// Each path part is matched against direct children only, and the first match is taken without
// backtracking: with two children "a", "a/b" looks for "b" in the first alone. Empty parts are
// skipped, so "a//b" and "a/b/" both find "b". A path with no names in it gives null, not this
// transform.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) {
      if (slash >= path.size()) break;
      continue;
    }
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (!IsNull(c) && c->gameObject()->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// A transform counts as a child of itself, which SetParent relies on to refuse parenting an object
// to itself.
bool Transform::IsChildOf(const Transform* other) const {
  if (!other) return false;
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::DetachChildren() {
  // A copy, because SetParent erases each child from children_ during the loop.
  auto kids = children_;
  for (Transform* c : kids) c->SetParent(nullptr, true);
}

// Edits only the list; the caller must reset the child's parent_ itself.
void Transform::RemoveChildInternal(Transform* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
  NoteStructureChanged();
}

void Transform::AddChildInternal(Transform* child, int index) {
  if (index < 0 || index > childCount())
    children_.push_back(child);
  else
    children_.insert(children_.begin() + index, child);
  NoteStructureChanged();
}

void Transform::ReplaceInternal(Transform& old) {
  localPosition_ = old.localPosition_;
  localRotation_ = old.localRotation_;
  localScale_ = old.localScale_;
  parent_ = old.parent_;
  // Overwrites the slot in place, so the sibling index is kept and the parent's list never lacks
  // an entry.
  if (parent_) std::replace(parent_->children_.begin(), parent_->children_.end(), &old, this);
  children_ = std::move(old.children_);
  for (Transform* c : children_) c->parent_ = this;
  // With its parent link cleared, destroying `old` later no longer touches the parent's list.
  old.parent_ = nullptr;
  old.children_.clear();
  NoteStructureChanged();
  Changed();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (IsNull(this) || newParent == parent_) return;
  if (newParent && (IsNull(newParent) || newParent->IsChildOf(this))) {
    Debug::LogError("Cannot set the parent of '" + name() + "': the new parent is the object itself or one of its descendants");
    return;
  }
  // World values depend on the parent chain, so they must be read before the link changes.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();

  if (parent_) parent_->RemoveChildInternal(this);
  parent_ = newParent;
  if (parent_) parent_->AddChildInternal(this);

  if (worldPositionStays) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * worldRot).normalized() : worldRot;
    // A world scale of 2 under a parent scaled by 4 gives a local scale of 0.5. On an axis where
    // the parent's scale is zero the result is 0.
    localScale_ = parent_ ? DivideScale(worldScale, parent_->lossyScale()) : worldScale;
  }

  GameObject* go = gameObject();
  World* w = CurrentWorld();
  // A child belongs to its root's scene (objects kept across loads take their
  // new children with them, and the other way round).
  Scene* target = parent_ ? parent_->gameObject()->scene() : (w ? w->activeScene() : nullptr);
  // A root already among the objects kept across loads stays there when it loses its parent,
  // instead of falling into the active scene.
  if (!parent_ && go->scene() == (w ? w->dontDestroyScene() : nullptr)) target = go->scene();
  if (w && target && go->scene() && go->scene() != target) w->MoveTree(go, target);

  // The new parent may be inactive where the old one was not, or the reverse, so the effective
  // state is worked out again after relinking.
  go->PropagateActive(go->activeInHierarchy());
  Changed();
  OnParentChanged();
}

void Transform::OnParentChanged() { OnAncestorParentChangedBelow(); }

void Transform::OnAncestorParentChanged() { OnAncestorParentChangedBelow(); }

// Goes down through the virtual OnAncestorParentChanged, so an override that does not call the
// base ends the walk at that branch.
void Transform::OnAncestorParentChangedBelow() {
  auto kids = children_;  // a listener may reparent or destroy
  for (Transform* c : kids)
    if (!IsNull(c)) c->OnAncestorParentChanged();
}

// Applies scale, then rotation, then translation, then the parent's. With no rotation, scale 2 and
// position x = 1 under an unscaled parent at x = 10, local x = 3 becomes 7 and then 17.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint from the root down: in the same example 17 becomes 7, then 6 after the
// translation and 3 after the scale. An axis with zero scale comes back as 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = localRotation_.Inverse() * (p - localPosition_);
  return DivideScale(p, localScale_);
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::set_position(Vector3 v) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(v) : v;
  Changed();
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::set_rotation(Quaternion q) {
  // Normalized so that rounding in the product does not leave a rotation of non-unit length.
  localRotation_ = parent_ ? (parent_->rotation().Inverse() * q).normalized() : q;
  Changed();
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::OnDestroyNow() {
  Component::OnDestroyNow();
  // Leaves the parent's list so that it keeps no pointer to a destroyed transform.
  if (parent_) {
    parent_->RemoveChildInternal(this);
    parent_ = nullptr;
  }
}

}  // namespace engine
