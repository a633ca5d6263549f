/*
 * Marks the vertices of the graphic on the same object dirty when an effect is enabled, disabled,
 * destroyed or animated; without a graphic nothing happens.
 */
#include "engine/ui/mesh_effect.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::SetGraphicDirty() const {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnEnable() { SetGraphicDirty(); }
void BaseMeshEffect::OnDisable() { SetGraphicDirty(); }
void BaseMeshEffect::OnDestroy() { SetGraphicDirty(); }
void BaseMeshEffect::OnDidApplyAnimationProperties() { SetGraphicDirty(); }

}  // namespace engine::ui
