// The entry component's per-frame call into the script table, Application:update(dt)
// through IApplication, side by side with a bare lua_pcall of the same function in
// the same environment. The host path should stay within 1.5 times the bare one;
// what it adds is the traceback handler (errors carry the Lua stack) and the
// check that the function exists ("no such function update").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/host_setup.h"
#include "host/lua_bindings.h"
#include "host/main.h"
#include "host/scriptor_manager.h"

namespace {

struct Game {
  std::filesystem::path root;
  std::unique_ptr<engine::Player> player;
  VDX::Main* main = nullptr;

  Game() {
    root = std::filesystem::temp_directory_path() / ("vdx_host_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Resources");
    std::filesystem::create_directories(root / "Scenes");
    std::ofstream(root / "Resources" / "build_config.json") << "{}";
    std::ofstream(root / "Resources" / "Application.lua.txt")
        << "Application = { n = 0 }\n"
           "function Application:update(dt) self.n = self.n + dt end\n"
           "function Application:lateUpdate(dt) end\n";
    std::ofstream(root / "Scenes" / "VendrixScene.scene.json")
        << R"({"name": "VendrixScene", "objects": [{"name": "MainLogic", "components": [{"type": "Main"}]}]})";
    VDX::RegisterHostComponents();
    VDX::AddHostLuaOpener();
    engine::PlayerOptions options;
    options.gameDir = root;
    options.firstScene = "VendrixScene";
    player = std::make_unique<engine::Player>(options);
    player->Start();
    player->Step(1.0f / 60.0f);
    main = engine::GameObject::Find("MainLogic")->GetComponent<VDX::Main>();
  }
  ~Game() {
    player.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  lua_State* L() const { return VDX::ScriptorManager::Instance()->LuaEnv()->L(); }
};

Game& G() {
  static Game g;
  return g;
}

// What a hand-written host does: the table is held by a registry reference (the
// Lua stack is not the host's to keep things on), the function is looked up by
// name on every call, and it runs under lua_pcall.
void BM_BarePcallUpdate(benchmark::State& st) {
  Game& g = G();
  lua_State* L = g.L();
  lua_getglobal(L, "Application");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_getfield(L, -1, "update");
    lua_pushvalue(L, -2);
    lua_pushnumber(L, 0.016f);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_HostApplicationUpdate(benchmark::State& st) {
  Game& g = G();
  VDX::IApplication& app = *g.main->application;
  for (auto _ : st) app.update(0.016f);
}

BENCHMARK(BM_BarePcallUpdate);
BENCHMARK(BM_HostApplicationUpdate);

}  // namespace

BENCHMARK_MAIN();
