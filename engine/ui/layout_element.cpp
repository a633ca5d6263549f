/*
 * Keeps a single layout-dirty callback, null at first, and passes marked rectangles to it; a null
 * rectangle is ignored.
 */
#include "engine/ui/layout_element.h"

namespace engine::ui {
namespace {
LayoutDirtyHandler& Handler() {
  static LayoutDirtyHandler h = nullptr;
  return h;
}
}  // namespace

void SetLayoutDirtyHandler(LayoutDirtyHandler handler) { Handler() = handler; }
LayoutDirtyHandler GetLayoutDirtyHandler() { return Handler(); }
void MarkLayoutDirty(RectTransform* rect) {
  if (rect && Handler()) Handler()(rect);
}

}  // namespace engine::ui
