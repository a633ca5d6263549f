// Fuzz target: any bytes as a template. A template that parses must
// instantiate, copy and destroy without faults.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "scene_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Player& player = fuzzsupport::World();
  auto tpl = engine::Template::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!tpl) return 0;
  engine::GameObject* go = engine::Instantiate(*tpl);
  if (go) {
    engine::GameObject* copy = engine::Instantiate(go);
    (void)engine::SerializeObject(go);
    engine::Object::DestroyImmediate(go);
    if (copy) engine::Object::DestroyImmediate(copy);
  }
  player.Step(0.02f);
  return 0;
}
