/*
 * Tells the engine's component registry which host components scene files may name and how their
 * fields are read and written. Most fields are bound straight to members; the injections of
 * LuaBehaviour go through the two JSON converters here.
 */
#include "host/host_setup.h"

#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"
#include "host/data_components.h"
#include "host/lua_behaviour.h"
#include "host/main.h"
#include "host/sdk_messenger.h"

namespace VDX {

namespace {
// [{"name": "board", "value": "Canvas/Board"}, ...]
std::vector<Injection> InjectionsFromJson(const nlohmann::json& j) {
  std::vector<Injection> out;
  for (const auto& item : j) {
    Injection in;
    // A missing key gives an empty string. Only the path is stored; Injection::Resolve looks the
    // object up later, when the script is set up.
    in.name = item.value("name", "");
    in.valuePath = item.value("value", "");
    out.push_back(std::move(in));
  }
  return out;
}
nlohmann::json InjectionsToJson(const std::vector<Injection>& list) {
  // Starting from an explicit array makes an empty list come out as [] and not null. An object
  // held directly in value is not saved, only valuePath.
  nlohmann::json j = nlohmann::json::array();
  for (const auto& in : list) j.push_back({{"name", in.name}, {"value", in.valuePath}});
  return j;
}
}  // namespace

void RegisterHostComponents() {
  // The initializer of a static local runs once, so later calls register nothing again.
  static const bool registered = [] {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<EnterGame>("EnterGame");
    ComponentRegistry::Register<Main>("Main");
    ComponentRegistry::Register<LuaBehaviour>("LuaBehaviour")
        .Field("LuaFilePath", &LuaBehaviour::LuaFilePath)
        .Field(
            "Injections", [](const LuaBehaviour& b) { return InjectionsToJson(b.Injections); },
            [](LuaBehaviour& b, const nlohmann::json& j) { b.Injections = InjectionsFromJson(j); })
        .AnyMessage([](LuaBehaviour& b, const std::string& method, const std::string& arg) {
          // The result tells the caller whether the script had a function of that name.
          return b.ReceiveMessage(method, arg);
        });
    ComponentRegistry::Register<LuaBind>("LuaBind").Field("LuaScriptPath", &LuaBind::LuaScriptPath);
    ComponentRegistry::Register<LuaGameObjectBinding>("LuaGameObjectBinding")
        .Field("LuaFilePath", &LuaGameObjectBinding::LuaFilePath);
    ComponentRegistry::Register<Bind>("Bind")
        .Field("BindType", &Bind::bindType)  // its number in scene files and scripts
        .Field("TypeName", &Bind::TypeName_)
        .Field("ClassName", &Bind::ClassName);
    ComponentRegistry::Register<Coroutine_Runner>("Coroutine_Runner");
    ComponentRegistry::Register<SDKMessengerLogic>("SDKMessengerLogic");
    return true;
  }();
  (void)registered;
}

}  // namespace VDX
