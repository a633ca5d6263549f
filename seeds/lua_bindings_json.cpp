// Script binding of the seed package's JSON routines (SerializeTool). Scripts
// hand over their own values (tables, texts, numbers, booleans) or one of the
// package's records; FromJson and LoadJson give the record as a plain table
// with the record's keys, since a script names no record type to read into.
#include <lua/lua.h>

#include "lua/engine/json_value.h"
#include "seeds/cards/pile_codec.h"
#include "seeds/config/seed_config_item.h"
#include "seeds/lua_bindings.h"
#include "seeds/net/version_manifest.h"
#include "seeds/util/serialize_tool.h"

namespace SolitaireSeed {

namespace {

using Ordered = nlohmann::ordered_json;

// The JSON of the value at idx: a record of the package in its own key order,
// any other script value as the engine's bindings read it.
Ordered ValueAt(lua_State* L, int idx) {
  if (lua::Stack<NormalPileData>::Is(L, idx)) return lua::Stack<NormalPileData>::Get(L, idx);
  if (lua::Stack<SeedConfigItem>::Is(L, idx)) return lua::Stack<SeedConfigItem>::Get(L, idx);
  if (lua::Stack<VersionManifest>::Is(L, idx)) return lua::Stack<VersionManifest>::Get(L, idx);
  if (lua::Stack<SeedFileInfo>::Is(L, idx)) return lua::Stack<SeedFileInfo>::Get(L, idx);
  return Ordered::parse(lua::ToJson(L, idx).dump());
}

Formatting FormattingAt(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return Formatting::None;
  if (lua_type(L, idx) != LUA_TNUMBER) lua::ThrowTypeError(L, idx, "SolitaireSeed.Formatting");
  const double v = lua_tonumber(L, idx);
  if (v != 0 && v != 1)
    throw lua::Error("formatting must be SolitaireSeed.Formatting.None or Indented, not " + std::to_string(v));
  return static_cast<Formatting>(static_cast<int>(v));
}

std::string TextAt(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TSTRING) lua::ThrowTypeError(L, idx, "string");
  return lua::Stack<std::string>::Get(L, idx);
}

void PushTree(lua_State* L, const Ordered& tree) { lua::PushJson(L, nlohmann::json::parse(tree.dump())); }

// ToJson(value, formatting = None) -> text
int ToJsonL(lua_State* L) {
  const Formatting f = FormattingAt(L, 2);
  const std::string text = SerializeTool::ToJson(ValueAt(L, 1), f);
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// FromJson(text) -> value; a text that is not JSON raises the parse error.
int FromJsonL(lua_State* L) {
  PushTree(L, SerializeTool::FromJson<Ordered>(TextAt(L, 1)));
  return 1;
}

// SaveJson(value, path) -> the compact text written
int SaveJsonL(lua_State* L) {
  const std::string path = TextAt(L, 2);
  const std::string text = SerializeTool::SaveJson(ValueAt(L, 1), path);
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// LoadJson(path) -> value, or nil when the file does not exist
int LoadJsonL(lua_State* L) {
  const auto tree = SerializeTool::LoadJson<Ordered>(TextAt(L, 1));
  if (!tree) {
    lua_pushnil(L);
  } else {
    PushTree(L, *tree);
  }
  return 1;
}

}  // namespace

void RegisterSeedsJsonLua(lua::State& s) {
  lua::Enum<Formatting>(s, "SolitaireSeed.Formatting");
  lua::Class<SerializeTool>(s, "SolitaireSeed.SerializeTool")
      .RawStaticFunction<&ToJsonL>("ToJson")
      .RawStaticFunction<&FromJsonL>("FromJson")
      .RawStaticFunction<&SaveJsonL>("SaveJson")
      .RawStaticFunction<&LoadJsonL>("LoadJson");
}

}  // namespace SolitaireSeed
