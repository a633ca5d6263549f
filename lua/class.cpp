// Class tables, instance metatables and overload dispatch.
#include "lua/class.h"

#include <cstring>
#include <new>

#include "lua/box.h"
#include "lua/global_path.h"
#include "lua/state_core.h"

namespace lua::detail {

// The addresses of these two serve as keys in the getter and setter tables, where they cannot
// clash with a property name. Since those tables chain to the base's, a fallback is inherited like
// a property.
char kIndexFallbackKey;
char kNewIndexFallbackKey;

namespace {

// The entries follow the header in one userdata, so the header keeps their
// alignment, and both fit the alignment LuaJIT gives userdata memory.
struct alignas(Overload) OverloadHeader {
  int count;
};
// The size must be a multiple of the alignment of Overload so that the first entry, directly
// behind the header, is aligned too.
static_assert(alignof(OverloadHeader) <= kUserdataAlign && sizeof(OverloadHeader) % alignof(Overload) == 0);

Overload* Entries(OverloadHeader* h) { return reinterpret_cast<Overload*>(h + 1); }

// Called straight from DispatchOverloads, so the upvalues read here are those of the dispatcher's
// closure. The Error thrown becomes a Lua error in Guard. For a method the list of types starts
// with self.
int NoOverloadImpl(lua_State* L) {
  std::string name = lua_tostring(L, lua_upvalueindex(2)) ? lua_tostring(L, lua_upvalueindex(2)) : "?";
  std::string args;
  int top = lua_gettop(L);
  for (int i = 1; i <= top; ++i) {
    if (i > 1) args += ", ";
    args += TypeNameAt(L, i);
  }
  throw Error("no overload of '" + name + "' takes (" + args + ")");
}

// Upvalues: 1 the overload table, 2 the name, 3.. the closures. The first
// overload whose count and argument types fit is called.
int DispatchOverloads(lua_State* L) {
  auto* h = static_cast<OverloadHeader*>(lua_touserdata(L, lua_upvalueindex(1)));
  int top = lua_gettop(L);
  Overload* e = Entries(h);
  // Overloads are tried in the order they were added, and the first fit wins even when a later one
  // fits better. A general overload should therefore be added after the narrower ones.
  for (int k = 0; k < h->count; ++k) {
    if (top < e[k].minArgs || top > e[k].maxArgs) continue;
    if (!e[k].match(L, 1)) continue;
    // Closure k sits at upvalue k + 3, behind the table and the name. It is moved below the
    // arguments and the call consumes them, so what remains on the stack is exactly its results.
    lua_pushvalue(L, lua_upvalueindex(k + 3));
    lua_insert(L, 1);
    lua_call(L, top, LUA_MULTRET);
    return lua_gettop(L);
  }
  return Guard<&NoOverloadImpl>(L);
}

// Instances: upvalues 1 methods, 2 getters (both chained to the base's).
int InstanceIndex(lua_State* L) {
  // Methods are searched through the whole base chain before getters, so a method of a base hides
  // a getter of the same name in a derived class.
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  if (lua_isnil(L, -1)) {
    // No member of that name: the class's fallback, if it has one (inherited).
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &kIndexFallbackKey);
    lua_gettable(L, lua_upvalueindex(2));
    if (!lua_isfunction(L, -1)) {
      lua_pushnil(L);
      return 1;
    }
    // The fallback gets the object and the key, and its result is returned as it is, nil included.
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

// Upvalues: 1 setters, 2 getters, 3 class name.
int InstanceNewIndex(lua_State* L) {
  // A setter is called with the object and the new value; its own results are dropped.
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
  }
  lua_pop(L, 1);
  const char* key = lua_tostring(L, 2);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  // A getter without a setter marks a read-only property. This is tested before the fallback,
  // which is never asked about such a name.
  if (!lua_isnil(L, -1))
    return luaL_error(L, "property '%s' of %s is read-only", key ? key : "?", lua_tostring(L, lua_upvalueindex(3)));
  lua_pop(L, 1);
  lua_pushlightuserdata(L, &kNewIndexFallbackKey);
  lua_gettable(L, lua_upvalueindex(1));
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 1);
    // A true result means the fallback took the write; otherwise the name is reported as unknown.
    if (lua_toboolean(L, -1)) return 0;
  }
  return luaL_error(L, "%s has no field '%s'", lua_tostring(L, lua_upvalueindex(3)), key ? key : "?");
}

