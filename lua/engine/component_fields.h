// The serialized fields of a component type, as the component registry declares
// them for scene files, bound as properties of the type's script class: one
// declaration serves scenes and scripts.
//
//   lua::BindSerializedFields(lua::Class<LuaBehaviour, engine::Component>(L, "VDX.LuaBehaviour"))
//       .Property("Injections", ...);   // bound afterwards: this one wins
//
// Data members cross as their own type (a string field takes strings, an enum
// field its number), exactly as Class::Field binds them. Computed fields and
// values of other types are left to Engine.Component's fallback, which reads
// and writes any serialized field through its JSON form.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/component_registry.h"
#include "engine/core/math.h"
#include "lua/class.h"

namespace lua {

// The registry entry of a component type; throws Error naming the script class
// when the type was never registered (its fields would silently be missing).
const engine::ComponentType& RegisteredComponent(std::type_index type, std::string_view className);

// Binds f as a property of type V when it is a data member of that type.
template <class V, class T, class Base>
bool BindTypedField(Class<T, Base>& cls, const engine::FieldInfo& f) {
  if (f.valueType != std::type_index(typeid(V)) || !f.read || !f.write) return false;
  cls.Property(
      f.name,
      [read = f.read](T& self) {
        V v{};
        read(self, &v);
        return v;
      },
      [write = f.write](T& self, const V& v) { write(self, &v); });
  return true;
}

// Binds the registry's fields of T on the class and returns it, for the class's
// own members to follow.
template <class T, class Base>
Class<T, Base>& BindSerializedFields(Class<T, Base>& cls) {
  const engine::ComponentType& type = RegisteredComponent(std::type_index(typeid(T)), cls.ScriptName());
  for (const engine::FieldInfo& f : type.fields) {
    (void)(BindTypedField<std::string>(cls, f) || BindTypedField<bool>(cls, f) || BindTypedField<int>(cls, f) ||
           BindTypedField<std::int64_t>(cls, f) || BindTypedField<float>(cls, f) || BindTypedField<double>(cls, f) ||
           BindTypedField<engine::Vector2>(cls, f) || BindTypedField<engine::Vector3>(cls, f) ||
           BindTypedField<engine::Vector4>(cls, f) || BindTypedField<engine::Quaternion>(cls, f) ||
           BindTypedField<engine::Color>(cls, f) || BindTypedField<engine::Rect>(cls, f));
  }
  return cls;
}
// The same on a class being declared: the chain continues in the same statement.
template <class T, class Base>
Class<T, Base>& BindSerializedFields(Class<T, Base>&& cls) {
  return BindSerializedFields(cls);
}

}  // namespace lua
