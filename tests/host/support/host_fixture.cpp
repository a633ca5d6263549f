/*
 * Builds a throwaway game directory, runs a player on it and collects what its scripts and its log
 * report. SetUp writes a default configuration, script and two scenes, and a test may overwrite
 * them before StartPlayer packs the scripts and creates the player. Scripts report through C
 * functions registered as Lua globals, which append to the static Recorder, while log lines reach
 * the fixture through a handler. The Recorder and several host flags are static and outlive a
 * test, so SetUp puts them back each time.
 */
#include "host/support/host_fixture.h"

#include <atomic>
#include <cctype>
#include <iterator>
#include <fstream>
#include <random>
#include <thread>

#include "engine/bundle/bundle_format.h"
#include "foundation/md5.h"
#include "foundation/mono_singleton.h"
#include "host/host_setup.h"
#include "host/lua_bindings.h"
#include "host/scriptor_manager.h"
#include "host/sdk_messenger.h"
#include "host/subsystems.h"
#include "lua/lua.h"
#include "resources/asset_datas.h"
#include "resources/lua_bindings.h"
#include "resources/res_manager.h"

namespace host_test {

namespace {
// Set in SetUp to the thread that runs the test, so isMainThread() in a script answers relative to
// that thread.
std::thread::id g_mainThread;

// Plain C functions: the recorder must not depend on the binding layer under test.
int LRecord(lua_State* L) {
  Recorder::events.push_back(luaL_checkstring(L, 1));
  return 0;
}
int LRecordDt(lua_State* L) {
  Recorder::dts.push_back(static_cast<float>(luaL_checknumber(L, 1)));
  return 0;
}
int LGeneration(lua_State* L) {
  // Incremented before it is pushed, so the first run after Recorder::Reset gets 1 and a run after
  // a restart gets 2.
  lua_pushinteger(L, ++Recorder::generation);
  return 1;
}
int LAction(lua_State* L) {
  // Lua makes its own copy of the string, so clearing the action afterwards is fine. Clearing
  // makes an action fire once: without it, 'restart' would be carried out again in every later
  // update.
  lua_pushstring(L, Recorder::action.c_str());
  Recorder::action.clear();
  return 1;
}
int LIsMainThread(lua_State* L) {
  lua_pushboolean(L, std::this_thread::get_id() == g_mainThread);
  return 1;
}

void RegisterTestLua(lua::State& state) {
  lua_register(state.L(), "record", LRecord);
  lua_register(state.L(), "recordDt", LRecordDt);
  lua_register(state.L(), "generation", LGeneration);
  lua_register(state.L(), "action", LAction);
  lua_register(state.L(), "isMainThread", LIsMainThread);
}
}  // namespace

// `gen` is a local of the chunk, so functions left over from an earlier run keep recording their
// own number: "1:update" after "2:require" would show that the old module is still being called.
// update records itself before it carries out the action, so the frame that asks for a restart is
// still in the record. The entries after App.Restart and ReallyRestartGame show whether the script
// went on running past the call.
const char* const kRecordingApplication = R"lua(
local gen = generation()
record(gen .. ':require')
Application = {}
local function method(name)
  Application[name] = function(self)
    assert(self == Application, name .. ' called without the table')
    record(gen .. ':' .. name)
  end
end
method('onKeyBack') method('onSizeChange') method('onEnterBackground') method('onEnterForeground')
function Application:update(dt)
  assert(self == Application)
  record(gen .. ':update')
  recordDt(dt)
  local a = action()
  if a == 'restart' then VDX.ScriptorManager.RestartGame()
  elseif a == 'restart twice' then VDX.ScriptorManager.RestartGame() VDX.ScriptorManager.RestartGame()
  elseif a == 'hard' then VDX.App.Restart() record(gen .. ':after App.Restart')
  elseif a == 'reallyRestart' then VDX.ScriptorManager.ReallyRestartGame() record(gen .. ':still running')
  end
end
function Application:lateUpdate(dt) record(gen .. ':lateUpdate') end
GameManager = {}
function GameManager:restart() record(gen .. ':GameManager:restart') end
)lua";

void Recorder::Reset() {
  events.clear();
  dts.clear();
  action.clear();
  generation = 0;
}

// With the events "1:require" and "1:update", Joined() gives "1:require,1:update" and Joined(1)
// gives "1:update". A `from` at or past the end gives an empty string.
std::string Recorder::Joined(size_t from) {
  std::string out;
  for (size_t i = from; i < events.size(); ++i) {
    if (!out.empty()) out += ",";
    out += events[i];
  }
  return out;
}

void HostTest::SetUp() {
  g_mainThread = std::this_thread::get_id();
  // WriteScene does not create its directory, so Scenes has to exist before the first scene is
  // written; WriteResource creates missing parents itself.
  std::filesystem::create_directories(root_ / "Resources");
  std::filesystem::create_directories(root_ / "Scenes");
  std::filesystem::create_directories(root_ / "StreamingAssets");

  VDX::RegisterHostComponents();
  VDX::AddHostLuaOpener();
  // The script manager hands its loader to scripts, as the player does.
  lua::State::AddOpener("resources", &VDX::RegisterResourcesLua);
  lua::State::AddOpener("test", &RegisterTestLua);
  VDX::Subsystems::Get().Reset();
  VDX::ScriptorManager::willRestart = false;
  VDX::SDKMessenger::isInitSDKMessenger = false;
  Recorder::Reset();

  WriteResource("build_config.json", R"({"debug": true, "packageName": "com.orbis.glint.test"})");
  WriteResource("Application.lua.txt", kRecordingApplication);
  WriteScene("VendrixScene", R"({"name": "VendrixScene", "objects": [
      {"name": "MainLogic", "components": [{"type": "Main"}]}]})");
  WriteScene("Boot", R"({"name": "Boot", "objects": [
      {"name": "Boot", "components": [{"type": "EnterGame"}]}]})");

  logToken_ = engine::Debug::AddLogHandler(
      [this](const std::string& text, const std::string&, engine::LogType type) { log_.push_back({type, text}); });
}

