// What the layout system reads from and drives on UI components. Graphics
// (text, images) are layout elements: they report minimum, preferred and
// flexible sizes; layout groups and fitters are controllers that set the
// rectangles of their children or of themselves.
#pragma once

namespace engine::ui {

class RectTransform;

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  // Called before the sizes of an axis are read: horizontal first, then
  // vertical (a label's height depends on the width it was given).
  virtual void CalculateLayoutInputHorizontal() = 0;
  virtual void CalculateLayoutInputVertical() = 0;
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const = 0;  // -1: not flexible
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const = 0;
  // Among several elements on one object, the highest priority answers.
  virtual int layoutPriority() const = 0;
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};

// Marks the layout above `rect` for a rebuild. The layout system installs the
// handler when it starts; before that (or without one) marking does nothing.
using LayoutDirtyHandler = void (*)(RectTransform* rect);
void SetLayoutDirtyHandler(LayoutDirtyHandler handler);
LayoutDirtyHandler GetLayoutDirtyHandler();
void MarkLayoutDirty(RectTransform* rect);

}  // namespace engine::ui
