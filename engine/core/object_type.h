// Type records of engine objects, for loads that ask for an asset "of type T"
// at run time (bundle asset loads, resource tables, the script binding). The
// record itself is declared in each class (VDX_OBJECT_TYPE, engine/core/object.h).
#pragma once
#include <type_traits>

#include "engine/core/object.h"

namespace engine {

// The record of T; T must declare its own (a class that only inherits one
// would otherwise answer with its base's).
template <class T>
const ObjectType* TypeOf() {
  static_assert(std::is_same_v<typename T::ObjectTypeSelf, T>, "the class declares no VDX_OBJECT_TYPE of its own");
  return T::StaticType();
}

}  // namespace engine
