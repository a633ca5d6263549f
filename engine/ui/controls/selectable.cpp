/*
 * Turns pointer, selection and canvas group changes into a visual state, and finds the next
 * control when the selection moves. The pointer and selection handlers set a flag and evaluate;
 * currentSelectionState ranks the flags, and DoStateTransition picks the colour, sprite or trigger
 * to apply. Property setters go through OnSetProperty instead, which also shows the disabled look.
 * Enabled controls sit in one shared list, filled by OnEnable and emptied by OnDisable and the
 * destructor, which the directional search scans.
 */
#include "engine/ui/controls/selectable.h"

#include <algorithm>

#include "engine/ui/canvas_group.h"
#include "engine/ui/controls/animation_trigger_target.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {
std::vector<Selectable*>& Selectables() {
  static std::vector<Selectable*> all;
  return all;
}
// Alpha is scaled along with the colour and nothing is clamped: 200/255 with a multiplier of 2
// gives about 1.57.
Color Scaled(Color c, float m) { return {c.r * m, c.g * m, c.b * m, c.a * m}; }
}  // namespace

Selectable::Selectable() = default;
// The list holds raw pointers, so an entry that outlived its control would be dereferenced by the
// next FindSelectable. Erasing does nothing if OnDisable has already removed it.
Selectable::~Selectable() {
  auto& v = Selectables();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

const std::vector<Selectable*>& Selectable::allSelectablesArray() { return Selectables(); }

void Selectable::set_transition(Transition t) {
  if (m_Transition == t) return;
  m_Transition = t;
  OnSetProperty();
}
void Selectable::set_colors(ColorBlock c) {
  if (m_Colors == c) return;
  m_Colors = c;
  OnSetProperty();
}
void Selectable::set_spriteState(SpriteState s) {
  if (m_SpriteState == s) return;
  m_SpriteState = std::move(s);
  OnSetProperty();
}
void Selectable::set_animationTriggers(AnimationTriggers t) {
  if (m_AnimationTriggers == t) return;
  m_AnimationTriggers = std::move(t);
  OnSetProperty();
}
Graphic* Selectable::targetGraphic() const { return m_TargetGraphic.Get(); }
void Selectable::set_targetGraphic(Graphic* g) {
  if (m_TargetGraphic.Get() == g) return;
  m_TargetGraphic = g;
  OnSetProperty();
}

// The flag changes before the selection is dropped, so an OnDeselect arriving during that call
// finds the control not interactable and starts no transition of its own. OnSetProperty then shows
// Disabled.
void Selectable::set_interactable(bool v) {
  if (m_Interactable == v) return;
  m_Interactable = v;
  if (!m_Interactable)
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
      es->SetSelectedGameObject(nullptr);
  OnSetProperty();
}

bool Selectable::IsInteractable() const { return m_GroupsAllowInteraction && m_Interactable; }

void Selectable::Awake() {
  if (!m_TargetGraphic) m_TargetGraphic = GetComponent<Graphic>();
}

// Walks from this object towards the root and stops at the first enabled group that forbids
// interaction. A group with ignoreParentGroups ends the climb after its own object, so a blocking
// group further up has no effect. With no groups the answer is true.
void Selectable::OnCanvasGroupChanged() {
  bool allow = true;
  for (Transform* t = transform(); t && allow; t = t->parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->isActiveAndEnabled()) continue;
      if (!g->interactable()) {
        allow = false;
        break;
      }
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) break;
  }
  if (allow != m_GroupsAllowInteraction) {
    m_GroupsAllowInteraction = allow;
    OnSetProperty();
  }
}

void Selectable::OnEnable() {
  auto& v = Selectables();
  if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
  // OnDisable cleared hasSelection_, and an object that is still selected in the event system may
  // get no new OnSelect, so the flag is read back here.
  if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
    hasSelection_ = true;
  isPointerDown_ = false;
  // Must come before the transition below, because currentSelectionState depends on the group
  // result. If the result changed, this starts a fading transition, which the instant one then
  // follows.
  OnCanvasGroupChanged();
  DoStateTransition(currentSelectionState(), true);
}

void Selectable::OnDisable() {
  auto& v = Selectables();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  InstantClearState();
}

