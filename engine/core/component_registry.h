// The component registry: one entry per component type, with a factory and the
// serialized fields that scene and template files may set. The script binding
// reads the same entries.
//
//   ComponentRegistry::Register<Spinner>("Spinner")
//       .Field("speed", &Spinner::speed)
//       .Field("label", &Spinner::label);
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/component_pool.h"
#include "engine/core/math.h"

namespace engine {

// JSON forms of the math types used by scene files: arrays of numbers.
void to_json(nlohmann::json& j, const Vector2& v);
void from_json(const nlohmann::json& j, Vector2& v);
void to_json(nlohmann::json& j, const Vector3& v);
void from_json(const nlohmann::json& j, Vector3& v);
void to_json(nlohmann::json& j, const Vector4& v);
void from_json(const nlohmann::json& j, Vector4& v);
void to_json(nlohmann::json& j, const Quaternion& q);
void from_json(const nlohmann::json& j, Quaternion& q);  // [x,y,z,w] or {"euler":[x,y,z]}
void to_json(nlohmann::json& j, const Color& c);
void from_json(const nlohmann::json& j, Color& c);
void to_json(nlohmann::json& j, const Rect& r);
void from_json(const nlohmann::json& j, Rect& r);

struct FieldInfo {
  std::string name;
  std::function<nlohmann::json(const Component&)> get;
  std::function<void(Component&, const nlohmann::json&)> set;
  // Data-member fields also carry their value type and typed accessors, so a
  // binding can hand the value over as itself rather than as JSON. An enum
  // member reads and writes as its underlying integer type. Computed fields
  // leave valueType void and the accessors empty.
  std::type_index valueType{typeid(void)};
  std::function<void(const Component&, void* out)> read{};  // *out is a valueType
  std::function<void(Component&, const void* in)> write{};  // *in is a valueType
  // Set for a field whose value names assets of this type (engine/core/scene_assets.h).
  const ObjectType* assetType = nullptr;
};

// A method that messages (GameObject::SendMessage, animation events) reach by
// name, with one text argument.
struct MessageInfo {
  std::string name;
  std::function<void(Component&, const std::string& arg)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type{typeid(void)};
  std::function<std::shared_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MessageInfo> messages;
  // Receives messages by any name (script behaviours look the name up in their
  // script); true when it took the message.
  std::function<bool(Component&, const std::string& method, const std::string& arg)> anyMessage;
  const FieldInfo* FindField(const std::string& n) const;
  const MessageInfo* FindMessage(const std::string& n) const;
};

class ComponentRegistry {
  template <class V, class = void>
  struct ValueOf { using type = V; };
  template <class V>
  struct ValueOf<V, std::enable_if_t<std::is_enum_v<V>>> { using type = std::underlying_type_t<V>; };

 public:
  template <class T>
  class Builder {
   public:
    explicit Builder(ComponentType* t) : type_(t) {}
    template <class V>
    Builder& Field(const std::string& name, V T::*member) {
      using Plain = typename ValueOf<V>::type;
      FieldInfo f{name, [member](const Component& c) { return nlohmann::json(static_cast<const T&>(c).*member); },
                  [member](Component& c, const nlohmann::json& j) { static_cast<T&>(c).*member = j.get<V>(); }};
      f.valueType = typeid(Plain);
      f.read = [member](const Component& c, void* out) {
        *static_cast<Plain*>(out) = static_cast<Plain>(static_cast<const T&>(c).*member);
      };
      f.write = [member](Component& c, const void* in) {
        static_cast<T&>(c).*member = static_cast<V>(*static_cast<const Plain*>(in));
      };
      type_->fields.push_back(std::move(f));
      return *this;
    }
    Builder& Field(const std::string& name, std::function<nlohmann::json(const T&)> get,
                   std::function<void(T&, const nlohmann::json&)> set) {
      type_->fields.push_back(FieldInfo{
          name, [get](const Component& c) { return get(static_cast<const T&>(c)); },
          [set](Component& c, const nlohmann::json& j) { set(static_cast<T&>(c), j); }});
      return *this;
    }

    // Marks the field added last as naming assets of `type` (a name, an object
    // with an "asset" member, or a list of those), which the source of a scene
    // or template resolves (engine/core/scene_assets.h).
    Builder& Asset(const ObjectType* type) {
      if (!type_->fields.empty()) type_->fields.back().assetType = type;
      return *this;
    }

    // A method reached by messages of that name: void T::method(const std::string&).
    Builder& Message(const std::string& name, void (T::*method)(const std::string&)) {
      type_->messages.push_back(
          MessageInfo{name, [method](Component& c, const std::string& arg) { (static_cast<T&>(c).*method)(arg); }});
      return *this;
    }
    Builder& AnyMessage(std::function<bool(T&, const std::string& method, const std::string& arg)> receive) {
      type_->anyMessage = [receive](Component& c, const std::string& m, const std::string& a) {
        return receive(static_cast<T&>(c), m, a);
      };
      return *this;
    }

   private:
    ComponentType* type_;
  };

  template <class T>
  static Builder<T> Register(const std::string& name) {
    ComponentType& t = Add(name, typeid(T), [] { return std::shared_ptr<Component>(std::allocate_shared<T>(ComponentAllocator<T>{})); });
    return Builder<T>(&t);
  }
  static const ComponentType* Find(const std::string& name);
  static const ComponentType* Find(std::type_index type);
  static std::vector<const ComponentType*> All();

 private:
  static ComponentType& Add(const std::string& name, std::type_index type,
                            std::function<std::shared_ptr<Component>()> create);
};

// Registers a component type at static-initialisation time from a .cpp file:
//   VDX_REGISTER_COMPONENT(Spinner, r.Field("speed", &Spinner::speed));
#define ENGINE_REGISTER_COMPONENT(Type, ...)                                   \
  namespace {                                                                  \
  [[maybe_unused]] const bool engine_registered_##Type = [] {                  \
    [[maybe_unused]] auto r = ::engine::ComponentRegistry::Register<Type>(#Type); \
    __VA_ARGS__;                                                               \
    return true;                                                               \
  }();                                                                         \
  }

}  // namespace engine
