// The script host: owns the single script environment of the process, gives it
// the host's module loader, ticks its housekeeping once per second of game time,
// and tears it down and rebuilds it on a soft restart.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "foundation/mono_singleton.h"
#include "resources/res_loader.h"
#include "lua/state.h"

namespace VDX {

class ScriptorManager : public MonoSingleton<ScriptorManager> {
 public:
  ScriptorManager();
  ~ScriptorManager() override;
  VDX_OBJECT_TYPE(ScriptorManager, engine::Component)
  unsigned FrameHooks() const override { return kUpdate; }

  // RSA public key for signed script files (a build setting; scripts may read and
  // write it). Nothing here verifies signatures with it.
  static std::string PUBLIC_KEY;
  // A soft restart was requested and the entry component has not seen it yet.
  static inline bool willRestart = false;
  // A soft restart was requested at least once in this process; never cleared.
  static inline bool isRestarted = false;

  std::unique_ptr<lua::State> mLuaEnv;
  std::shared_ptr<ResLoader> mResLoader;
  float lastGCTime = 0.0f;
  static constexpr float GCInterval = 1.0f;

  // The current environment (null only while it is being replaced or after
  // DisposeLuaEnv).
  lua::State* LuaEnv() const { return mLuaEnv.get(); }

  // The module loader: the text asset "<filepath>.lua" through the resource
  // loader and the active package's asset table (dots kept, so "ui.main" asks
  // for the one asset "ui.main.lua"), opened when it is an encrypted envelope;
  // nullopt when there is no such asset. `filepath` is left unchanged.
  std::optional<std::string> LoadLua(std::string& filepath);

  // Requests a soft restart; the entry component carries it out.
  static void RestartGame();
  // Tears down and rebuilds the environment (the entry component calls it one
  // frame after it saw the request).
  static void ReallyRestartGame();

  // Closes the environment (hard restart); the manager keeps no environment after.
  void DisposeLuaEnv();
  // True while script code of the environment is running (a bound call from a
  // script is on the stack): the environment must not be closed under it.
  bool IsLuaRunning() const;

  // Marks a host call made by a script. A script task runs on a Lua thread of
  // its own, which the main thread's stack does not show, so the bound entries
  // that may close the environment say so themselves.
  struct ScriptCall {
    ScriptCall() { ++depth; }
    ~ScriptCall() { --depth; }
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;
    static inline int depth = 0;
  };

  void OnSingletonInit() override;
  void Update() override;  // housekeeping

 private:
  void CreateLuaEnv();
};

}  // namespace VDX
