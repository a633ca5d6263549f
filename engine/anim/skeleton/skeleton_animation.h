// The world-space skeleton: a renderer component that owns a skeleton and its
// animation state, made from skeleton data, advanced every frame by the scaled
// frame time and drawn as one mesh with the atlas texture. Malformed data is
// reported once (naming the asset and the fault) and nothing is drawn; the
// frame goes on.
#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/skeleton/animation_state.h"
#include "engine/anim/skeleton/skeleton_mesh.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"

namespace engine::anim {

class SkeletonAnimation : public render::Renderer {
 public:
  VDX_OBJECT_TYPE(SkeletonAnimation, render::Renderer)
  unsigned FrameHooks() const override { return kUpdate; }

  // Stored or parsed data; the atlas defaults to the one the data found.
  std::shared_ptr<SkeletonAsset> skeletonDataAsset;
  std::shared_ptr<SpriteAtlas> atlas;
  std::string initialSkinName;
  std::string AnimationName;  // set on track 0 when initialised
  bool loop = false;
  float timeScale = 1;
  Color color = Color::white();

  // Builds the skeleton and state from the data. With `overwrite` a skeleton
  // already made is replaced (setup pose, no tracks). False when the data is
  // missing or malformed (logged once per asset).
  bool Initialize(bool overwrite = false);
  bool valid() const { return skeleton_ != nullptr; }
  // Shared with scripts, which may keep them past the component.
  const std::shared_ptr<Skeleton>& skeleton() const { return skeleton_; }
  const std::shared_ptr<SkeletonData>& skeletonData() const { return data_; }
  const std::shared_ptr<SkeletonAnimationState>& state() const { return state_; }
  // Advances the state by `deltaTime` seconds, poses the skeleton and updates
  // its world transforms.
  void Update(float deltaTime);
  // The animation name of track 0's entry; setting it plays that animation
  // (with `loop`) unless it is already the current one.
  std::string currentAnimationName() const;
  void set_currentAnimationName(const std::string& name);

  void Awake() override;
  void Update() override;
  render::Bounds bounds() const override;
  void Collect(render::DrawList& list, const render::Camera& camera, float distance) override;
  const SkeletonMesh& lastMesh() const { return built_; }

 protected:
  std::shared_ptr<render::Material> DefaultMaterial() const override;

 private:
  std::shared_ptr<SkeletonData> data_;
  std::shared_ptr<Skeleton> skeleton_;
  std::shared_ptr<SkeletonAnimationState> state_;
  std::shared_ptr<render::Mesh> mesh_;
  std::shared_ptr<render::Material> drawMaterial_;
  SkeletonMesh built_;
  const SkeletonAsset* reported_ = nullptr;
  std::vector<std::string> missing_;
};

// Shared by both: the scene-file form of the skeletonDataAsset field (the
// asset's name, resolved from the tree's bundle; engine/core/scene_assets.h).
nlohmann::json SkeletonAssetField(const std::shared_ptr<SkeletonAsset>& asset);
std::shared_ptr<SkeletonAsset> SkeletonAssetNamed(const nlohmann::json& j, const std::string& owner);
// Shared by the world and UI skeletons: data from the asset, reported once.
std::shared_ptr<SkeletonData> ResolveSkeletonData(const std::shared_ptr<SkeletonAsset>& asset,
                                                  const SkeletonAsset*& reported, const std::string& owner);
// Shared by both: a skeleton and its animation state made from data, in the
// setup pose with the given skin, the starting animation on track 0 (if any).
void StartSkeleton(const std::shared_ptr<SkeletonData>& data, const std::string& skinName,
                   const std::string& animationName, bool loop, std::shared_ptr<Skeleton>& skeleton,
                   std::shared_ptr<SkeletonAnimationState>& state);
// Shared by both: advance the state by deltaTime and pose the skeleton from it.
void StepSkeleton(SkeletonAnimationState& state, Skeleton& skeleton, float deltaTime);

}  // namespace engine::anim
