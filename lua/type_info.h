// The record of a bound C++ type: its script name, its declared base and the
// casts between them. One record per type, process-wide; a state keeps the
// type's metatable in its registry under the record's address. Whether a value
// is an engine object is known where it is pushed: its box keeps the object.
// An engine object class has no record of its own here: its record is the one
// keyed by its engine::ObjectType, so the engine and the scripts share one
// identity per class.
#pragma once
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"

namespace lua::detail {

struct TypeInfo {
  std::string name;                   // script name, "VDX.ResLoader"; C++ name until bound
  const TypeInfo* parent = nullptr;   // declared base, if any
  void* (*toParent)(void*) = nullptr;    // Derived* -> Base*
  void* (*fromParent)(void*) = nullptr;  // Base* -> Derived* (dynamic_cast), polymorphic only
  const engine::ObjectType* engineType = nullptr;  // set for engine object classes
  bool named = false;  // bound under `name`; a class has one script name
};

// The record of an engine object class, one per ObjectType.
TypeInfo& RecordOf(const engine::ObjectType* type);

// An engine object class that declares its own type record.
template <class T>
concept EngineObjectType = requires { typename T::ObjectTypeSelf; } && std::is_same_v<typename T::ObjectTypeSelf, T>;

template <class T>
TypeInfo MakeTypeInfo() {
  TypeInfo info;
  info.name = typeid(T).name();
  return info;
}

// One record per type whatever its cv-qualification: a `const X*` parameter must
// accept the X objects the host pushed.
template <class T>
TypeInfo& TypeOf() {
  if constexpr (!std::is_same_v<T, std::remove_cv_t<T>>) {
    return TypeOf<std::remove_cv_t<T>>();
  } else if constexpr (EngineObjectType<T>) {
    static TypeInfo& info = RecordOf(T::StaticType());
    return info;
  } else {
    static TypeInfo info = MakeTypeInfo<T>();
    return info;
  }
}

// Every record bound under a script name so far (any state), in the order
// they were first bound: what scripts can see as classes.
const std::vector<const TypeInfo*>& NamedTypes();
void NoteNamed(const TypeInfo* info);

// Dynamic-type lookup for polymorphic pushes (a Component* that is a LuaBehaviour
// is pushed as the most derived bound type).
void RegisterDynamicType(const std::type_info& t, TypeInfo* info);
TypeInfo* FindDynamicType(const std::type_info& t);

}  // namespace lua::detail
