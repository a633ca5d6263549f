// The UI skeleton: a maskable graphic inside a canvas that owns a skeleton and its
// animation state like the world-space SkeletonAnimation, and hands the posed
// mesh to its canvas renderer every frame. Skeleton space maps to the
// graphic's own space (its pivot is the skeleton's origin) times `meshScale`
// canvas units per skeleton unit. Malformed data is reported once and
// nothing is drawn.
#pragma once
#include <memory>
#include <string>

#include "engine/anim/skeleton/animation_state.h"
#include "engine/anim/skeleton/skeleton_mesh.h"
#include "engine/ui/maskable_graphic.h"

namespace engine::anim {

class SkeletonGraphic : public ui::MaskableGraphic {
 public:
  VDX_OBJECT_TYPE(SkeletonGraphic, ui::MaskableGraphic)
  unsigned FrameHooks() const override { return kUpdate; }

  std::shared_ptr<SkeletonAsset> skeletonDataAsset;
  std::shared_ptr<SpriteAtlas> atlas;  // the data's atlas when null
  std::string initialSkinName;
  std::string startingAnimation;  // set on track 0 when initialised
  bool startingLoop = false;
  float timeScale = 1;
  float meshScale = 1;
  // While set, the frame does not advance the state (Update(dt) still does).
  bool freeze = false;

  bool Initialize(bool overwrite = false);
  bool valid() const { return skeleton_ != nullptr; }
  const std::shared_ptr<Skeleton>& skeleton() const { return skeleton_; }
  const std::shared_ptr<SkeletonData>& skeletonData() const { return data_; }
  const std::shared_ptr<SkeletonAnimationState>& state() const { return state_; }
  // Advances, poses and marks the mesh for rebuilding.
  void Update(float deltaTime);

  void Awake() override;
  void Update() override;
  std::shared_ptr<Object> mainTexture() const override;
  void OnPopulateMesh(ui::VertexHelper& vh) override;

 private:
  std::shared_ptr<SkeletonData> data_;
  std::shared_ptr<Skeleton> skeleton_;
  std::shared_ptr<SkeletonAnimationState> state_;
  SkeletonMesh built_;
  const SkeletonAsset* reported_ = nullptr;
  std::vector<std::string> missing_;
};

}  // namespace engine::anim