// Class tables: upvalues 1 static getters, 2 the base class table (or nil).
int ClassIndex(lua_State* L) {
  // Lua calls this only for keys the class table itself lacks, so statics, constants and
  // constructors stored there are found without it.
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (lua_isfunction(L, -1)) {
    lua_call(L, 0, 1);
    return 1;
  }
  lua_pop(L, 1);
  if (lua_istable(L, lua_upvalueindex(2))) {
    lua_pushvalue(L, 2);
    // This lookup may run the base table's own ClassIndex, so it climbs one class at a time to the
    // root.
    lua_gettable(L, lua_upvalueindex(2));
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

// Upvalues: 1 static setters, 2 static getters, 3 class name.
int ClassNewIndex(lua_State* L) {
  // Runs only for keys not yet in the class table. Assigning to an entry already there, such as a
  // constant or a static function, replaces it without coming here.
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  if (!lua_isnil(L, -1)) {
    const char* key = lua_tostring(L, 2);
    return luaL_error(L, "static field '%s' of %s is read-only", key ? key : "?",
                      lua_tostring(L, lua_upvalueindex(3)));
  }
  lua_pop(L, 1);
  // The stack holds just table, key and value again at this point. A raw write is needed because a
  // plain one would call this metamethod again.
  lua_rawset(L, 1);  // scripts may add their own entries to a class table
  return 0;
}

// Class(...) is Class.New(...).
int ClassCall(lua_State* L) {
  lua_pushliteral(L, "New");
  // A raw read, so a class without its own constructor does not silently build its base instead.
  lua_rawget(L, 1);
  if (!lua_isfunction(L, -1)) return luaL_error(L, "%s has no constructor", lua_tostring(L, lua_upvalueindex(1)));
  // For Class(a, b) the stack is class, a, b, New. Moving New over the class gives New, a, b, and
  // the top less one is the two arguments.
  lua_replace(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// t = {} whose metatable's __index is `base` (the base class's table), on top.
void NewChainedTable(lua_State* L, int baseTableIdx) {
  lua_newtable(L);
  if (baseTableIdx) {
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, baseTableIdx);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
  }
}

int TakeRef(lua_State* L, int idx) {
  lua_pushvalue(L, idx);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

// Fetches the tables the first binding stored in the instance metatable. Each luaL_ref pops what
// the line above it pushed, so the stack ends level and mt, an absolute index, stays valid.
void ClassBuilder::TakeTables(int mt) {
  lua_getfield(L_, mt, ".methods");
  methodsRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_getfield(L_, mt, ".getters");
  gettersRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_getfield(L_, mt, ".setters");
  settersRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_getfield(L_, mt, ".sgetters");
  sgettersRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_getfield(L_, mt, ".ssetters");
  ssettersRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_getfield(L_, mt, ".class");
  classRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  metaRef_ = TakeRef(L_, mt);
}

// Extends a class already bound in this state, without needing its name or base.
ClassBuilder::ClassBuilder(lua_State* L, TypeInfo& info) : L_(L), info_(info) {
  if (!CoreOf(L)) throw Error("not a state of this runtime");
  TopGuard guard(L);
  lua_pushlightuserdata(L, &info_);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) throw Error(info_.name + " must be bound before it is extended");
  TakeTables(lua_gettop(L));
  // Each builder starts with no collected closures, so overloads meant to form one set have to be
  // added through the same builder.
  lua_newtable(L);
  pendingRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

ClassBuilder::ClassBuilder(lua_State* L, std::string_view name, TypeInfo& info, const TypeInfo* parent)
    : L_(L), info_(info) {
  Core* core = CoreOf(L);
  if (!core) throw Error("not a state of this runtime");
  TopGuard guard(L);
  // One script name per class, in every state: errors and type names read it
  // from the one record.
  if (info_.named && info_.name != name)
    throw Error("cannot bind " + info_.name + " again as " + std::string(name));
  info_.name = std::string(name);
  // Recorded once only, however many states bind the class.
  if (!info_.named) NoteNamed(&info_);
  info_.named = true;

  lua_pushlightuserdata(L, &info_);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    // Registered before in this state: extend the same tables.
    TakeTables(lua_gettop(L));
  } else {
    lua_pop(L, 1);
    // Stack positions of the base's tables; they stay 0 for a class without a base, which makes
    // each table below unchained.
    int pmt = 0, pm = 0, pg = 0, ps = 0, psg = 0, pss = 0, pct = 0;
    if (parent) {
      lua_pushlightuserdata(L, const_cast<TypeInfo*>(parent));
      lua_rawget(L, LUA_REGISTRYINDEX);
      // The chains link to the base's actual tables, so these must exist in this state before the
      // derived class is bound.
      if (!lua_istable(L, -1)) throw Error("base of " + info_.name + " (" + parent->name + ") must be bound first");
      pmt = lua_gettop(L);
      lua_getfield(L, pmt, ".methods");
      pm = lua_gettop(L);
      lua_getfield(L, pmt, ".getters");
      pg = lua_gettop(L);
      lua_getfield(L, pmt, ".setters");
      ps = lua_gettop(L);
      lua_getfield(L, pmt, ".sgetters");
      psg = lua_gettop(L);
      lua_getfield(L, pmt, ".ssetters");
      pss = lua_gettop(L);
      lua_getfield(L, pmt, ".class");
      pct = lua_gettop(L);
    }
    NewChainedTable(L, pm);
    int methods = lua_gettop(L);
    NewChainedTable(L, pg);
    int getters = lua_gettop(L);
    NewChainedTable(L, ps);
    int setters = lua_gettop(L);
    NewChainedTable(L, psg);
    int sgetters = lua_gettop(L);
    NewChainedTable(L, pss);
    int ssetters = lua_gettop(L);

    // The class table: reuse a namespace table already at the path (a nested
    // type registered first), else create it.
    lua::PushPath(L, name);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      // One copy is for SetPath; the other stays on the stack as the class table.
      lua_pushvalue(L, -1);
      lua::SetPath(L, name);
    }
    int ct = lua_gettop(L);

    lua_createtable(L, 0, 6);
    int cmt = lua_gettop(L);
    lua_pushvalue(L, sgetters);
    // The nil keeps the upvalue count fixed, and ClassIndex takes it as the end of the chain.
    if (pct) lua_pushvalue(L, pct); else lua_pushnil(L);
    lua_pushcclosure(L, &ClassIndex, 2);
    lua_setfield(L, cmt, "__index");
    lua_pushvalue(L, ssetters);
    lua_pushvalue(L, sgetters);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, &ClassNewIndex, 3);
    lua_setfield(L, cmt, "__newindex");
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, &ClassCall, 1);
    lua_setfield(L, cmt, "__call");
    lua_setmetatable(L, ct);

    lua_createtable(L, 0, 12);
    int mt = lua_gettop(L);
    lua_pushvalue(L, methods);
    lua_pushvalue(L, getters);
    lua_pushcclosure(L, &InstanceIndex, 2);
    lua_setfield(L, mt, "__index");
    lua_pushvalue(L, setters);
    lua_pushvalue(L, getters);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, &InstanceNewIndex, 3);
    lua_setfield(L, mt, "__newindex");
    // BoxGc uses this pointer for owned boxes, so the Core has to stay valid until the state's
    // last finaliser has run.
    lua_pushlightuserdata(L, core);
    lua_pushcclosure(L, &BoxGc, 1);
    lua_setfield(L, mt, "__gc");
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, mt, "__tostring");
    lua_pushcfunction(L, &BoxEq);
    lua_setfield(L, mt, "__eq");
    lua_pushlstring(L, name.data(), name.size());
    lua_setfield(L, mt, "__name");
    lua_pushvalue(L, methods);
    // The names with a leading dot are for this code, not for Lua, whose events start with two
    // underscores. Derived classes and later builders find the tables through them.
    lua_setfield(L, mt, ".methods");
    lua_pushvalue(L, getters);
    lua_setfield(L, mt, ".getters");
    lua_pushvalue(L, setters);
    lua_setfield(L, mt, ".setters");
    lua_pushvalue(L, sgetters);
    lua_setfield(L, mt, ".sgetters");
    lua_pushvalue(L, ssetters);
    lua_setfield(L, mt, ".ssetters");
    lua_pushvalue(L, ct);
    lua_setfield(L, mt, ".class");
    // From here on the type counts as bound: PushObject and derived classes look it up by this
    // key. It comes after the metatable is filled.
    lua_pushlightuserdata(L, &info_);
    lua_pushvalue(L, mt);
    lua_rawset(L, LUA_REGISTRYINDEX);

    metaRef_ = TakeRef(L, mt);
    classRef_ = TakeRef(L, ct);
    methodsRef_ = TakeRef(L, methods);
    gettersRef_ = TakeRef(L, getters);
    settersRef_ = TakeRef(L, setters);
    sgettersRef_ = TakeRef(L, sgetters);
    ssettersRef_ = TakeRef(L, ssetters);
  }
  lua_newtable(L);
  pendingRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

