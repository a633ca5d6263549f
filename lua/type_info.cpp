#include "lua/type_info.h"

#include <typeindex>
#include <unordered_map>

namespace lua::detail {

namespace {
std::unordered_map<std::type_index, TypeInfo*>& DynamicTypes() {
  static std::unordered_map<std::type_index, TypeInfo*> map;
  return map;
}
}  // namespace

void RegisterDynamicType(const std::type_info& t, TypeInfo* info) { DynamicTypes()[std::type_index(t)] = info; }

TypeInfo* FindDynamicType(const std::type_info& t) {
  auto& map = DynamicTypes();
  auto it = map.find(std::type_index(t));
  return it == map.end() ? nullptr : it->second;
}

}  // namespace lua::detail
