// The entry component's per-frame call into the script table, Application:update(dt)
// through IApplication, side by side with a bare lua_pcall of the same function in
// the same environment. The host path should stay within 1.5 times the bare one;
// what it adds is the traceback handler (errors carry the Lua stack) and the
// check that the function exists ("no such function update").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/common/verdict.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/host_setup.h"
#include "host/lua_bindings.h"
#include "host/main.h"
#include "host/scriptor_manager.h"
#include "host/subsystems.h"
#include "resources/lua_bindings.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A game directory as the packaging tool makes it: the script in a bundle of the
// built-in package, found through the asset table (scripts load no other way).
struct Game {
  vdxtest::TempDir temp{"host-update-bench"};
  std::filesystem::path root = temp.path() / "game";
  std::unique_ptr<engine::Player> player;
  VDX::Main* main = nullptr;

  Game() {
    const auto source = temp.path() / "source";
    WriteFile(source / "scripts" / "Application.lua",
              "Application = { n = 0 }\n"
              "function Application:update(dt) self.n = self.n + dt end\n"
              "function Application:lateUpdate(dt) end\n");
    WriteFile(source / "pack.json", R"({"resVersion": "1.1.1", "p": "linux", "packages": [
        {"name": "default_package", "group": "Default", "bundles": [
          {"name": "lua/scripts.ab", "assets": [{"glob": "scripts/*.lua", "naming": "module"}]}]}]})");
    WriteFile(root / "Resources" / "build_config.json", "{}");
    // Started as the game starts: the boot scene enters the game's scene.
    WriteFile(root / "Scenes" / "Boot.scene.json",
              R"({"name": "Boot", "objects": [{"name": "Boot", "components": [{"type": "EnterGame"}]}]})");
    WriteFile(root / "Scenes" / "VendrixScene.scene.json",
              R"({"name": "VendrixScene", "objects": [{"name": "MainLogic", "components": [{"type": "Main"}]}]})");
    std::filesystem::create_directories(root / "StreamingAssets");
    auto packed = testsupport::RunProgram({VDX_PACK_EXE, "build", (source / "pack.json").string(), "-s",
                                           source.string(), "-o", root.string(), "--layout", "builtin", "-q"});
    if (packed.exitCode != 0) {
      std::fprintf(stderr, "vdx-pack failed (%d): %s\n", packed.exitCode, packed.err.c_str());
      Fail();
    }
    VDX::RegisterHostComponents();
    VDX::AddHostLuaOpener();
    lua::State::AddOpener("resources", &VDX::RegisterResourcesLua);
    VDX::Subsystems::Get().Reset();
    engine::PlayerOptions options;
    options.gameDir = root;
    options.firstScene = "Boot";
    player = std::make_unique<engine::Player>(options);
    player->Start();
    for (int frame = 0; frame < 600 && !(main && main->application); ++frame) {
      player->Step(1.0f / 60.0f);
      auto* logic = engine::GameObject::Find("MainLogic");
      main = logic ? logic->GetComponent<VDX::Main>() : nullptr;
    }
    if (!main || !main->application) {
      std::fprintf(stderr, "the game did not start: no Main with an application\n");
      Fail();
    }
    lua_getglobal(L(), "Application");
    const bool loaded = lua_istable(L(), -1);
    lua_pop(L(), 1);
    if (!loaded) {
      std::fprintf(stderr, "the game did not start: the Application script was not loaded\n");
      Fail();
    }
  }
  ~Game() { player.reset(); }
  [[noreturn]] void Fail() {
    std::error_code ec;
    std::filesystem::remove_all(temp.path(), ec);
    std::exit(2);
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
void BarePcallUpdates(lua_State* L, int ref, long n) {
  for (long i = 0; i < n; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_getfield(L, -1, "update");
    lua_pushvalue(L, -2);
    lua_pushnumber(L, 0.016f);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    lua_pop(L, 1);
  }
}

int ApplicationRef(lua_State* L) {
  lua_getglobal(L, "Application");
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void BM_BarePcallUpdate(benchmark::State& st) {
  Game& g = G();
  lua_State* L = g.L();
  int ref = ApplicationRef(L);
  for (auto _ : st) BarePcallUpdates(L, ref, 1);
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

int main(int argc, char** argv) {
  engine::Debug::SetStderrEnabled(std::getenv("VDX_BENCH_LOG") != nullptr);
  return vdxbench::BenchmarkMain(argc, argv, [](bool smoke) {
    Game& g = G();
    const long calls = smoke ? 2000 : 200000;
    lua_State* L = g.L();
    static int ref = ApplicationRef(L);
    vdxbench::Comparison c;
    c.what = "host Application:update";
    c.peer = "a bare lua_pcall of it";
    c.ours = [&g, calls] {
      VDX::IApplication& app = *g.main->application;
      return vdxbench::Time(1, [&] {
        for (long i = 0; i < calls; ++i) app.update(0.016f);
      });
    };
    c.theirs = [L, calls] { return vdxbench::Time(1, [&] { BarePcallUpdates(L, ref, calls); }); };
    c.target = 1.5;
    c.rounds = 21;
    c.smokeRounds = 2;
    return std::vector<vdxbench::Comparison>{c};
  });
}
