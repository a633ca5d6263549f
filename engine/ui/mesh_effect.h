// Mesh effects: components that rewrite the mesh of the graphic on their
// object each time it is rebuilt (shadows, outlines, gradients, spacing).
#pragma once
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/vertex_helper.h"

namespace engine::ui {

class Graphic;

class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
 public:
  VDX_OBJECT_TYPE(BaseMeshEffect, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }
  // The graphic on the same object (null when there is none).
  Graphic* graphic() const;
  void OnEnable() override;
  void OnDisable() override;
  void OnDidApplyAnimationProperties() override;
  void OnDestroy() override;

 protected:
  // Asks the graphic to rebuild, so that a changed setting shows.
  void SetGraphicDirty() const;
};

}  // namespace engine::ui
