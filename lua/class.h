// Declarative registration of host classes for scripts (enums: enum.h).
//
//   lua::Class<ResLoader>(L, "VDX.ResLoader")
//       .Constructor<>()                                  // VDX.ResLoader() / .New()
//       .Method("LoadSync", &ResLoader::LoadSync)         // loader:LoadSync(name)
//       .Method("Load", lambdaA).Method("Load", lambdaB)  // overloads: by count, then type
//       .Property("isDone", &X::getIsDone, &X::setIsDone) // loader.isDone
//       .Field("mRefCount", &Res::mRefCount)               // read-write data member
//       .StaticFunction("Allocate", &ResLoader::Allocate) // VDX.ResLoader.Allocate()
//       .StaticField("willRestart", &ScriptorManager::willRestart)
//       .StaticProperty("Instance", &ScriptorManager::GetInstance);
//   lua::Class<Derived, Base>(L, "VDX.Derived")            // Base registered before
//   lua::Class<Derived>::Extend(L).Method(...)             // more members, elsewhere
//   lua::Enum(L, "VDX.ResState", ...)                      // enums: see enum.h
//
// Instance members are reached with ':' (methods) and '.' (properties, fields);
// static members, constructors, enums and nested types with '.'. A method may be
// a member function pointer or any callable whose first parameter is the object
// (T&, const T&, T*). A bound call that throws raises a Lua error with the
// exception's message.
#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lua/function.h"
#include "lua/stack.h"
#include "lua/type_info.h"

namespace lua {

namespace detail {

inline bool MatchAny(lua_State*, int) { return true; }

struct Overload {
  bool (*match)(lua_State*, int);
  int minArgs;  // counting self for methods
  int maxArgs;
};

// Pushes the closure for f; returns how overload dispatch matches it.
// Upvalue 2 of every bound closure is its script name, for error messages of
// calls that Lua cannot name (property access, overload dispatch); a setter's
// name starts with "=".
template <class T, class F>
Overload PushMethod(lua_State* L, const F& f, std::string_view name) {
  using C = Callable<F>;
  using I = Invoker<typename C::Ret, typename C::Args>;
  PushCallableData(L, f);
  lua_pushlstring(L, name.data(), name.size());
  if constexpr (C::kMember) {
    static_assert(std::is_base_of_v<typename C::Class, T>, "member of another class");
    lua_pushcclosure(L, &Guard<&CallMember<F, T>>, 2);
    return {&MatchMember<F, T>, I::kMin + 1, I::kMax + 1};
  } else {
    lua_pushcclosure(L, &Guard<&CallFree<F>>, 2);
    return {&MatchFree<F>, I::kMin, I::kMax};
  }
}
template <class F>
Overload PushStatic(lua_State* L, const F& f, std::string_view name) {
  using C = Callable<F>;
  static_assert(!C::kMember, "a static function cannot be a member function pointer");
  using I = Invoker<typename C::Ret, typename C::Args>;
  PushCallableData(L, f);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushcclosure(L, &Guard<&CallFree<F>>, 2);
  return {&MatchFree<F>, I::kMin, I::kMax};
}

// The non-template half of Class<T>: tables and metatables of one class.
class ClassBuilder {
 protected:
  ClassBuilder(lua_State* L, std::string_view name, TypeInfo& info, const TypeInfo* parent);
  // Reopens a class bound before in this state; throws when it is not.
  ClassBuilder(lua_State* L, TypeInfo& info);
  ~ClassBuilder();
  ClassBuilder(const ClassBuilder&) = delete;
  ClassBuilder& operator=(const ClassBuilder&) = delete;

  // Each takes the closure on top of the stack (popped).
  void AddMethod(std::string_view name, Overload o);
  void AddStatic(std::string_view name, Overload o);
  void AddConstructor(Overload o);
  void SetGetter(std::string_view name);
  void SetSetter(std::string_view name);
  void SetStaticGetter(std::string_view name);
  void SetStaticSetter(std::string_view name);
  void SetConstant(std::string_view name);  // the value on top
  void SetMeta(std::string_view name);      // a metamethod of instances
  void SetFallbacks(lua_CFunction index, lua_CFunction newIndex);
  const std::string& ScriptName() const { return info_.name; }

