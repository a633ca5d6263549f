/*
 * Picks the one component name that represents a Bind's object, by trying a fixed list of kinds in
 * order.
 */
#include "host/data_components.h"

#include "engine/core/game_object.h"

namespace VDX {

const std::vector<std::string>& Bind::ComponentPriority() {
  // Interactive controls before the graphics they sit on, containers last.
  static const std::vector<std::string> order = {
      "Button",      "Toggle",     "Slider",        "Scrollbar",  "InputField", "Dropdown",
      "ScrollRect",  "Text",       "RawImage",      "Image",      "SpriteRenderer",
      "MeshRenderer", "ParticleSystem", "Animator", "Canvas",     "RectTransform", "Transform",
  };
  return order;
}

std::string Bind::ComponentName() const {
  engine::GameObject* go = gameObject();
  if (!go) return {};
  // List order decides, not the order on the object: with an Image and a Button, the result is
  // "Button".
  for (const std::string& kind : ComponentPriority())
    if (go->GetComponentByTypeName(kind)) return kind;
  return {};
}

}  // namespace VDX
