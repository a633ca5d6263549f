// Enums for scripts: a read-only table of integers at a dotted path
// ("VDX.ResState"); writing to it raises an error. An enum with its names
// beside it (engine/core/enum_names.h) is bound from that one table:
//   lua::Enum<VDX::ResState>(L, "VDX.ResState");
// A table with no enum behind it is given by hand:
//   lua::Enum(L, "VDX.Side", {{"Left", 0}, {"Right", 1}});
#pragma once
#include <lua.hpp>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "engine/core/enum_names.h"

namespace lua {

using EnumValue = std::pair<const char*, long long>;

namespace detail {
void EnumTable(lua_State* L, std::string_view name, const EnumValue* values, std::size_t count);
}  // namespace detail

void Enum(lua_State* L, std::string_view name, std::initializer_list<EnumValue> values);

template <engine::NamedEnum E>
void Enum(lua_State* L, std::string_view name) {
  constexpr auto names = EnumNames(E{});
  std::array<EnumValue, names.size()> values{};
  for (std::size_t k = 0; k < names.size(); ++k)
    values[k] = {names[k].name, static_cast<long long>(names[k].value)};
  detail::EnumTable(L, name, values.data(), values.size());
}

}  // namespace lua
