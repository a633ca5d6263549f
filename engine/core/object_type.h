// Type descriptors of engine objects, for loads that ask for an asset "of type
// T" at run time (bundle asset loads, resource tables, the script binding).
// One descriptor exists per C++ type; compare descriptors by pointer.
#pragma once
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/object.h"

namespace engine {

struct ObjectType {
  const char* name;
  const ObjectType* base;  // null only for Object
  bool (*isInstance)(const Object*);

  // True when `other` is this type or derives from it along the declared bases.
  bool IsAssignableFrom(const ObjectType* other) const {
    for (const ObjectType* t = other; t; t = t->base)
      if (t == this) return true;
    return false;
  }
};

class TextAsset;
class Texture2D;
class Sprite;
class GameObjectTemplate;
class SpriteAtlas;
class AudioClip;
class Material;
class Shader;
class Mesh;
class SceneAsset;
class AssetBundle;
class GameObject;

// Display name and declared base of a type; the asset types name themselves.
template <class T> struct ObjectTypeTraits {
  static const char* Name() { return typeid(T).name(); }
  using Base = Object;
};
template <> struct ObjectTypeTraits<Object> {
  static const char* Name() { return "Object"; }
  using Base = void;
};
#define VDX_ENGINE_OBJECT_TYPE_NAME(T)                 \
  template <> struct ObjectTypeTraits<T> {             \
    static const char* Name() { return #T; }           \
    using Base = Object;                               \
  };
VDX_ENGINE_OBJECT_TYPE_NAME(TextAsset)
VDX_ENGINE_OBJECT_TYPE_NAME(Texture2D)
VDX_ENGINE_OBJECT_TYPE_NAME(Sprite)
VDX_ENGINE_OBJECT_TYPE_NAME(GameObjectTemplate)
VDX_ENGINE_OBJECT_TYPE_NAME(SpriteAtlas)
VDX_ENGINE_OBJECT_TYPE_NAME(AudioClip)
VDX_ENGINE_OBJECT_TYPE_NAME(Material)
VDX_ENGINE_OBJECT_TYPE_NAME(Shader)
VDX_ENGINE_OBJECT_TYPE_NAME(Mesh)
VDX_ENGINE_OBJECT_TYPE_NAME(SceneAsset)
VDX_ENGINE_OBJECT_TYPE_NAME(AssetBundle)
VDX_ENGINE_OBJECT_TYPE_NAME(GameObject)
#undef VDX_ENGINE_OBJECT_TYPE_NAME

template <class T> const ObjectType* TypeOf();

namespace detail {
template <class B> const ObjectType* BaseTypeOf() {
  if constexpr (std::is_void_v<B>) return nullptr;
  else return TypeOf<B>();
}
}  // namespace detail

template <class T> const ObjectType* TypeOf() {
  static const ObjectType type{
      ObjectTypeTraits<T>::Name(), detail::BaseTypeOf<typename ObjectTypeTraits<T>::Base>(),
      [](const Object* o) { return o != nullptr && dynamic_cast<const T*>(o) != nullptr; }};
  return &type;
}

// The descriptor of a live object's own type, when it is one of the engine's
// asset types (or GameObject); Object's otherwise.
const ObjectType* TypeOfObject(const Object* o);

}  // namespace engine
