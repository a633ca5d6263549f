// Engine objects for scripts: Object, GameObject, Component, Transform, scenes.
// Engine objects are borrowed (the engine owns them); a destroyed one pushes as
// nil and raises "attempt to use a destroyed Engine.X" when a script still holds
// it and calls into it. Engine.IsNull(o) tests for both.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/assets/assets.h"
#include "lua/engine/engine_lua.h"
#include "lua/engine/json_value.h"
#include "lua/lua.h"

namespace lua {

using engine::Component;
using engine::GameObject;
using engine::Object;
using engine::Transform;

namespace {

// Engine.IsNull(v): nil, a destroyed engine object, or a host object whose
// owner let it go.
int IsNullImpl(lua_State* L) {
  // A call without an argument counts as null too, so a bare IsNull() answers true.
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, IsReleasedObject(L, 1));
  return 1;
}

// Bound below as GameObject's AddComponent, so scripts add components by registered name. A type
// that is registered without a create function is refused with the same error as an unknown name.
// The check comes first, so a failed call leaves the object unchanged.
Component* AddByName(GameObject& go, const std::string& typeName) {
  const engine::ComponentType* type = engine::ComponentRegistry::Find(typeName);
  if (!type || !type->create) throw Error("no component type named '" + typeName + "'");
  return go.AddComponent(type->create());
}

// The serialized fields of a component, as the scene files see them.
const engine::FieldInfo& FindField(const Component& c, const std::string& field) {
  // typeid on the reference asks for the object's run-time class, so a component handed over as a
  // plain Component still finds the entry of its derived type.
  const engine::ComponentType* type = engine::ComponentRegistry::Find(std::type_index(typeid(c)));
  // An unregistered type and an unknown field name both end in the error below, so callers can use
  // the returned reference without a check.
  const engine::FieldInfo* f = type ? type->FindField(field) : nullptr;
  if (!f) throw Error(std::string(c.TypeName()) + " has no serialized field '" + field + "'");
  return *f;
}

// Serialized fields read and written as plain members (component.speed), for
// component types that scenes know but no binding names.
const engine::FieldInfo* FieldByKey(lua_State* L, Component*& c) {
  // c is an output: it is filled in before the key is looked at, and callers may use it only when
  // the returned field is not null.
  c = Stack<Component*>::Get(L, 1);
  // lua_type is compared directly because lua_isstring would also accept numbers. A numeric key
  // such as c[1] is therefore never taken for a field name, and lua_tostring below never converts
  // the key in place.
  if (!c || lua_type(L, 2) != LUA_TSTRING) return nullptr;
  const engine::ComponentType* type = engine::ComponentRegistry::Find(std::type_index(typeid(*c)));
  return type ? type->FindField(lua_tostring(L, 2)) : nullptr;
}
// Read fallback of Engine.Component. An unknown key returns no results at all, which differs from
// a field whose JSON is null: that one pushes nil and returns one result.
int FieldIndex(lua_State* L) {
  Component* c = nullptr;
  const engine::FieldInfo* f = FieldByKey(L, c);
  if (!f) return 0;
  PushJson(L, f->get(*c));
  return 1;
}
// Write fallback of Engine.Component. The pushed boolean tells whether the key named a serialized
// field, and nothing is written when it is false. A value that ToJson cannot convert raises an
// error instead of giving false.
int FieldNewIndex(lua_State* L) {
  Component* c = nullptr;
  const engine::FieldInfo* f = FieldByKey(L, c);
  if (f) f->set(*c, ToJson(L, 3));
  lua_pushboolean(L, f != nullptr);
  return 1;
}

// Strict counterpart of FieldIndex: the name is an explicit argument, and an unknown one raises
// FindField's error instead of returning nothing.
int GetFieldImpl(lua_State* L) {
  Component& c = Stack<Component>::Get(L, 1);
  const engine::FieldInfo& f = FindField(c, Stack<std::string>::Get(L, 2));
  PushJson(L, f.get(c));
  return 1;
}

// The field is resolved before the value is converted, so a wrong name is reported first. ToJson
// reads a missing third argument as null, so c:SetField("speed") hands JSON null to the field's
// setter.
int SetFieldImpl(lua_State* L) {
  Component& c = Stack<Component>::Get(L, 1);
  const engine::FieldInfo& f = FindField(c, Stack<std::string>::Get(L, 2));
  f.set(c, ToJson(L, 3));
  return 0;
}

}  // namespace

