// A push button: a left click, or submit on the selected button, raises
// onClick while the button is active and interactable. Submit also shows the
// pressed state for the colour block's fade duration.
#pragma once
#include "engine/ui/controls/selectable.h"
#include "engine/ui/events/ui_event.h"

namespace engine::ui {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  VDX_OBJECT_TYPE(Button, Selectable)
  unsigned FrameHooks() const override { return kUpdate; }

  using ButtonClickedEvent = UIEvent<>;
  ButtonClickedEvent& onClick() { return m_OnClick; }

  void OnPointerClick(PointerEventData& eventData) override;
  void OnSubmit(BaseEventData& eventData) override;
  void Update() override;

  ButtonClickedEvent m_OnClick;

 protected:
  void Press();

 private:
  float submitShowing_ = 0;  // seconds left of the pressed look after a submit
};

}  // namespace engine::ui