// Applies the neutral look directly, because DoStateTransition returns early once the object is
// inactive in the hierarchy. ColorTint goes to white, not to normalColor.
void Selectable::InstantClearState() {
  isPointerInside_ = isPointerDown_ = hasSelection_ = false;
  switch (m_Transition) {
    case Transition::ColorTint: StartColorTween(Color::white(), true); break;
    case Transition::SpriteSwap: DoSpriteSwap(nullptr); break;
    case Transition::Animation: TriggerAnimation(m_AnimationTriggers.normalTrigger); break;
    case Transition::None: break;
  }
}

// The order of the tests is the precedence. A selected control under the pointer shows Selected,
// not Highlighted, and one held down stays Pressed even when the pointer leaves, since
// OnPointerExit does not clear isPointerDown_.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (isPointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (isPointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  if (!gameObject() || !gameObject()->activeInHierarchy()) return;
  Color tint;
  std::shared_ptr<Sprite> sprite;
  std::string trigger;
  switch (state) {
    case SelectionState::Normal:
      tint = m_Colors.normalColor;
      trigger = m_AnimationTriggers.normalTrigger;
      break;
    case SelectionState::Highlighted:
      tint = m_Colors.highlightedColor;
      sprite = m_SpriteState.highlightedSprite;
      trigger = m_AnimationTriggers.highlightedTrigger;
      break;
    case SelectionState::Pressed:
      tint = m_Colors.pressedColor;
      sprite = m_SpriteState.pressedSprite;
      trigger = m_AnimationTriggers.pressedTrigger;
      break;
    case SelectionState::Selected:
      tint = m_Colors.selectedColor;
      sprite = m_SpriteState.selectedSprite;
      trigger = m_AnimationTriggers.selectedTrigger;
      break;
    case SelectionState::Disabled:
      tint = m_Colors.disabledColor;
      sprite = m_SpriteState.disabledSprite;
      trigger = m_AnimationTriggers.disabledTrigger;
      break;
  }
  switch (m_Transition) {
    case Transition::ColorTint: StartColorTween(Scaled(tint, m_Colors.colorMultiplier), instant); break;
    case Transition::SpriteSwap: DoSpriteSwap(sprite); break;
    case Transition::Animation: TriggerAnimation(trigger); break;
    case Transition::None: break;
  }
}

// Does nothing for a control that is not interactable, so pointer and selection events update the
// flags without disturbing the disabled look.
void Selectable::EvaluateAndTransitionToSelectionState() {
  if (!IsActive() || !IsInteractable()) return;
  DoStateTransition(currentSelectionState(), false);
}

void Selectable::StartColorTween(Color targetColor, bool instant) {
  Graphic* g = targetGraphic();
  if (!g) return;
  g->CrossFadeColor(targetColor, instant ? 0.0f : m_Colors.fadeDuration, true, true);
}

void Selectable::DoSpriteSwap(const std::shared_ptr<Sprite>& newSprite) {
  if (auto* image = dynamic_cast<Image*>(targetGraphic())) image->set_overrideSprite(newSprite);
}

// The first active component that can take triggers gets it and the search ends. An empty name
// returns before any trigger is reset, so the earlier ones stay as they were.
void Selectable::TriggerAnimation(const std::string& triggername) {
  if (m_Transition != Transition::Animation || triggername.empty()) return;
  for (auto& c : gameObject()->components()) {
    auto* target = dynamic_cast<IAnimationTriggerTarget*>(c.get());
    if (!target || !c->isActiveAndEnabled() || !target->CanTakeTriggers()) continue;
    // Only the newest trigger may stay set.
    const AnimationTriggers& t = m_AnimationTriggers;
    for (const std::string* n : {&t.normalTrigger, &t.highlightedTrigger, &t.pressedTrigger, &t.selectedTrigger,
                                 &t.disabledTrigger})
      target->ResetTrigger(*n);
    target->SetTrigger(triggername);
    return;
  }
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  if (!es || es->alreadySelecting()) return;
  es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  // Selection comes before the pressed flag, so if OnSelect runs in this call it evaluates to
  // Selected, and the evaluation below then moves on to Pressed.
  if (IsInteractable() && m_Navigation.mode != Navigation::Mode::None)
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject(), &eventData);
  isPointerDown_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  isPointerDown_ = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  isPointerInside_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  isPointerInside_ = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  EvaluateAndTransitionToSelectionState();
}

// ---- navigation ----

