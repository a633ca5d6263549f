// Scene-object singletons: a component created on first use, on its own scene
// object (or under a declared path), kept across scene loads, recreated after it
// has been destroyed. Main thread only.
//
//   class ResManager : public VDX::MonoSingleton<ResManager> { ... };
//   ResManager::Instance()->...
//
// A component class chooses where it is created with a class-level declaration:
//   static constexpr VDX::MonoSingletonPath kMonoSingletonPath{"Managers/Res"};
#pragma once
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "foundation/singleton.h"
#include "foundation/type_name.h"
#include "foundation/types.h"

namespace VDX {

// The path ("/"-separated scene objects) under which a singleton component is
// created. Declared on the class as a static constexpr member kMonoSingletonPath.
class MonoSingletonPath {
 public:
  constexpr explicit MonoSingletonPath(const char* pathInHierarchy) : mPathInHierarchy(pathInHierarchy) {}
  std::string PathInHierarchy() const { return mPathInHierarchy ? mPathInHierarchy : ""; }
  const char* mPathInHierarchy;
};

template <class T>
concept HasMonoSingletonPath = requires {
  { T::kMonoSingletonPath.PathInHierarchy() } -> std::convertible_to<std::string>;
};

class MonoSingletonCreator {
 public:
  // In unit-test mode singletons are made outside play mode, are not kept across
  // scene loads and are destroyed at once.
  static inline bool IsUnitTestMode = false;

  // The first T found in the loaded scenes, or a new one (under T's declared path,
  // else on a new object named after T). Null outside play mode unless in unit-test
  // mode. Calls OnSingletonInit on the component it returns.
  template <class T>
  static T* CreateMonoSingleton() {
    static_assert(std::is_base_of_v<engine::Component, T>, "a scene-object singleton is a component");
    static_assert(std::is_base_of_v<ISingleton, T>, "a scene-object singleton implements ISingleton");
    if (!IsUnitTestMode && !engine::Application::isPlaying()) return nullptr;
    T* instance = engine::FindObjectOfType<T>();
    if (!instance) {
      if constexpr (HasMonoSingletonPath<T>) {
        instance = CreateComponentOnGameObject<T>(T::kMonoSingletonPath.PathInHierarchy(), true);
      } else {
        engine::GameObject* go = engine::GameObject::Create(TypeShortName<T>());
        if (!IsUnitTestMode) engine::Object::DontDestroyOnLoad(go);
        instance = go->AddComponent<T>();
      }
    }
    if (instance) static_cast<ISingleton*>(instance)->OnSingletonInit();
    return instance;
  }

  // Adds a T to the object at `path` (built if missing); when the path gives
  // nothing, to a new object "Singleton of <T>".
  template <class T>
  static T* CreateComponentOnGameObject(const NullableString& path, bool dontDestroy) {
    engine::GameObject* go = FindGameObject(path, true, dontDestroy);
    if (!go) {
      go = engine::GameObject::Create("Singleton of " + TypeShortName<T>());
      if (dontDestroy && !IsUnitTestMode) engine::Object::DontDestroyOnLoad(go);
    }
    return go->AddComponent<T>();
  }

  // Walks "a/b/c" from a root object through direct children; with `build`, makes
  // the missing ones (the first, a root, kept across scene loads when
  // `dontDestroy` and not in unit-test mode). Null for an empty path or when a part
  // is missing and not built.
  static engine::GameObject* FindGameObject(const NullableString& path, bool build, bool dontDestroy);

  // Destroys at once the object and each of its ancestors up to the scene root.
  static void DestroyWithAncestors(engine::GameObject* go);
  // Destroys the object now in unit-test mode, else at the end of the frame.
  static void DestroyObject(engine::GameObject* go);
};

// Base for components that derive from it.
template <class T>
class MonoSingleton : public engine::Component, public ISingleton {
 public:
  static T* Instance() {
    if (!mInstance) mInstance = engine::Ref<T>(MonoSingletonCreator::CreateMonoSingleton<T>());
    return mInstance.Get();
  }
  static bool HasInstance() { return static_cast<bool>(mInstance); }

  void OnSingletonInit() override {}

  // Outside unit-test mode the object goes at the end of the frame (the instance
  // reads as absent from then on); in unit-test mode the object and its ancestors
  // go at once and the instance is forgotten. Do not touch members afterwards.
  virtual void Dispose() {
    engine::GameObject* go = gameObject();
    if (MonoSingletonCreator::IsUnitTestMode) {
      mInstance.Reset();
      MonoSingletonCreator::DestroyWithAncestors(go);
    } else {
      engine::Object::Destroy(go);
    }
  }

  // Subclasses that override OnDestroy call this one.
  void OnDestroy() override {
    if (mInstance.weak().lock().get() == static_cast<T*>(this) || !mInstance) mInstance.Reset();
  }

 protected:
  static inline engine::Ref<T> mInstance;
};

// The same storage for components that implement ISingleton without deriving.
template <class T>
class MonoSingletonProperty {
 public:
  static T* Instance() {
    if (!mInstance) mInstance = engine::Ref<T>(MonoSingletonCreator::CreateMonoSingleton<T>());
    return mInstance.Get();
  }
  static bool HasInstance() { return static_cast<bool>(mInstance); }
  static void Dispose() {
    T* instance = mInstance.Get();
    mInstance.Reset();
    if (instance) MonoSingletonCreator::DestroyObject(instance->gameObject());
  }

 private:
  static inline engine::Ref<T> mInstance;
};

}  // namespace VDX
