/*
 * Connects a skeleton and its animation state to the scene: the asset is resolved to data, the
 * data becomes a skeleton plus state, and each frame steps the state, poses the skeleton and later
 * builds a mesh for the draw list. Skeleton and state are created and dropped together, so a set
 * skeleton_ means that state_ and data_ are set too. The free functions hold the steps that do not
 * depend on this component.
 */
#include "engine/anim/skeleton/skeleton_animation.h"

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene_assets.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"
#include "engine/render/shader.h"

namespace engine::anim {

nlohmann::json SkeletonAssetField(const std::shared_ptr<SkeletonAsset>& asset) {
  // No asset is stored as JSON null, which SkeletonAssetNamed reads back as no asset without a
  // warning.
  return asset ? nlohmann::json(NoteSceneAsset(asset, TypeOf<SkeletonAsset>())) : nlohmann::json();
}

std::shared_ptr<SkeletonAsset> SkeletonAssetNamed(const nlohmann::json& j, const std::string& owner) {
  if (j.is_null()) return nullptr;
  std::string error;
  auto asset = ResolveSceneAsset<SkeletonAsset>(j.get<std::string>(), error);
  if (!asset) Debug::LogWarning(owner + ": " + error);
  return asset;
}

namespace {
nlohmann::json DataGet(const SkeletonAnimation& s) { return SkeletonAssetField(s.skeletonDataAsset); }
void DataSet(SkeletonAnimation& s, const nlohmann::json& j) {
  s.skeletonDataAsset = SkeletonAssetNamed(j, "SkeletonAnimation on '" + s.gameObject()->name() + "'");
}
}  // namespace

ENGINE_REGISTER_COMPONENT(SkeletonAnimation, r.Field("skeletonDataAsset", DataGet, DataSet)
                                                 .Asset(TypeOf<SkeletonAsset>())
                                                 .Field("AnimationName", &SkeletonAnimation::AnimationName)
                                                 .Field("loop", &SkeletonAnimation::loop)
                                                 .Field("timeScale", &SkeletonAnimation::timeScale)
                                                 .Field("initialSkinName", &SkeletonAnimation::initialSkinName)
                                                 .Field("color", &SkeletonAnimation::color))

std::shared_ptr<SkeletonData> ResolveSkeletonData(const std::shared_ptr<SkeletonAsset>& asset,
                                                  const SkeletonAsset*& reported, const std::string& owner) {
  if (!asset) return nullptr;
  std::string error;
  auto data = SkeletonData::From(asset, error);
  // The last refused asset is remembered by address, so retrying the same one stays silent while a
  // different faulty asset is logged.
  if (!data && reported != asset.get()) {
    reported = asset.get();
    Debug::LogError(owner + ": " + error);
  }
  return data;
}

bool SkeletonAnimation::Initialize(bool overwrite) {
  if (skeleton_ && !overwrite) return true;
  // Dropped before the data is read, so a failed rebuild leaves no skeleton rather than the old
  // one.
  skeleton_.reset();
  state_.reset();
  data_ = ResolveSkeletonData(skeletonDataAsset, reported_, "SkeletonAnimation on '" + gameObject()->name() + "'");
  if (!data_) return false;
  StartSkeleton(data_, initialSkinName, AnimationName, loop, skeleton_, state_);
  // A zero-length step applies the starting animation and fills the world transforms, so the
  // skeleton is posed before its first frame update.
  Update(0);
  return true;
}

void StartSkeleton(const std::shared_ptr<SkeletonData>& data, const std::string& skinName,
                   const std::string& animationName, bool loop, std::shared_ptr<Skeleton>& skeleton,
                   std::shared_ptr<SkeletonAnimationState>& state) {
  skeleton = std::make_shared<Skeleton>(data);
  state = std::make_shared<SkeletonAnimationState>(data);
  if (!skinName.empty() && !skeleton->SetSkin(skinName))
    Debug::LogWarning("skeleton '" + data->assetName() + "' has no skin '" + skinName + "'");
  // The constructor looked the attachments up in the default skin; doing it again here takes them
  // from the chosen one.
  skeleton->SetSlotsToSetupPose();
  if (!animationName.empty()) state->SetAnimation(0, animationName, loop);
}

void StepSkeleton(SkeletonAnimationState& state, Skeleton& skeleton, float deltaTime) {
  // The order matters: Apply poses from the times Update has moved, and the world transforms are
  // computed from the local pose Apply leaves.
  state.Update(deltaTime);
  state.Apply(skeleton);
  skeleton.UpdateWorldTransform();
}

void SkeletonAnimation::Update(float deltaTime) {
  if (!skeleton_) return;
  StepSkeleton(*state_, *skeleton_, deltaTime);
}

std::string SkeletonAnimation::currentAnimationName() const {
  auto e = state_ ? state_->GetCurrent(0) : nullptr;
  return e ? e->animationName() : std::string();
}

void SkeletonAnimation::set_currentAnimationName(const std::string& name) {
  // Stored even when there is no state yet, so that a later Initialize starts with it. Naming the
  // animation already on track 0 does not restart it, and an empty name clears the track.
  AnimationName = name;
  if (!state_ || currentAnimationName() == name) return;
  if (name.empty()) state_->ClearTrack(0);
  else state_->SetAnimation(0, name, loop);
}

void SkeletonAnimation::Awake() { Initialize(false); }

void SkeletonAnimation::Update() {
  // Data given after the component woke; data already refused is not read again each frame.
  if (!skeleton_ && skeletonDataAsset && skeletonDataAsset.get() != reported_) Initialize(false);
  Update(Time::deltaTime() * timeScale);
}

std::shared_ptr<render::Material> SkeletonAnimation::DefaultMaterial() const {
  return render::SpriteRenderer::SpriteDefaultMaterial();
}

render::Bounds SkeletonAnimation::bounds() const { return mesh_ ? mesh_->bounds() : render::Bounds{}; }

void SkeletonAnimation::Collect(render::DrawList& list, const render::Camera&, float distance) {
  if (!skeleton_) return;
  const SpriteAtlas* at = atlas ? atlas.get() : data_->atlas.get();
  // missing_ is kept from frame to frame, so just the names appended by this build are logged.
  std::size_t missingBefore = missing_.size();
  BuildSkeletonMesh(*skeleton_, at, color, built_, &missing_);
  for (std::size_t i = missingBefore; i < missing_.size(); ++i)
    Debug::LogWarning("skeleton '" + data_->assetName() + "': the atlas has no region '" + missing_[i] + "'");
  if (built_.triangles.empty() || !built_.texture) return;
  if (!mesh_) {
    mesh_ = std::make_shared<render::Mesh>();
    mesh_->MarkDynamic();
  }
  mesh_->Clear();
  mesh_->set_vertices(built_.positions);
  mesh_->set_uv(built_.uvs);
  mesh_->set_colors(built_.colors);
  mesh_->set_triangles(built_.triangles);
  mesh_->RecalculateBounds();
  // The material as chosen (its values as of this frame), drawn with the
  // atlas as its main texture; the chosen one may be shared, so it is left alone.
  drawMaterial_ = render::Material::CopyOf(*EffectiveMaterial());
  drawMaterial_->set_mainTexture(built_.texture);
  Transform* t = transform();
  // The list receives bare pointers, which is why the mesh and the material are held in members
  // instead of locals.
  list.AddMesh(mesh_.get(), drawMaterial_.get(), render::Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale()),
               drawMaterial_->renderQueue(), render::SortingLayer::GetLayerValueFromID(sortingLayerID), sortingOrder,
               distance);
}

}  // namespace engine::anim
