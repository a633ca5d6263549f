// An on/off control, alone or in a group where at most one toggle is on (and,
// unless the group allows switching off, exactly one). A click or submit flips
// it; isOn changes raise onValueChanged with the new value; the check graphic
// fades in and out.
#pragma once
#include <vector>

#include "engine/ui/controls/selectable.h"
#include "engine/ui/events/ui_event.h"

namespace engine::ui {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  VDX_OBJECT_TYPE(Toggle, Selectable)
  enum class ToggleTransition : int { None = 0, Fade = 1 };
  friend constexpr auto EnumNames(ToggleTransition) {
    using enum ToggleTransition;
    return MakeEnumNames<ToggleTransition>({{"None", None}, {"Fade", Fade}});
  }
  using ToggleEvent = UIEvent<bool>;

  bool isOn() const { return m_IsOn; }
  void set_isOn(bool v) { Set(v, true); }
  void SetIsOnWithoutNotify(bool v) { Set(v, false); }
  ToggleGroup* group() const;
  void set_group(ToggleGroup* g);
  Graphic* graphic() const;
  void set_graphic(Graphic* g);

  void OnPointerClick(PointerEventData& eventData) override;
  void OnSubmit(BaseEventData& eventData) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override { PlayEffect(true); }

  ToggleTransition toggleTransition = ToggleTransition::Fade;
  ToggleEvent onValueChanged;
  bool m_IsOn = false;
  Ref<Graphic> m_Graphic;
  Ref<ToggleGroup> m_Group;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool sendCallback);
  void SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue);
  void InternalToggle();
  void PlayEffect(bool instant);
};

class ToggleGroup : public UIBehaviour {
 public:
  VDX_OBJECT_TYPE(ToggleGroup, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }

  bool allowSwitchOff() const { return m_AllowSwitchOff; }
  void set_allowSwitchOff(bool v) { m_AllowSwitchOff = v; }

  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool sendCallback = true);
  // Exactly one on, unless switching off is allowed.
  void EnsureValidState();
  std::vector<Toggle*> toggles() const;

  void Start() override { EnsureValidState(); }
  void OnEnable() override { EnsureValidState(); }

  bool m_AllowSwitchOff = false;

 private:
  std::vector<Ref<Toggle>> m_Toggles;
};

}  // namespace engine::ui
