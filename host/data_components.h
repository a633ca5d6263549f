// Data-only components that scenes use to hand objects to scripts, and the empty
// component scripts run their frame-stepped tasks on. The host never reads them.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/object.h"

namespace VDX {

class LuaBind : public engine::Component {
 public:
  VDX_OBJECT_TYPE(LuaBind, engine::Component)
  unsigned FrameHooks() const override { return 0; }
  struct Item {
    std::string name;
    engine::Ref<engine::Object> value;
  };
  std::string LuaScriptPath;
  std::vector<engine::Ref<engine::Object>> resList;
  std::vector<Item> resMapList;
};

class LuaGameObjectBinding : public engine::Component {
 public:
  VDX_OBJECT_TYPE(LuaGameObjectBinding, engine::Component)
  unsigned FrameHooks() const override { return 0; }
  std::string LuaFilePath;
  std::vector<engine::Ref<engine::GameObject>> Injections;
};

class Bind : public engine::Component {
 public:
  enum class BindType : int { DefaultOrbisElement = 0, Element = 1, Component = 2 };
  friend constexpr auto EnumNames(BindType) {
    using enum BindType;
    return engine::MakeEnumNames<BindType>({{"DefaultOrbisElement", DefaultOrbisElement}, {"Element", Element},
        {"Component", Component}});
  }
  VDX_OBJECT_TYPE(Bind, engine::Component)
  unsigned FrameHooks() const override { return 0; }
  BindType bindType = BindType::DefaultOrbisElement;  // scene field "BindType"
  // Scene and script name "TypeName" (the C++ name is taken by Object::TypeName()).
  std::string TypeName_;
  std::string ClassName;

  BindType GetBindType() const { return bindType; }
  // The type name of the first component kind found on the object, in a fixed
  // priority order of UI and rendering kinds; empty when none is there.
  std::string ComponentName() const;
  static const std::vector<std::string>& ComponentPriority();
};

class Coroutine_Runner : public engine::Component {
 public:
  VDX_OBJECT_TYPE(Coroutine_Runner, engine::Component)
  unsigned FrameHooks() const override { return 0; }
};

}  // namespace VDX
