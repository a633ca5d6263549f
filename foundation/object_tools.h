// ObjectTools of the framework's extension kit: a component's serialized field
// by name, read and written through the component registry (the fields scene
// files and scripts see), as JSON values.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"

namespace VDX {

class ObjectTools {
 public:
  // The field's value; null when the component's class has no such field.
  static nlohmann::json GetObjectFieldValue(const engine::Component& obj, const std::string& field);
  // Writes the field; does nothing when there is none. A value of the wrong
  // kind raises the registry's conversion error.
  static void SetObjectFieldValue(engine::Component& obj, const std::string& field, const nlohmann::json& value);
};

}  // namespace VDX
