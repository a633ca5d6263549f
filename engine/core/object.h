// Object identity. Engine objects are owned by the engine (scene objects by their
// scene, components by their object, assets by the resource system) through
// shared_ptr; everything else holds a Ref<T>, which reads as null once the object
// is destroyed, as it does once the memory is gone.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class GameObject;
class Object;

// The one type record of an engine object class: its name (used by the log,
// scene files and, through the binding's record keyed by this one, the script
// binding), its declared base and an instance check. One record per class,
// declared in the class with VDX_OBJECT_TYPE; compare records by pointer.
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

namespace detail {
template <class T>
bool IsInstanceOf(const Object* o) {
  return o != nullptr && dynamic_cast<const T*>(o) != nullptr;
}
}  // namespace detail

// Declares the type record of an engine object class, in a public section:
//   class Sprite : public Object {
//    public:
//     VDX_OBJECT_TYPE(Sprite, Object)
// The class name is its type name (VDX_OBJECT_TYPE_NAMED gives another); Base
// is the base class the record chains to.
#define VDX_OBJECT_TYPE(Self, Base) VDX_OBJECT_TYPE_NAMED(Self, Base, #Self)
#define VDX_OBJECT_TYPE_NAMED(Self, Base, Name)                                                       \
  using ObjectTypeSelf [[maybe_unused]] = Self;                                                       \
  static const ::engine::ObjectType* StaticType() {                                                   \
    static const ::engine::ObjectType type{Name, Base::StaticType(), &::engine::detail::IsInstanceOf<Self>}; \
    return &type;                                                                                     \
  }                                                                                                   \
  const ::engine::ObjectType* GetType() const override { return StaticType(); }

enum class HideFlags : int { None = 0, DontSave = 1 };

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int GetInstanceID() const { return instanceId_; }
  virtual const std::string& name() const { return name_; }
  virtual void set_name(std::string n) { name_ = std::move(n); }

  // True once Destroy has taken effect (or DestroyImmediate ran).
  bool IsDestroyed() const { return destroyed_; }
  // True while a deferred Destroy waits for the end of the frame.
  bool IsPendingDestroy() const { return pendingDestroy_; }
  // True while DestroyNow runs its callbacks (OnDisable/OnDestroy still see a live object).
  bool IsDestroying() const { return destroying_; }

  // Deferred destruction: takes effect at the end of the current frame
  // (or after `delay` seconds of scaled time).
  static void Destroy(Object* obj, float delay = 0.0f);
  static void DestroyImmediate(Object* obj);
  // Keeps a scene object's root (and so the whole tree) across scene loads.
  static void DontDestroyOnLoad(Object* obj);

  using ObjectTypeSelf = Object;
  static const ObjectType* StaticType() {
    static const ObjectType type{"Object", nullptr, &detail::IsInstanceOf<Object>};
    return &type;
  }
  // The record of the object's own class (the nearest one that declares it).
  virtual const ObjectType* GetType() const { return StaticType(); }
  // Type name used by the log, scene files and the script binding.
  const char* TypeName() const { return GetType()->name; }

  // Internal: performs destruction now. Subclasses override OnDestroyNow to
  // release what they own; they must call the base.
  void DestroyNow();
  void MarkPendingDestroy() { pendingDestroy_ = true; }

 protected:
  virtual void OnDestroyNow() {}

 private:
  static std::atomic<int> nextId_;
  int instanceId_;
  std::string name_;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  bool destroying_ = false;
};

// Changes of the object tree's structure: objects destroyed or activated and
// deactivated, components added, removed, enabled or disabled, children
// added, removed or reordered. Caches of that structure (the layout pass's
// records) compare it to know they are stale; it never goes back.
namespace detail {
inline std::atomic<std::uint64_t> structureChanges{0};
}
inline std::uint64_t StructureChanges() { return detail::structureChanges.load(std::memory_order_relaxed); }
inline void NoteStructureChanged() { detail::structureChanges.fetch_add(1, std::memory_order_relaxed); }

// True when `o` is null or destroyed: the null test for engine objects.
inline bool IsNull(const Object* o) { return o == nullptr || o->IsDestroyed(); }

// A weak, null-reading reference to an engine object.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* p) {  // NOLINT: convenient implicit from a live pointer
    if (p) ptr_ = std::static_pointer_cast<T>(static_cast<Object*>(p)->shared_from_this());
  }
  Ref(const std::shared_ptr<T>& p) : ptr_(p) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : ptr_(o.weak()) {}  // NOLINT

  T* Get() const {
    auto p = ptr_.lock();
    if (!p || static_cast<const Object*>(p.get())->IsDestroyed()) return nullptr;
    return p.get();  // owner keeps it alive; valid until the object is freed
  }
  std::shared_ptr<T> Lock() const {
    auto p = ptr_.lock();
    if (!p || static_cast<const Object*>(p.get())->IsDestroyed()) return nullptr;
    return p;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  const std::weak_ptr<T>& weak() const { return ptr_; }
  void Reset() { ptr_.reset(); }

 private:
  std::weak_ptr<T> ptr_;
};

}  // namespace engine