// Gives back only the builder's own references. The tables live on through the metatable in the
// registry, but the state must still be open here.
ClassBuilder::~ClassBuilder() {
  for (int ref : {metaRef_, classRef_, methodsRef_, gettersRef_, settersRef_, sgettersRef_, ssettersRef_, pendingRef_})
    luaL_unref(L_, LUA_REGISTRYINDEX, ref);
}

void ClassBuilder::AddOverload(int targetRef, std::map<std::string, std::vector<Overload>, std::less<>>& sets,
                               std::string_view name, Overload o, const char* kind) {
  // Expects the new closure on top of the stack and removes it before returning.
  int closure = lua_gettop(L_);
  auto it = sets.find(name);
  if (it == sets.end()) it = sets.emplace(std::string(name), std::vector<Overload>{}).first;
  auto& set = it->second;
  set.push_back(o);
  int n = static_cast<int>(set.size());
  // Two upvalues go to the overload table and the name, so 58 overloads are the most one name can
  // have.
  if (n + 2 > 60) throw Error("too many overloads of " + std::string(name));

  // Keep every closure of the set so a later overload can rebuild the dispatcher.
  lua_rawgeti(L_, LUA_REGISTRYINDEX, pendingRef_);
  int pending = lua_gettop(L_);
  // The prefix keeps a method and a static function of the same name apart in the one table.
  std::string key = std::string(kind) + std::string(name);
  lua_getfield(L_, pending, key.c_str());
  if (!lua_istable(L_, -1)) {
    lua_pop(L_, 1);
    lua_newtable(L_);
    lua_pushvalue(L_, -1);
    lua_setfield(L_, pending, key.c_str());
  }
  int list = lua_gettop(L_);
  lua_pushvalue(L_, closure);
  // Lua counts from 1, so the closure at list position n belongs to set[n - 1]; the dispatcher
  // depends on this pairing.
  lua_rawseti(L_, list, n);

  lua_rawgeti(L_, LUA_REGISTRYINDEX, targetRef);
  int target = lua_gettop(L_);
  lua_pushlstring(L_, name.data(), name.size());
  // A lone overload is stored directly and skips the dispatcher. When a second one arrives, a
  // dispatcher over both replaces it.
  if (n == 1) {
    lua_pushvalue(L_, closure);
  } else {
    // The userdata has no finaliser, so an Overload must not need its destructor run. With three
    // overloads the closure below takes five upvalues: this table, the name and closures at 3 to
    // 5.
    void* mem = lua_newuserdata(L_, sizeof(OverloadHeader) + sizeof(Overload) * n);
    auto* h = new (mem) OverloadHeader{n};
    for (int k = 0; k < n; ++k) new (&Entries(h)[k]) Overload(set[k]);
    lua_pushlstring(L_, name.data(), name.size());
    for (int k = 1; k <= n; ++k) lua_rawgeti(L_, list, k);
    lua_pushcclosure(L_, &DispatchOverloads, n + 2);
  }
  // Written raw, so adding to the class table does not run ClassNewIndex, and a derived class
  // hides the base's entry instead of changing it.
  lua_rawset(L_, target);
  lua_settop(L_, closure - 1);
}

