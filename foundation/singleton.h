// Plain singletons: one process-wide instance, created on first use under a
// per-class lock through the class's non-public parameterless constructor.
//
//   class Config : public VDX::Singleton<Config> {
//     friend class VDX::SingletonCreator;   // lets the creator reach the constructor
//     Config() = default;
//    public:
//     void OnSingletonInit() override { ... }
//   };
//   Config::Instance()->...
//
// A class whose parameterless constructor is public is refused at run time with
// "Non-Public Constructor() not found! in <type>", so nobody can make a second
// instance by hand.
#pragma once
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "foundation/exception.h"
#include "foundation/type_name.h"

namespace VDX {

class ISingleton {
 public:
  virtual ~ISingleton() = default;
  // Called once, right after the instance is created.
  virtual void OnSingletonInit() = 0;
};

class SingletonCreator {
 public:
  // Creates a T through its non-public parameterless constructor and calls
  // OnSingletonInit. Throws InvalidOperationException when T has none (a public
  // constructor does not count). T must befriend SingletonCreator.
  template <class T>
  static std::shared_ptr<T> CreateSingleton() {
    static_assert(std::is_base_of_v<ISingleton, T>, "a singleton implements ISingleton");
    if constexpr (std::is_default_constructible_v<T>) {
      throw InvalidOperationException(NoConstructorMessage(TypeFullName<T>()));
    } else if constexpr (requires { new T(); }) {
      std::shared_ptr<T> obj(new T());
      static_cast<ISingleton&>(*obj).OnSingletonInit();
      return obj;
    } else {
      throw InvalidOperationException(NoConstructorMessage(TypeFullName<T>()));
    }
  }

  static std::string NoConstructorMessage(const std::string& typeName) {
    return "Non-Public Constructor() not found! in " + typeName;
  }
};

// Base for plain classes that derive from it.
template <class T>
class Singleton : public ISingleton {
 public:
  // The instance, created under the class's lock on first use. Valid until Dispose.
  static T* Instance() { return SharedInstance().get(); }
  // The same, as a shared handle that keeps a disposed instance alive for its holder
  // (the script binding holds these).
  static std::shared_ptr<T> SharedInstance() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mInstance) mInstance = SingletonCreator::CreateSingleton<T>();
    return mInstance;
  }
  static bool HasInstance() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mInstance != nullptr;
  }

  // Forgets the instance; the next use creates a new one. The object itself is
  // freed once no shared handle holds it, which may be before Dispose returns:
  // do not touch members after calling it.
  virtual void Dispose() {
    std::shared_ptr<T> old;
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      old = std::move(mInstance);
    }
  }

  void OnSingletonInit() override {}

 protected:
  Singleton() = default;
  static inline std::shared_ptr<T> mInstance;
  static inline std::recursive_mutex mLock;
};

// The same storage for classes that implement ISingleton without deriving from a base.
template <class T>
class SingletonProperty {
 public:
  static T* Instance() { return SharedInstance().get(); }
  static std::shared_ptr<T> SharedInstance() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mInstance) mInstance = SingletonCreator::CreateSingleton<T>();
    return mInstance;
  }
  static bool HasInstance() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mInstance != nullptr;
  }
  static void Dispose() {
    std::shared_ptr<T> old;
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      old = std::move(mInstance);
    }
  }

 private:
  static inline std::shared_ptr<T> mInstance;
  static inline std::recursive_mutex mLock;
};

}  // namespace VDX
