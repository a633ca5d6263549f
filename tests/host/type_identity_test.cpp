// One type identity per bound class: what a script sees of an engine object's
// type is the engine's own type record, for every asset kind and component.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/asset_kind.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_type.h"
#include "engine/core/transform.h"
#include "host/support/host_fixture.h"
#include "lua/box.h"
#include "lua/class.h"
#include "lua/state.h"

namespace host_test {
namespace {

class TypeIdentity : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    WriteResource("Application.lua.txt", "Application = nil");
    StartPlayer();
    Step();
  }
};

bool EndsWithTypeName(const std::string& scriptName, const char* typeName) {
  std::string tail = std::string(".") + typeName;
  return scriptName.size() > tail.size() && scriptName.compare(scriptName.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(TypeIdentity, EveryAssetKindIsBoundUnderItsEngineTypeName) {
  lua_State* L = Env();
  for (const engine::AssetKindInfo* kind : engine::AllAssetKinds()) {
    SCOPED_TRACE(kind->name);
    const engine::ObjectType* type = kind->type();
    const lua::detail::TypeInfo& record = lua::detail::RecordOf(type);
    EXPECT_EQ(record.engineType, type);
    ASSERT_TRUE(record.named) << type->name << " has no script binding";
    EXPECT_TRUE(EndsWithTypeName(record.name, type->name)) << record.name;
    lua_getglobal(L, "Engine");
    lua_getfield(L, -1, type->name);
    EXPECT_FALSE(lua_isnil(L, -1)) << "Engine." << type->name;
    lua_pop(L, 2);
  }
  // The binding's typed lookups reach the same records.
  EXPECT_EQ(&lua::detail::TypeOf<engine::Texture2D>(), &lua::detail::RecordOf(engine::TypeOf<engine::Texture2D>()));
  EXPECT_EQ(&lua::detail::TypeOf<const engine::Transform>(), &lua::detail::RecordOf(engine::Transform::StaticType()));
}

TEST_F(TypeIdentity, EveryComponentPushedIsSeenAsItsEngineType) {
  lua_State* L = Env();
  for (const engine::ComponentType* ct : engine::ComponentRegistry::All()) {
    SCOPED_TRACE(ct->name);
    std::shared_ptr<engine::Component> c = ct->create();
    const engine::ObjectType* type = c->GetType();
    // The registry, the log and scene files name the component by its record.
    EXPECT_EQ(ct->name, c->TypeName());
    EXPECT_TRUE(type->isInstance(c.get()));
    EXPECT_TRUE(engine::TypeOf<engine::Component>()->IsAssignableFrom(type));
    // Scripts see the nearest bound record along the same chain.
    const lua::detail::TypeInfo* expected = nullptr;
    for (const engine::ObjectType* t = type; t && !expected; t = t->base)
      if (lua::detail::RecordOf(t).named) expected = &lua::detail::RecordOf(t);
    ASSERT_NE(expected, nullptr);
    lua::Push(L, c);
    lua::detail::Box* box = lua::detail::ToBox(L, -1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->type, expected) << box->type->name << " for " << type->name;
    EXPECT_EQ(lua::EngineObjectAt(L, -1), c.get());
    lua_pop(L, 1);
  }
}

struct PlainThing {
  int n = 0;
};

TEST_F(TypeIdentity, AClassHasOneScriptName) {
  // An engine class bound once keeps its name: a second name is refused and
  // the first still works.
  EXPECT_THROW(lua::Class<engine::Transform>(Env(), "Other.Transform"), lua::Error);
  EXPECT_EQ(lua::detail::TypeOf<engine::Transform>().name, "Engine.Transform");
  Env().DoString("assert(Engine.GameObject('T').transform ~= nil)");

  // A plain class likewise, across states; binding it again under its own
  // name (a restart) is fine.
  {
    lua::State first(false);
    lua::Class<PlainThing>(first, "Test.PlainThing").Field("n", &PlainThing::n);
  }
  lua::State second(false);
  EXPECT_NO_THROW(lua::Class<PlainThing>(second, "Test.PlainThing"));
  EXPECT_THROW(lua::Class<PlainThing>(second, "Test.Renamed"), lua::Error);
  EXPECT_EQ(lua_gettop(second), 0);
}

}  // namespace
}  // namespace host_test