void ClassBuilder::AddMethod(std::string_view name, Overload o) { AddOverload(methodsRef_, methodSets_, name, o, "m:"); }
void ClassBuilder::AddStatic(std::string_view name, Overload o) { AddOverload(classRef_, staticSets_, name, o, "s:"); }
// A constructor is the static function "New", the name ClassCall looks for, and shares one
// overload set with any static added under that name.
void ClassBuilder::AddConstructor(Overload o) { AddOverload(classRef_, staticSets_, "New", o, "s:"); }

namespace {
// Takes the value on top of the stack, stores it raw in the referenced table and pops it.
void SetIn(lua_State* L, int ref, std::string_view name) {
  int value = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  lua_settop(L, value - 1);
}
}  // namespace

void ClassBuilder::SetGetter(std::string_view name) { SetIn(L_, gettersRef_, name); }
void ClassBuilder::SetSetter(std::string_view name) { SetIn(L_, settersRef_, name); }
void ClassBuilder::SetStaticGetter(std::string_view name) { SetIn(L_, sgettersRef_, name); }
void ClassBuilder::SetStaticSetter(std::string_view name) { SetIn(L_, ssettersRef_, name); }
void ClassBuilder::SetConstant(std::string_view name) { SetIn(L_, classRef_, name); }
// Can replace the metamethods set at binding. Replacing "__gc" would drop BoxGc, and with it the
// release of owned objects.
void ClassBuilder::SetMeta(std::string_view name) { SetIn(L_, metaRef_, name); }

// A null argument writes nothing, so the base's fallback stays in effect for that direction.
void ClassBuilder::SetFallbacks(lua_CFunction index, lua_CFunction newIndex) {
  TopGuard guard(L_);
  if (index) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, gettersRef_);
    lua_pushlightuserdata(L_, &kIndexFallbackKey);
    lua_pushcfunction(L_, index);
    lua_rawset(L_, -3);
  }
  if (newIndex) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, settersRef_);
    lua_pushlightuserdata(L_, &kNewIndexFallbackKey);
    lua_pushcfunction(L_, newIndex);
    lua_rawset(L_, -3);
  }
}

}  // namespace lua::detail

namespace lua {

// Reads the records shared by the states, so it is not limited to the classes of one. The base
// name is empty when there is no base or the base was never named.
std::vector<BoundClass> BoundClasses() {
  std::vector<BoundClass> out;
  for (const detail::TypeInfo* info : detail::NamedTypes())
    out.push_back({info->name, info->parent && info->parent->named ? info->parent->name : std::string()});
  return out;
}

}  // namespace lua
