// The layout pass. Marking a rectangle for rebuild finds its layout root (the
// topmost enclosing layout group, or the rectangle itself when it is a layout
// controller) and queues one rebuild of that root for the next layout stage of
// the rebuild scheduler. A root's rebuild computes the horizontal sizes
// bottom-up and sets them top-down (fitters before groups on one object),
// then the same vertically.
//
// A rebuild that marks its own root again (a child changed size under the
// new layout) runs again, at most kMaxLayoutPasses times; a layout that still
// has not settled then (controllers that drive each other, such as fitters
// whose sizes depend on each other) is left as it is and logged once with the
// objects that kept marking it, instead of running on every frame.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/layout/layout_utility.h"

namespace engine::ui {

class LayoutRebuilder : public ICanvasElement {
 public:
  static constexpr int kMaxLayoutPasses = 8;

  static void MarkLayoutForRebuild(RectTransform* rect);
  static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);

  void Rebuild(CanvasUpdate executing) override;
  Transform* elementTransform() const override { return root_.Get(); }
  Object* elementObject() const override { return root_.Get(); }
  void LayoutComplete() override;
  void GraphicUpdateComplete() override {}

  // Rebuilds one root now, with the pass bound.
  static void RebuildRoot(RectTransform* root);
  // Objects named in the last unsettled-layout report (tests, diagnostics).
  static const std::vector<std::string>& lastUnsettled();

  explicit LayoutRebuilder(RectTransform* root);

 private:
  Ref<RectTransform> root_;
};

// Installs the layout system as the handler of layout marks from the UI core.
void InstallLayoutSystem();

}  // namespace engine::ui
