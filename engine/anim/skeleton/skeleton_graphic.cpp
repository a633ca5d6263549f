/*
 * Runs a skeleton as a canvas graphic. Initialize turns the asset into shared data, starts a
 * skeleton and its state from it and poses them once; the per-frame Update steps them and marks
 * the vertices dirty, and OnPopulateMesh converts the current pose into canvas vertices. Code that
 * finds skeleton_ set uses state_ and data_ unchecked, so the three have to be replaced together.
 */
#include "engine/anim/skeleton/skeleton_graphic.h"

#include "engine/anim/skeleton/skeleton_animation.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_type.h"
#include "engine/core/time.h"

namespace engine::anim {

namespace {
nlohmann::json DataGet(const SkeletonGraphic& s) { return SkeletonAssetField(s.skeletonDataAsset); }
void DataSet(SkeletonGraphic& s, const nlohmann::json& j) {
  s.skeletonDataAsset = SkeletonAssetNamed(j, "SkeletonGraphic on '" + s.gameObject()->name() + "'");
}
}  // namespace

ENGINE_REGISTER_COMPONENT(SkeletonGraphic, r.Field("skeletonDataAsset", DataGet, DataSet)
                                               .Asset(TypeOf<SkeletonAsset>())
                                               .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
                                               .Field("startingLoop", &SkeletonGraphic::startingLoop)
                                               .Field("timeScale", &SkeletonGraphic::timeScale)
                                               .Field("meshScale", &SkeletonGraphic::meshScale)
                                               .Field("initialSkinName", &SkeletonGraphic::initialSkinName)
                                               .Field("freeze", &SkeletonGraphic::freeze))

bool SkeletonGraphic::Initialize(bool overwrite) {
  // A repeated call keeps the running skeleton and its state; with `overwrite` both are dropped
  // and started anew, and pointers handed out earlier still refer to the old pair.
  if (skeleton_ && !overwrite) return true;
  skeleton_.reset();
  state_.reset();
  data_ = ResolveSkeletonData(skeletonDataAsset, reported_,
                              "SkeletonGraphic on '" + (gameObject() ? gameObject()->name() : std::string()) + "'");
  // Marked before the early return so that a failed overwrite also empties the mesh:
  // OnPopulateMesh then clears it and finds no skeleton.
  SetVerticesDirty();
  SetMaterialDirty();
  if (!data_) return false;
  StartSkeleton(data_, initialSkinName, startingAnimation, startingLoop, skeleton_, state_);
  // A zero step gives the skeleton a pose before the first frame, even while `freeze` is set.
  Update(0);
  return true;
}

void SkeletonGraphic::Update(float deltaTime) {
  if (!skeleton_) return;
  StepSkeleton(*state_, *skeleton_, deltaTime);
  SetVerticesDirty();
}

void SkeletonGraphic::Awake() {
  ui::MaskableGraphic::Awake();
  Initialize(false);
}

void SkeletonGraphic::Update() {
  // Data given after the component woke; data already refused is not read again each frame.
  if (!skeleton_ && skeletonDataAsset && skeletonDataAsset.get() != reported_) Initialize(false);
  // timeScale applies only here: a 0.02 s frame at timeScale 0.5 advances 0.01 s, while a direct
  // Update(0.02f) advances the full 0.02.
  if (!freeze) Update(Time::deltaTime() * timeScale);
}

std::shared_ptr<Object> SkeletonGraphic::mainTexture() const {
  const SpriteAtlas* at = atlas ? atlas.get() : data_ ? data_->atlas.get() : nullptr;
  if (at && at->texture()) return at->texture();
  return ui::MaskableGraphic::mainTexture();
}

void SkeletonGraphic::OnPopulateMesh(ui::VertexHelper& vh) {
  vh.Clear();
  if (!skeleton_) return;
  const SpriteAtlas* at = atlas ? atlas.get() : data_->atlas.get();
  // missing_ is kept between rebuilds and gains only names it lacks, so entries from this index on
  // are new and each name is logged once.
  const std::size_t missingBefore = missing_.size();
  BuildSkeletonMesh(*skeleton_, at, color(), built_, &missing_);
  for (std::size_t i = missingBefore; i < missing_.size(); ++i)
    Debug::LogWarning("skeleton '" + data_->assetName() + "': the atlas has no region '" + missing_[i] + "'");
  for (std::size_t i = 0; i < built_.positions.size(); ++i) {
    const Vector3& p = built_.positions[i];
    vh.AddVert({p.x * meshScale, p.y * meshScale, 0}, ui::Color32::From(built_.colors[i]), built_.uvs[i]);
  }
  // The bound ignores an incomplete last triple: with 7 indices, t takes 0 and 3, and index 6 is
  // left out.
  for (std::size_t t = 0; t + 2 < built_.triangles.size(); t += 3)
    vh.AddTriangle(built_.triangles[t], built_.triangles[t + 1], built_.triangles[t + 2]);
}

}  // namespace engine::anim
