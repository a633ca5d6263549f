// A scene component whose life-cycle functions live in a Lua file. The file runs
// in an environment table of its own (reads fall back to the globals, writes stay
// in the instance); "self" is the component, and each injection puts an object
// under its name.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "lua/ref.h"

namespace VDX {

struct Injection {
  std::string name;
  engine::Ref<engine::GameObject> value;
  // Scene files name the object by path; it is looked up when the script is set
  // up, once every object of the scene exists: first in the tree of the object
  // that carries the behaviour (so each copy of an object template gets its own
  // parts), then in the loaded scenes. Inactive objects are found too.
  std::string valuePath;
  engine::GameObject* Resolve(const engine::GameObject* owner = nullptr) const;
};

class LuaBehaviour : public engine::Component {
 public:
  LuaBehaviour() { wantsGUI = true; }
  VDX_OBJECT_TYPE(LuaBehaviour, engine::Component)
  unsigned FrameHooks() const override { return kUpdate; }

  std::string LuaFilePath;
  std::vector<Injection> Injections;

  lua::Function luaStart;
  lua::Function luaUpdate;
  lua::Function luaOnDestroy;
  lua::Function luaOnGUI;
  lua::Table scriptEnv;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnGUI() override;
  void OnDestroy() override;
  // A message (SendMessage, an animation event) calls the script's function of
  // that name with its text; false when the script has none.
  bool ReceiveMessage(const std::string& method, const std::string& arg);

 protected:
  // Creates the environment, sets "self" and the extra fields, runs the file and
  // takes the functions; calls "awake". Throws on a load or run error (nothing is
  // taken then).
  void SetUpScript(const std::string& path, const std::vector<Injection>& injections,
                   const std::vector<std::pair<std::string, std::string>>& textFields);
  void TearDownScript();
};

}  // namespace VDX