void HostTest::TearDown() {
  // The player goes first, while the log handler is still in place, so lines logged during its
  // destruction are collected too. The handler captures `this` and has to be removed before the
  // fixture is gone.
  player_.reset();
  engine::Debug::RemoveLogHandler(logToken_);
}

namespace {
void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}
}  // namespace

void HostTest::WriteResource(const std::string& fileName, const std::string& text) {
  WriteFile(root_ / "Resources" / fileName, text);
  // Matches "Application.lua.txt" but not "build_config.json". Before StartPlayer there is no
  // player, so the file is only written and gets packed later.
  bool script = fileName.find(".lua.") != std::string::npos;
  if (script && player_) {
    // The game is running: pack the new script and read the asset table again.
    PackScripts();
    if (VDX::ResManager* registry = VDX::ResManager::Instance()) {
      // The old tables are dropped before Init reads the newly written package.
      registry->ClearGroupData();
      VDX::ResManager::Init();
    }
  }
}

void HostTest::WriteScene(const std::string& name, const std::string& json) {
  std::ofstream(root_ / "Scenes" / (name + ".scene.json"), std::ios::binary) << json;
}

void HostTest::PackScripts() {
  namespace fs = std::filesystem;
  // One bundle per script, so that a script written while the game runs does
  // not have to replace a bundle that is loaded already.
  VDX::PackageData package;
  package.SetPackageName("default_package");
  for (const auto& e : fs::recursive_directory_iterator(root_ / "Resources")) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), root_ / "Resources").generic_string();
    std::string asset;  // "Application.lua"
    for (const char* suffix : {".lua.txt", ".lua.bytes"}) {
      std::string_view sv(suffix);
      // For "Application.lua.txt" the length is 19 and the suffix is 8 long, so 19 - 8 + 4 = 15
      // characters remain: "Application.lua". The strict comparison leaves out a file whose whole
      // name is the suffix.
      if (rel.size() > sv.size() && rel.compare(rel.size() - sv.size(), sv.size(), sv) == 0)
        asset = rel.substr(0, rel.size() - sv.size() + 4);
    }
    if (asset.empty()) continue;
    std::string alias = asset;
    // The cast to unsigned char matters because std::tolower is undefined for negative char
    // values, as bytes outside ASCII may be.
    for (auto& ch : alias) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::ifstream in(e.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::string bundleName = "lua/" + alias + ".ab";
    fs::path bundleFile = root_ / "StreamingAssets" / bundleName;
    // A bundle that exists is kept as it is, so writing a script again under a name already packed
    // does not change what the bundle holds. Only a script with a new name gets a new bundle.
    if (!fs::exists(bundleFile)) {
      engine::BundleWriter writer(bundleName);
      writer.AddAsset(alias, engine::AssetKind::Text, std::string_view(text));
      fs::create_directories(bundleFile.parent_path());
      std::string error;
      // The bundle must be complete on disk by this point, because the asset entry below takes the
      // MD5 of the file.
      if (!writer.WriteFile(bundleFile.string(), &error)) throw std::runtime_error("script bundle: " + error);
    }
    package.AddAssetUnit(bundleName, bundleName, VDX::ObjectAssetTypeCode::AssetBundle, std::nullopt,
                         VDX::MD5::BuildFileMd5(bundleFile.string()).value_or(""));
    package.AddAssetUnit("scripts/" + asset, alias, VDX::ObjectAssetTypeCode::TextAsset,
                         std::vector<std::string>{bundleName}, "");
  }
  // The table lands in the directory scanned above, but "default_package.bytes" does not end in
  // ".lua.bytes", so the next packing passes over it.
  WriteFile(root_ / "Resources" / "default_package.bytes", package.GetSerializeData()->Serialize());
  WriteFile(root_ / "Resources" / "resources_config.json",
            R"({"resVersion": "1.1.1", "packages": ["default_package"]})");
}

void HostTest::StartPlayer(engine::PlayerOptions options, const std::string& scene) {
  PackScripts();
  // The game directory and the first scene given in `options` are overwritten; the other options
  // reach the player as the caller set them.
  options.gameDir = root_;
  options.firstScene = scene;
  player_ = std::make_unique<engine::Player>(options);
  // Scenes without the entry component still load scripts: read the package's
  // tables now, as the entry component's start-up would (it reads them again).
  VDX::ResManager::Init();
  player_->Start();
}

void HostTest::Step(int frames, float dt) {
  for (int i = 0; i < frames; ++i) player_->Step(dt);
}

VDX::Main* HostTest::FindMain() const {
  engine::GameObject* go = engine::GameObject::Find("MainLogic");
  // Null when the object is absent or has no Main component, so a test that starts another scene
  // has to check the result.
  return go ? go->GetComponent<VDX::Main>() : nullptr;
}

lua::State& HostTest::Env() const {
  lua::State* env = VDX::ScriptorManager::Instance()->LuaEnv();
  // Throwing makes the test fail with a message instead of handing out a reference made from a
  // null pointer.
  if (!env) throw std::runtime_error("no script environment");
  return *env;
}

std::vector<std::string> HostTest::Logged(engine::LogType type) const {
  std::vector<std::string> out;
  for (const auto& l : log_)
    if (l.type == type) out.push_back(l.text);
  return out;
}

bool HostTest::LoggedContaining(const std::string& text) const {
  for (const auto& l : log_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace host_test
