/*
 * Keeps one program-wide list of raycasters, which OnEnable joins and OnDisable leaves.
 * EventSystem::RaycastAll reads it through All.
 */
#include "engine/ui/events/base_raycaster.h"

#include <algorithm>

namespace engine::ui {

namespace {
std::vector<BaseRaycaster*>& Registry() {
  static std::vector<BaseRaycaster*> all;
  return all;
}
}  // namespace

const std::vector<BaseRaycaster*>& BaseRaycaster::All() { return Registry(); }

void BaseRaycaster::OnEnable() {
  auto& r = Registry();
  // A second enable neither duplicates the entry nor changes its place in the order.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void BaseRaycaster::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

}  // namespace engine::ui
