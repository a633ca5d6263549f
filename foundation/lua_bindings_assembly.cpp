// VDX.AssemblyManager for scripts: the bound classes seen as code modules. A
// module ("assembly") is the first part of a class's script name: "VDX" (the
// program's main module), "Engine", "SolitaireSeed"; classes bound under a
// plain global name ("StringTools") form the module "Global". The classes are
// the binding layer's own records of what is bound.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lua/lua.h"

namespace VDX {

void RegisterFoundationAssemblyLua(lua::State& state);

struct AssemblyType {
  std::string Name;       // "ResLoader"
  std::string FullName;   // "VDX.ResLoader"
  std::string Namespace;  // "VDX"
  std::string BaseType;   // full name of the declared base, "" without one
};

struct Assembly {
  std::string FullName;
  std::vector<AssemblyType> GetTypes() const;
};

class AssemblyManager {
 public:
  static constexpr const char* kDefaultAssembly = "VDX";
  static constexpr const char* kGlobalAssembly = "Global";
  static std::shared_ptr<Assembly> DefaultCSharpAssembly() { return GetAssembly(kDefaultAssembly); }
  // The module of that name (cached by name), or null when no class is bound in it.
  static std::shared_ptr<Assembly> GetAssembly(const std::string& name);
  // A class of the main module by its name or full name, or nothing.
  static std::optional<AssemblyType> GetDefaultAssemblyType(const std::string& typeName);
  static std::vector<AssemblyType> GetTypeList(const std::string& assemblyName);
};

namespace {

std::string ModuleOf(const std::string& fullName) {
  const auto dot = fullName.find('.');
  return dot == std::string::npos ? AssemblyManager::kGlobalAssembly : fullName.substr(0, dot);
}

AssemblyType Describe(const lua::BoundClass& c) {
  AssemblyType t;
  t.FullName = c.name;
  const auto dot = c.name.rfind('.');
  t.Name = dot == std::string::npos ? c.name : c.name.substr(dot + 1);
  t.Namespace = dot == std::string::npos ? std::string() : c.name.substr(0, dot);
  t.BaseType = c.base;
  return t;
}

std::map<std::string, std::shared_ptr<Assembly>>& Cache() {
  static std::map<std::string, std::shared_ptr<Assembly>> cache;
  return cache;
}

}  // namespace

std::vector<AssemblyType> Assembly::GetTypes() const { return AssemblyManager::GetTypeList(FullName); }

std::shared_ptr<Assembly> AssemblyManager::GetAssembly(const std::string& name) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  if (GetTypeList(name).empty()) return nullptr;  // not cached: it may be bound later
  auto assembly = std::make_shared<Assembly>(Assembly{name});
  cache.emplace(name, assembly);
  return assembly;
}

std::optional<AssemblyType> AssemblyManager::GetDefaultAssemblyType(const std::string& typeName) {
  const std::string full = typeName.rfind(std::string(kDefaultAssembly) + ".", 0) == 0
                               ? typeName
                               : std::string(kDefaultAssembly) + "." + typeName;
  for (const lua::BoundClass& c : lua::BoundClasses())
    if (c.name == full) return Describe(c);
  return std::nullopt;
}

std::vector<AssemblyType> AssemblyManager::GetTypeList(const std::string& assemblyName) {
  std::vector<AssemblyType> out;
  for (const lua::BoundClass& c : lua::BoundClasses())
    if (ModuleOf(c.name) == assemblyName) out.push_back(Describe(c));
  std::sort(out.begin(), out.end(), [](const AssemblyType& a, const AssemblyType& b) { return a.FullName < b.FullName; });
  return out;
}

void RegisterFoundationAssemblyLua(lua::State& state) {
  lua_State* L = state.L();
  lua::Class<AssemblyType>(L, "VDX.AssemblyType")
      .ReadOnlyField("Name", &AssemblyType::Name)
      .ReadOnlyField("FullName", &AssemblyType::FullName)
      .ReadOnlyField("Namespace", &AssemblyType::Namespace)
      .ReadOnlyField("BaseType", &AssemblyType::BaseType);
  lua::Class<Assembly>(L, "VDX.Assembly")
      .ReadOnlyField("FullName", &Assembly::FullName)
      .Method("GetTypes", &Assembly::GetTypes);
  lua::Class<AssemblyManager>(L, "VDX.AssemblyManager")
      .StaticProperty("DefaultCSharpAssembly", &AssemblyManager::DefaultCSharpAssembly)
      .StaticFunction("GetAssembly", &AssemblyManager::GetAssembly)
      .StaticFunction("GetDefaultAssemblyType", &AssemblyManager::GetDefaultAssemblyType)
      .StaticFunction("GetTypeList", &AssemblyManager::GetTypeList);
}

}  // namespace VDX