Selectable* Selectable::FindSelectable(Vector3 dir) const {
  dir = dir.normalized();
  Transform* t = transform();
  Vector3 localDir = t->InverseTransformDirection(dir);
  Vector3 pos = t->position();
  if (auto* rt = dynamic_cast<RectTransform*>(t)) {
    // Start from the edge of the rectangle in that direction.
    Rect r = rt->rect();
    Vector2 c = r.center();
    // Half the size times the direction, measured from the centre. For a rect 100 wide centred on
    // its pivot, local direction (1, 0) gives x = 50, the middle of the right edge.
    Vector2 edge{c.x + localDir.x * r.width * 0.5f, c.y + localDir.y * r.height * 0.5f};
    pos = t->TransformPoint(Vector3(edge));
  }
  float maxScore = 0;
  Selectable* best = nullptr;
  for (Selectable* sel : Selectables()) {
    if (sel == this || !sel->IsInteractable() || sel->m_Navigation.mode == Navigation::Mode::None) continue;
    Vector3 selCenter = sel->transform()->position();
    if (auto* srt = dynamic_cast<RectTransform*>(sel->transform())) selCenter = srt->TransformPoint(Vector3(srt->rect().center()));
    Vector3 v = selCenter - pos;
    float dot = Vector3::Dot(dir, v);
    // Drops controls behind the start point or exactly beside it, and also a zero v, which would
    // make the score divide by zero.
    if (dot <= 0) continue;
    // Nearer and more in line scores higher.
    float score = dot / v.sqrMagnitude();
    // With dir to the right, a centre offset by (100, 0) scores 100 / 10000 = 0.01 and one offset
    // by (100, 100) scores 100 / 20000 = 0.005, so the first wins. On a tie the earlier entry in
    // the list is kept.
    if (score > maxScore) {
      maxScore = score;
      best = sel;
    }
  }
  return best;
}

// Explicit uses the assigned control, which may be null. Otherwise Horizontal must be among the
// mode bits, and the direction turns with the control: rotated 90 degrees about z, its left points
// down in the world.
Selectable* Selectable::FindSelectableOnLeft() const {
  if (m_Navigation.mode == Navigation::Mode::Explicit) return m_Navigation.selectOnLeft.Get();
  if (static_cast<int>(m_Navigation.mode) & static_cast<int>(Navigation::Mode::Horizontal))
    return FindSelectable(transform()->rotation() * Vector3(-1, 0, 0));
  return nullptr;
}
Selectable* Selectable::FindSelectableOnRight() const {
  if (m_Navigation.mode == Navigation::Mode::Explicit) return m_Navigation.selectOnRight.Get();
  if (static_cast<int>(m_Navigation.mode) & static_cast<int>(Navigation::Mode::Horizontal))
    return FindSelectable(transform()->rotation() * Vector3(1, 0, 0));
  return nullptr;
}
Selectable* Selectable::FindSelectableOnUp() const {
  if (m_Navigation.mode == Navigation::Mode::Explicit) return m_Navigation.selectOnUp.Get();
  if (static_cast<int>(m_Navigation.mode) & static_cast<int>(Navigation::Mode::Vertical))
    return FindSelectable(transform()->rotation() * Vector3(0, 1, 0));
  return nullptr;
}
Selectable* Selectable::FindSelectableOnDown() const {
  if (m_Navigation.mode == Navigation::Mode::Explicit) return m_Navigation.selectOnDown.Get();
  if (static_cast<int>(m_Navigation.mode) & static_cast<int>(Navigation::Mode::Vertical))
    return FindSelectable(transform()->rotation() * Vector3(0, -1, 0));
  return nullptr;
}

// An explicitly assigned target may be missing or inactive, in which case the move is dropped and
// the current selection stays.
void Selectable::Navigate(AxisEventData& eventData, Selectable* sel) {
  if (sel && sel->IsActive()) eventData.set_selectedObject(sel->gameObject());
}

void Selectable::OnMove(AxisEventData& eventData) {
  switch (eventData.moveDir) {
    case MoveDirection::Right: Navigate(eventData, FindSelectableOnRight()); break;
    case MoveDirection::Up: Navigate(eventData, FindSelectableOnUp()); break;
    case MoveDirection::Left: Navigate(eventData, FindSelectableOnLeft()); break;
    case MoveDirection::Down: Navigate(eventData, FindSelectableOnDown()); break;
    case MoveDirection::None: break;
  }
}

}  // namespace engine::ui
