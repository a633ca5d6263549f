// The base of the interactive controls. It tracks the pointer (inside,
// pressed), the selection and whether it may be used (its own interactable
// flag and the canvas groups above), and shows the resulting state through
// its transition: a colour tint of the target graphic, a sprite swap, or
// animation triggers. Controls extend it and may replace the state
// evaluation and the transition step.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/ui/events/event_interfaces.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class Graphic;
// Declared ahead of its definition because Navigation holds Ref<Selectable>.
class Selectable;

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
  Color pressedColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
  Color selectedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
  Color disabledColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
  float colorMultiplier = 1;  // 1..5
  float fadeDuration = 0.1f;  // seconds
  static ColorBlock defaultColorBlock() { return {}; }
  bool operator==(const ColorBlock&) const = default;
};

// There is no sprite for Normal: that state passes null as the override. A null entry for another
// state does the same.
struct SpriteState {
  std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
  bool operator==(const SpriteState&) const = default;
};

// An empty name means that entering the state sends no trigger and resets none.
struct AnimationTriggers {
  std::string normalTrigger = "Normal";
  std::string highlightedTrigger = "Highlighted";
  std::string pressedTrigger = "Pressed";
  std::string selectedTrigger = "Selected";
  std::string disabledTrigger = "Disabled";
  bool operator==(const AnimationTriggers&) const = default;
};

struct Navigation {
  // The values work as bits: Automatic, 3, contains both Horizontal, 1, and Vertical, 2, so it
  // passes both axis tests. Explicit, 4, shares no bit with them and is tested separately.
  // Renumbering would break the FindSelectableOn methods.
  enum class Mode : int { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
  friend constexpr auto EnumNames(Mode) {
    using enum Mode;
    return MakeEnumNames<Mode>({{"None", None}, {"Horizontal", Horizontal}, {"Vertical", Vertical},
                                {"Automatic", Automatic}, {"Explicit", Explicit}});
  }
  Mode mode = Mode::Automatic;
  bool wrapAround = false;
  // Read in Explicit mode only; the other modes search by position or find nothing.
  Ref<Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
  static Navigation defaultNavigation() { return {}; }
};

// Holds the serialized settings and the runtime flags of one control. Subclasses that override
// OnEnable or OnDisable must call these versions, or the control is missing from navigation or
// stays listed while disabled.
class Selectable : public UIBehaviour,
                   public IMoveHandler, public IPointerDownHandler, public IPointerUpHandler,
                   public IPointerEnterHandler, public IPointerExitHandler, public ISelectHandler,
                   public IDeselectHandler {
 public:
  Selectable();
  ~Selectable() override;
  VDX_OBJECT_TYPE(Selectable, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }

  enum class Transition : int { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  friend constexpr auto EnumNames(Transition) {
    using enum Transition;
    return MakeEnumNames<Transition>({{"None", None}, {"ColorTint", ColorTint}, {"SpriteSwap", SpriteSwap},
                                      {"Animation", Animation}});
  }
  // The numbers are not the precedence: currentSelectionState tests Disabled first, then Pressed,
  // Selected and Highlighted.
  enum class SelectionState : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
  friend constexpr auto EnumNames(SelectionState) {
    using enum SelectionState;
    return MakeEnumNames<SelectionState>({{"Normal", Normal}, {"Highlighted", Highlighted}, {"Pressed", Pressed},
                                          {"Selected", Selected}, {"Disabled", Disabled}});
  }

  // The live list in the order controls were enabled, not a copy. Enabling or disabling a control
  // changes it and can invalidate iterators, so copy it before a loop that does either.
  static const std::vector<Selectable*>& allSelectablesArray();

  Navigation navigation() const { return m_Navigation; }
  void set_navigation(Navigation n) { m_Navigation = std::move(n); OnSetProperty(); }
  Transition transition() const { return m_Transition; }
  void set_transition(Transition t);
  // Returned by value: changing the copy has no effect until it goes back through set_colors.
  ColorBlock colors() const { return m_Colors; }
  void set_colors(ColorBlock c);
  SpriteState spriteState() const { return m_SpriteState; }
  void set_spriteState(SpriteState s);
  AnimationTriggers animationTriggers() const { return m_AnimationTriggers; }
  void set_animationTriggers(AnimationTriggers t);
  Graphic* targetGraphic() const;
  void set_targetGraphic(Graphic* g);
  bool interactable() const { return m_Interactable; }
  void set_interactable(bool v);

  // Own flag and every canvas group above allow it.
  virtual bool IsInteractable() const;
  bool IsActive() const override { return isActiveAndEnabled(); }
  void Select();

  // dir is in world space and need not be normalized. Returns null if no eligible control lies
  // ahead.
  Selectable* FindSelectable(Vector3 dir) const;
  virtual Selectable* FindSelectableOnLeft() const;
  virtual Selectable* FindSelectableOnRight() const;
  virtual Selectable* FindSelectableOnUp() const;
  virtual Selectable* FindSelectableOnDown() const;

  void OnMove(AxisEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnCanvasGroupChanged() override;
  // Values applied straight to the fields bypass the setters, so the look has to be reapplied
  // here.
  void OnDidApplyAnimationProperties() override { OnSetProperty(); }
  void AfterDeserialize() override { OnSetProperty(); }

  // The state the control shows now.
  virtual SelectionState currentSelectionState() const;
  bool isPointerInside() const { return isPointerInside_; }
  bool isPointerDown() const { return isPointerDown_; }
  bool hasSelection() const { return hasSelection_; }

  // Serialized.
  Navigation m_Navigation;
  Transition m_Transition = Transition::ColorTint;
  ColorBlock m_Colors;
  SpriteState m_SpriteState;
  AnimationTriggers m_AnimationTriggers;
  bool m_Interactable = true;
  // When empty, Awake fills it with a Graphic on the same object. Without one, tint and sprite
  // swap do nothing.
  Ref<Graphic> m_TargetGraphic;

  // Shows `state`: at once, or with the colour fade of the colour block.
  virtual void DoStateTransition(SelectionState state, bool instant);

 protected:
  void EvaluateAndTransitionToSelectionState();
  void InstantClearState();
  // Shows Disabled too, unlike EvaluateAndTransitionToSelectionState, which returns early for a
  // control that is not interactable. Both calls are virtual, so a subclass's replacements are
  // used.
  void OnSetProperty() { DoStateTransition(currentSelectionState(), false); }
  void StartColorTween(Color targetColor, bool instant);
  void DoSpriteSwap(const std::shared_ptr<Sprite>& newSprite);
  void TriggerAnimation(const std::string& triggername);
  void Navigate(AxisEventData& eventData, Selectable* sel);

  bool isPointerInside_ = false, isPointerDown_ = false, hasSelection_ = false;
  // Cached by OnCanvasGroupChanged so that IsInteractable need not climb the hierarchy on each
  // call. It goes stale if the groups change without that callback.
  bool m_GroupsAllowInteraction = true;
};

}  // namespace engine::ui
