/*
 * Looks up a component's class in the registry by run-time type, then reads or writes the named
 * field through the registry's accessors.
 */
#include "foundation/object_tools.h"

#include <typeindex>

#include "engine/core/component_registry.h"

namespace VDX {

namespace {
const engine::FieldInfo* FindField(const engine::Component& obj, const std::string& field) {
  // typeid on the reference yields the object's actual class; the static type would find just the
  // Component base.
  const engine::ComponentType* type = engine::ComponentRegistry::Find(std::type_index(typeid(obj)));
  return type ? type->FindField(field) : nullptr;
}
}  // namespace

nlohmann::json ObjectTools::GetObjectFieldValue(const engine::Component& obj, const std::string& field) {
  const engine::FieldInfo* f = FindField(obj, field);
  return f ? f->get(obj) : nlohmann::json();
}

void ObjectTools::SetObjectFieldValue(engine::Component& obj, const std::string& field, const nlohmann::json& value) {
  if (const engine::FieldInfo* f = FindField(obj, field)) f->set(obj, value);
}

}  // namespace VDX