  lua_State* L_;

 private:
  void TakeTables(int metatable);
  void AddOverload(int targetRef, std::map<std::string, std::vector<Overload>, std::less<>>& sets,
                   std::string_view name, Overload o, const char* kind);
  TypeInfo& info_;
  int metaRef_ = LUA_NOREF;
  int classRef_ = LUA_NOREF;
  int methodsRef_ = LUA_NOREF;
  int gettersRef_ = LUA_NOREF;
  int settersRef_ = LUA_NOREF;
  int sgettersRef_ = LUA_NOREF;
  int ssettersRef_ = LUA_NOREF;
  int pendingRef_ = LUA_NOREF;  // closures of every overload set built here
  std::map<std::string, std::vector<Overload>, std::less<>> methodSets_, staticSets_;
};

template <class T, class Base>
const TypeInfo* PrepareType() {
  TypeInfo& info = TypeOf<T>();
  if constexpr (!std::is_void_v<Base>) {
    static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
    info.parent = &TypeOf<Base>();
    info.toParent = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    if constexpr (std::is_polymorphic_v<Base>) {
      info.fromParent = [](void* p) -> void* { return dynamic_cast<T*>(static_cast<Base*>(p)); };
    }
  }
  if constexpr (std::is_polymorphic_v<T>) RegisterDynamicType(typeid(T), &info);
  return info.parent;
}

}  // namespace detail

template <class T, class Base = void>
class Class : private detail::ClassBuilder {
 public:
  Class(lua_State* L, std::string_view name)
      : ClassBuilder(L, name, detail::TypeOf<T>(), detail::PrepareType<T, Base>()) {}

  // Adds members to a class bound before in this state (another part of its API
  // in another file); its script name and base stay as they were declared, once.
  //   lua::Class<Transform>::Extend(L).Method("DOMove", ...);
  static Class Extend(lua_State* L) { return Class(L, ExtendTag{}); }

  // The script name ("VDX.ResLoader"), for helpers that add members.
  using ClassBuilder::ScriptName;

  // Script construction by make_shared<T>(A...): VDX.X(...) or VDX.X.New(...).
  // Several Constructor calls form an overload set.
  template <class... A>
  Class& Constructor() {
    auto make = [](A... a) { return std::make_shared<T>(std::forward<A>(a)...); };
    AddConstructor(detail::PushStatic(L_, make, "New"));
    return *this;
  }
  // Construction through a factory (returning T*, std::shared_ptr<T> or T).
  template <class F>
  Class& Constructor(F factory) {
    AddConstructor(detail::PushStatic(L_, factory, "New"));
    return *this;
  }

  template <class F>
  Class& Method(std::string_view name, F f) {
    AddMethod(name, detail::PushMethod<T>(L_, f, ":" + std::string(name)));
    return *this;
  }
  template <class... F>
  Class& Overloads(std::string_view name, F... fs) {
    (Method(name, fs), ...);
    return *this;
  }

  template <class G>
  Class& Property(std::string_view name, G getter) {
    detail::PushMethod<T>(L_, getter, name);
    SetGetter(name);
    return *this;
  }
  template <class G, class S>
  Class& Property(std::string_view name, G getter, S setter) {
    Property(name, getter);
    detail::PushMethod<T>(L_, setter, "=" + std::string(name));
    SetSetter(name);
    return *this;
  }

