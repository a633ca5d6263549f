/*
 * Looks up a component's registry entry by its C++ type and turns a missing one into an Error for
 * scripts.
 */
#include "lua/engine/component_fields.h"

#include "lua/error.h"

namespace lua {

const engine::ComponentType& RegisteredComponent(std::type_index type, std::string_view className) {
  const engine::ComponentType* t = engine::ComponentRegistry::Find(type);
  if (!t) throw Error("the component behind " + std::string(className) + " is not registered");
  return *t;
}

}  // namespace lua
