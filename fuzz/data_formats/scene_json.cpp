// Fuzz target: any bytes as a scene file. Loading must refuse or build it,
// never crash, and the next load must replace it cleanly.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "engine/core/scene.h"
#include "scene_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Player& player = fuzzsupport::World();
  {
    std::ofstream out(player.options().gameDir / "Scenes" / "Fuzz.scene.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::SceneManager::LoadScene("Fuzz");
  player.Step(0.02f);
  player.Step(0.02f);
  (void)engine::GameObject::AllObjects(true);
  return 0;
}