  template <class M, class C>
  Class& Field(std::string_view name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    ReadOnlyField(name, member);
    if constexpr (!std::is_const_v<M>) {
      detail::PushMethod<T>(L_, [member](T& self, const M& v) { self.*member = v; }, "=" + std::string(name));
      SetSetter(name);
    }
    return *this;
  }
  template <class M, class C>
  Class& ReadOnlyField(std::string_view name, M C::*member) {
    if constexpr (std::is_class_v<M> && !std::is_copy_constructible_v<M>) {
      detail::PushMethod<T>(L_, [member](T& self) -> M& { return self.*member; }, name);
    } else {
      detail::PushMethod<T>(L_, [member](T& self) -> std::remove_const_t<M> { return self.*member; }, name);
    }
    SetGetter(name);
    return *this;
  }

  template <class F>
  Class& StaticFunction(std::string_view name, F f) {
    AddStatic(name, detail::PushStatic(L_, f, name));
    return *this;
  }
  // A hand-written lua_CFunction (variadic calls and the like); it runs behind
  // the same trampoline, so it may throw.
  template <lua_CFunction F>
  Class& RawStaticFunction(std::string_view name) {
    lua_pushcfunction(L_, &detail::Guard<F>);
    AddStatic(name, {&detail::MatchAny, 0, 255});
    return *this;
  }
  template <lua_CFunction F>
  Class& RawMethod(std::string_view name) {
    lua_pushcfunction(L_, &detail::Guard<F>);
    AddMethod(name, {&detail::MatchAny, 1, 255});
    return *this;
  }
  // Reached for instance keys that name no member: Index(obj, key) returns the
  // value (nothing for nil), NewIndex(obj, key, value) returns true when it took
  // the value (else the usual "has no field" error). Derived classes inherit them.
  template <lua_CFunction Index, lua_CFunction NewIndex>
  Class& RawFallbacks() {
    SetFallbacks(&detail::Guard<Index>, &detail::Guard<NewIndex>);
    return *this;
  }
  // A static variable, read-write from scripts.
  template <class V>
  Class& StaticField(std::string_view name, V* variable) {
    StaticReadOnly(name, variable);
    if constexpr (!std::is_const_v<V>) {
      detail::PushStatic(L_, [variable](const V& v) { *variable = v; }, "=" + std::string(name));
      SetStaticSetter(name);
    }
    return *this;
  }
  template <class V>
  Class& StaticReadOnly(std::string_view name, V* variable) {
    detail::PushStatic(L_, [variable]() -> std::remove_const_t<V> { return *variable; }, name);
    SetStaticGetter(name);
    return *this;
  }
  template <class G>
  Class& StaticProperty(std::string_view name, G getter) {
    detail::PushStatic(L_, getter, name);
    SetStaticGetter(name);
    return *this;
  }
  template <class G, class S>
  Class& StaticProperty(std::string_view name, G getter, S setter) {
    StaticProperty(name, getter);
    detail::PushStatic(L_, setter, "=" + std::string(name));
    SetStaticSetter(name);
    return *this;
  }
  // A plain value stored in the class table (fixed numbers, names).
  template <class V>
  Class& Constant(std::string_view name, V&& value) {
    lua::Push(L_, std::forward<V>(value));
    SetConstant(name);
    return *this;
  }
  // A metamethod of instances ("__add", "__eq", "__len", ...). f takes the
  // metamethod's operands (the first is not necessarily a T for arithmetic).
  template <class F>
  Class& MetaMethod(std::string_view name, F f) {
    detail::PushStatic(L_, f, name);
    SetMeta(name);
    return *this;
  }
  // __tostring of instances: f(const T&) -> std::string.
  template <class F>
  Class& ToString(F f) {
    detail::PushMethod<T>(L_, f, "__tostring");
    SetMeta("__tostring");
    return *this;
  }

 private:
  struct ExtendTag {};
  Class(lua_State* L, ExtendTag) : ClassBuilder(L, detail::TypeOf<T>()) {}
};

// A class scripts can see: its script name and its declared base's ("" without one).
struct BoundClass {
  std::string name;
  std::string base;
};
// Every class bound under a script name so far (in any state), in the order
// they were first bound.
std::vector<BoundClass> BoundClasses();

}  // namespace lua
