/*
 * Keeps process-wide tables of script type records: one record per engine type, made on first
 * request, a lookup from C++ type to record, and a list of named types. The first owns its
 * records; the others store plain pointers.
 */
#include "lua/type_info.h"

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace lua::detail {

namespace {
std::unordered_map<std::type_index, TypeInfo*>& DynamicTypes() {
  static std::unordered_map<std::type_index, TypeInfo*> map;
  return map;
}
}  // namespace

TypeInfo& RecordOf(const engine::ObjectType* type) {
  static std::mutex mutex;
  static std::unordered_map<const engine::ObjectType*, std::unique_ptr<TypeInfo>> records;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = records[type];
  if (!slot) {
    // Held by unique_ptr, so returned references stay valid when the map rehashes.
    slot = std::make_unique<TypeInfo>();
    slot->name = type->name;
    slot->engineType = type;
  }
  return *slot;
}

void RegisterDynamicType(const std::type_info& t, TypeInfo* info) { DynamicTypes()[std::type_index(t)] = info; }

TypeInfo* FindDynamicType(const std::type_info& t) {
  auto& map = DynamicTypes();
  auto it = map.find(std::type_index(t));
  return it == map.end() ? nullptr : it->second;
}

namespace {
std::vector<const TypeInfo*>& Named() {
  static std::vector<const TypeInfo*> v;
  return v;
}
}  // namespace

const std::vector<const TypeInfo*>& NamedTypes() { return Named(); }
// Appending may reallocate, so iterators into NamedTypes() do not survive this call.
void NoteNamed(const TypeInfo* info) { Named().push_back(info); }

}  // namespace lua::detail
