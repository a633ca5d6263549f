/*
 * Creates, feeds and closes the Lua environment, whose module loader calls back into LoadLua. A
 * soft restart comes in two halves: RestartGame only raises flags, which Main polls, and
 * ReallyRestartGame later releases resources, stops script work, closes the old environment and
 * opens a new one.
 */
#include "host/scriptor_manager.h"

#include <lua.hpp>

#include "build_settings.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/time.h"
#include "foundation/xxtea.h"
#include "host/subsystems.h"
#if __has_include("engine/tween/tween.h")
#include "engine/tween/tween.h"
#define VDX_HAVE_TWEENS 1
#endif

namespace VDX {

std::string ScriptorManager::PUBLIC_KEY = build_settings::kScriptPublicKey;

ScriptorManager::ScriptorManager() = default;

ScriptorManager::~ScriptorManager() {
  if (mLuaEnv) mLuaEnv->Destroy();
}

void ScriptorManager::OnSingletonInit() {
  mResLoader = std::make_shared<ResLoader>();
  CreateLuaEnv();
}

void ScriptorManager::CreateLuaEnv() {
  mLuaEnv = std::make_unique<lua::State>();
  mLuaEnv->AddLoader([this](std::string& name) { return LoadLua(name); });
}

std::optional<std::string> ScriptorManager::LoadLua(std::string& filepath) {
  if (!mResLoader) mResLoader = std::make_shared<ResLoader>();
  auto asset = mResLoader->LoadTextAsset(filepath + ".lua");
  if (!asset) return std::nullopt;
  const auto& bytes = asset->bytes();
  std::string raw(bytes.begin(), bytes.end());
  // The test is made per file, so plain and encrypted scripts can be mixed.
  if (XXTEA::IsVDXResEncrypt(raw)) return XXTEA::VDXResDecrypt(raw);
  return raw;
}

void ScriptorManager::RestartGame() {
  willRestart = true;
  isRestarted = true;
}

void ScriptorManager::ReallyRestartGame() {
  ScriptorManager* self = Instance();
  if (!self) return;
  if (self->mLuaEnv && self->IsLuaRunning()) {
    // Closing the environment under the script that asked for it would pull the
    // stack from under the running call: do it once that call has returned.
    engine::Debug::LogWarning("ReallyRestartGame called from a script: deferred to the next frame");
    engine::Player::Require().PostToMainThread([] { ReallyRestartGame(); });
    return;
  }
  if (self->mResLoader) {
    self->mResLoader->ReleaseAllRes();
    self->mResLoader = std::make_shared<ResLoader>();
  }
  Subsystems& subsystems = Subsystems::Get();
  subsystems.RestartRelease();
  // After DisposeLuaEnv the restart ends here: resources are released, but no environment is
  // created.
  if (!self->mLuaEnv) return;
  subsystems.RestartStopScriptWork();
#ifdef VDX_HAVE_TWEENS
  engine::Twirl::KillAll(false);
#endif
  // Script work and tweens stop before this point, because their callbacks can be functions of the
  // environment being closed.
  self->mLuaEnv->Destroy();
  self->mLuaEnv.reset();
  self->CreateLuaEnv();
}

void ScriptorManager::DisposeLuaEnv() {
  if (!mLuaEnv) return;
  mLuaEnv->Destroy();
  mLuaEnv.reset();
}

bool ScriptorManager::IsLuaRunning() const {
  if (!mLuaEnv || !mLuaEnv->IsOpen()) return false;
  if (ScriptCall::depth > 0) return true;
  lua_Debug ar;
  // Level 0 is the function running on the main Lua thread; lua_getstack returns 0 when that stack
  // is idle.
  return lua_getstack(mLuaEnv->L(), 0, &ar) != 0;
}

void ScriptorManager::Update() {
  float now = engine::Time::time();
  // After a tick at 5.0, a frame at 6.0 is still too early and one at 6.02 ticks.
  if (now - lastGCTime > GCInterval) {
    if (mLuaEnv) mLuaEnv->Tick();
    lastGCTime = now;
  }
}

}  // namespace VDX
