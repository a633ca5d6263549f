// Debug-only components for test scenes: a delayed start of a script-driven
// component with view lists handed to the script as JSON.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "host/lua_behaviour.h"

namespace VDX {

enum class TestLuaViewLayer : int {
  Game = 1, Bg = 2, Normal = 3, Mask = 4, Dialog = 5, Pop = 6, Animation = 7, Guide = 8, Message = 9, Const = 10,
};
constexpr auto EnumNames(TestLuaViewLayer) {
  using enum TestLuaViewLayer;
  return engine::MakeEnumNames<TestLuaViewLayer>({{"Game", Game}, {"Bg", Bg}, {"Normal", Normal},
      {"Mask", Mask}, {"Dialog", Dialog}, {"Pop", Pop}, {"Animation", Animation}, {"Guide", Guide},
      {"Message", Message}, {"Const", Const}});
}

struct TestLuaViewItem {
  std::string prefabName;
  TestLuaViewLayer viewLayer = TestLuaViewLayer::Game;
};
void to_json(nlohmann::json& j, const TestLuaViewItem& item);
void from_json(const nlohmann::json& j, TestLuaViewItem& item);

// Like LuaBehaviour without injections, but set up when it starts, with the
// environment fields "_viewConstJson" and "_viewPopJson" (compact JSON arrays of
// {"prefabName", "viewLayer"}) in place before "awake" and "start" run.
class TestLuaBehaviour : public LuaBehaviour {
 public:
  VDX_OBJECT_TYPE(TestLuaBehaviour, LuaBehaviour)
  std::vector<TestLuaViewItem> luaViewConstList;
  std::vector<TestLuaViewItem> luaViewPopList;

  void Awake() override {}
  void Start() override;

  static std::string ListJson(const std::vector<TestLuaViewItem>& list);
};

// 0.2 seconds after it starts: logs "excue" and adds a TestLuaBehaviour running
// CallLuaFile with both lists.
class TestDelayCall : public engine::Component {
 public:
  VDX_OBJECT_TYPE(TestDelayCall, engine::Component)
  unsigned FrameHooks() const override { return 0; }
  std::string CallLuaFile;
  std::vector<TestLuaViewItem> luaViewConstList;
  std::vector<TestLuaViewItem> luaViewPopList;

  void Start() override;
  // Replaces the TestLuaBehaviour with a fresh one and runs "Log.i('RefreshLua')".
  void RefreshLua();

 private:
  engine::Task DelayedStart();
  void AddBehaviour();
};

// Registers the debug components with the component registry (idempotent).
void RegisterDebugComponents();

}  // namespace VDX