// The order of the declarations matters: Object comes before GameObject and Component, and
// Component before Transform, because each names the earlier one as its base.
void RegisterEngineCore(State& s) {
  // The same C function is bound again as Engine.Object.IsNull at the end of the Object class, so
  // both spellings give the same answer.
  lua_pushcfunction(s, Guarded<&IsNullImpl>);
  SetPath(s, "Engine.IsNull");

  // Instantiate is declared twice, once for a live GameObject and once for a loaded template; the
  // type of the first argument tells them apart. Destroy without a delay passes 0.
  Class<Object>(s, "Engine.Object")
      .Property("name", [](const Object& o) { return o.name(); }, [](Object& o, const std::string& n) { o.set_name(n); })
      .Method("GetInstanceID", &Object::GetInstanceID)
      .Method("GetTypeName", [](const Object& o) { return std::string(o.TypeName()); })
      .StaticFunction("Destroy", [](Object* o, std::optional<float> delay) { Object::Destroy(o, delay.value_or(0)); })
      .StaticFunction("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); })
      .StaticFunction("DontDestroyOnLoad", [](Object* o) { Object::DontDestroyOnLoad(o); })
      .StaticFunction("Instantiate",
                      [](GameObject* original, Transform* parent) -> GameObject* {
                        if (!original) throw Error("the object to instantiate is null");
                        return engine::Instantiate(original, parent);
                      })
      .StaticFunction("Instantiate",
                      [](std::shared_ptr<engine::GameObjectTemplate> tmpl, Transform* parent) -> GameObject* {
                        // A template pointer can be set while its tree is still missing; both
                        // cases are refused here, before the template is dereferenced.
                        if (!tmpl || !tmpl->tree()) throw Error("the template to instantiate is null");
                        return engine::Instantiate(*tmpl, parent);
                      })
      .RawStaticFunction<&IsNullImpl>("IsNull");

  // activeSelf and activeInHierarchy have a getter only; scripts change the state through
  // SetActive. AddComponent goes through AddByName, while GetComponent returns whatever the lookup
  // by type name finds.
  Class<GameObject, Object>(s, "Engine.GameObject")
      .Constructor([](std::optional<std::string> name) { return GameObject::Create(name.value_or("New Game Object")); })
      .Property("transform", &GameObject::transform)
      .Property("activeSelf", &GameObject::activeSelf)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Field("layer", &GameObject::layer)
      .Field("tag", &GameObject::tag)
      .Method("SetActive", &GameObject::SetActive)
      .Method("GetComponent", [](const GameObject& go, const std::string& t) { return go.GetComponentByTypeName(t); })
      .Method("AddComponent", &AddByName)
      .Method("GetComponents", [](const GameObject& go) {
        // A destroyed component can still be in the object's list, so it is filtered out here.
        // With three components of which one is destroyed, the script gets a list of two.
        std::vector<Component*> out;
        for (auto& c : go.components())
          if (!c->IsDestroyed()) out.push_back(c.get());
        return out;
      })
      .Method("SendMessage", [](GameObject& go, const std::string& m, std::optional<std::string> arg) {
        return go.SendMessage(m, arg.value_or(""));
      })
      .StaticFunction("Find", &GameObject::Find);

  // Serialized fields can be reached in two ways: as plain members through the fallbacks, which
  // report an unknown name quietly, or through GetField and SetField, which raise an error for it.
  // Both ways convert values with PushJson and ToJson.
  Class<Component, Object>(s, "Engine.Component")
      .Property("gameObject", &Component::gameObject)
      .Property("transform", &Component::transform)
      .Property("enabled", &Component::enabled, &Component::set_enabled)
      .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
      .Method("GetComponent", [](const Component& c, const std::string& t) {
        // A component that has no game object yields a null result here rather than an error.
        return c.gameObject() ? c.gameObject()->GetComponentByTypeName(t) : nullptr;
      })
      .RawFallbacks<&FieldIndex, &FieldNewIndex>()
      .RawMethod<&GetFieldImpl>("GetField")
      .RawMethod<&SetFieldImpl>("SetField")
      .Method("StopAllCoroutines", &Component::StopAllCoroutines);

  // Properties with a single accessor, such as root, lossyScale and forward, can only be read.
  // SetParent without its last argument passes true, so t:SetParent(p) equals t:SetParent(p,
  // true); the parent property goes through set_parent instead.
  Class<Transform, Component>(s, "Engine.Transform")
      .Property("parent", &Transform::parent, &Transform::set_parent)
      .Property("childCount", &Transform::childCount)
      .Property("root", &Transform::root)
      .Property("position", &Transform::position, &Transform::set_position)
      .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
      .Property("rotation", &Transform::rotation, &Transform::set_rotation)
      .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles)
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles)
      .Property("localScale", &Transform::localScale, &Transform::set_localScale)
      .Property("lossyScale", &Transform::lossyScale)
      .Property("right", &Transform::right)
      .Property("up", &Transform::up)
      .Property("forward", &Transform::forward)
      .Method("SetParent", [](Transform& t, Transform* p, std::optional<bool> stays) { t.SetParent(p, stays.value_or(true)); })
      .Method("GetChild", &Transform::GetChild)
      .Method("Find", &Transform::Find)
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
      .Method("IsChildOf", &Transform::IsChildOf)
      .Method("DetachChildren", &Transform::DetachChildren)
      .Method("TransformPoint", &Transform::TransformPoint)
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
      .Method("TransformDirection", &Transform::TransformDirection)
      .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
      .Method("Translate", &Transform::Translate)
      .Method("Rotate", &Transform::Rotate);

  Class<engine::Scene>(s, "Engine.Scene")
      .Property("name", [](const engine::Scene& sc) { return sc.name(); })
      .Field("isLoaded", &engine::Scene::isLoaded)
      .Method("GetRootGameObjects", &engine::Scene::GetRootGameObjects);
  // Only static functions are bound and no constructor, so scripts use this class as a table of
  // functions.
  Class<engine::SceneManager>(s, "Engine.SceneManager")
      .StaticFunction("LoadScene", &engine::SceneManager::LoadScene)
      .StaticFunction("GetActiveScene", &engine::SceneManager::GetActiveScene)
      .StaticFunction("SceneExists", &engine::SceneManager::SceneExists);
}

}  // namespace lua
