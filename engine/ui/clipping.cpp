/*
 * Keeps the current UI system's list of clippers, without duplicates, and runs them in
 * registration order.
 */
#include "engine/ui/clipping.h"

#include <algorithm>

#include "engine/ui/ui_system.h"

namespace engine::ui {

void ClipperRegistry::Register(IClipper* c) {
  UISystem* ui = UISystem::Current();
  if (!ui || !c) return;
  if (std::find(ui->clippers.begin(), ui->clippers.end(), c) == ui->clippers.end()) ui->clippers.push_back(c);
}

void ClipperRegistry::Unregister(IClipper* c) {
  UISystem* ui = UISystem::Current();
  if (!ui) return;
  ui->clippers.erase(std::remove(ui->clippers.begin(), ui->clippers.end(), c), ui->clippers.end());
}

void ClipperRegistry::Cull() {
  UISystem* ui = UISystem::Current();
  if (!ui) return;
  auto cs = ui->clippers;  // a clipper may unregister while clipping
  // Walking the copy needs this check: a clipper removed by an earlier one must not be called. One
  // registered meanwhile waits for the next call.
  for (IClipper* c : cs)
    if (std::find(ui->clippers.begin(), ui->clippers.end(), c) != ui->clippers.end()) c->PerformClipping();
}

}  // namespace engine::ui
