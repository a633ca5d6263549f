// The interactive UI for scripts, under Engine: the event system and its event
// data, event triggers, the controls with their events, the layout components
// and the layout rebuilder (rectangles, canvases and graphics: ui_bindings.cpp).
//
// Control events (button.onClick, slider.onValueChanged, ...) reach scripts
// as handles that name their control: a handle whose control was destroyed
// raises "the control of this event was destroyed" instead of touching freed
// memory. Event data handed to a script listener is a copy, safe to keep.
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/scroll_rect.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/controls/ui_component_types.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/events/graphic_raycaster.h"
#include "engine/ui/events/input_module.h"
#include "engine/ui/events/physics_2d_raycaster.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout/fitters.h"
#include "engine/ui/layout/grid_layout_group.h"
#include "engine/ui/layout/horizontal_vertical_layout_group.h"
#include "engine/ui/layout/layout_element_component.h"
#include "engine/ui/layout/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

namespace {

using namespace engine::ui;
using engine::Component;
using engine::GameObject;
using engine::Vector2;

// A control's event as scripts hold it.
template <class... Args>
struct EventHandle {
  // The two members work as a pair: event is a raw pointer and says nothing about the lifetime of
  // what it points to, so owner is what tells whether event may still be followed.
  engine::Ref<Component> owner;
  UIEvent<Args...>* event = nullptr;
  // Hands out a mutable event from a const handle: constness covers the pointer, not its target.
  // That is why the bound methods can take a const H& and still add or remove listeners.
  UIEvent<Args...>& Get() const {
    // Both tests must come before the dereference. A default-built handle has a null event, so it
    // ends in this same error.
    if (!owner || !event) throw Error("the control of this event was destroyed");
    return *event;
  }
};

// Args is deduced from the event, so callers name no types: a UIEvent of float gives an
// EventHandle of float. Pass an event that lives as long as c, because the handle watches c and
// nothing else.
template <class... Args>
EventHandle<Args...> HandleOf(Component& c, UIEvent<Args...>& e) {
  return {engine::Ref<Component>(&c), &e};
}

// Binds one script class per argument list, not per control, so controls whose events carry the
// same arguments share a class. HandleOf must produce exactly the H bound here for a control's
// event to have these methods.
template <class... Args>
void BindEvent(State& s, const char* name) {
  using H = EventHandle<Args...>;
  // Each method goes through Get(), so the lifetime check runs on every call and not just when the
  // handle is made. AddListener returns the id that RemoveListener takes. Invoke takes its
  // arguments by value after the handle: with an empty Args it takes the handle alone, with a
  // Vector2 list it takes one vector.
  Class<H>(s, name)
      .Method("AddListener", [](const H& h, std::function<void(Args...)> fn) { return h.Get().AddListener(std::move(fn)); })
      .Method("RemoveListener", [](const H& h, int id) { return h.Get().RemoveListener(id); })
      .Method("RemoveAllListeners", [](const H& h) { h.Get().RemoveAllListeners(); })
      .Method("GetListenerCount", [](const H& h) { return h.Get().GetListenerCount(); })
      .Method("Invoke", [](const H& h, Args... a) { h.Get().Invoke(a...); });
}

// An empty type that gives Engine.LayoutUtility a C++ type to be bound under. It holds no state,
// and the class bound on it has static functions only.
struct LayoutUtilityStatics {};

// Event data for a script: a copy of the pointer or navigation record.
void CallWithData(const Function& fn, BaseEventData* d) {
  // The derived types are tried first because the last cast-free branch accepts every non-null
  // record: testing it earlier would slice a pointer event down to its base part. A dynamic_cast
  // of null gives null, so a null d falls through to fn() and the listener is called with no
  // argument. Any other type derived from BaseEventData arrives as a plain BaseEventData. What a
  // listener writes to the fields of its copy does not reach the engine's record.
  if (auto* p = dynamic_cast<PointerEventData*>(d)) fn(std::make_shared<PointerEventData>(*p));
  else if (auto* a = dynamic_cast<AxisEventData*>(d)) fn(std::make_shared<AxisEventData>(*a));
  else if (d) fn(std::make_shared<BaseEventData>(*d));
  else fn();
}

// Binds the event records first, then the components that produce or route them. Where a class and
// its base are both bound here, the base comes first; keep to that order when adding a class.
void RegisterEvents(State& s) {
  // This form of Enum takes names and values from the enum's own EnumNames table at compile time,
  // so a value added to that table reaches scripts without an edit here.
  Enum<InputButton>(s, "Engine.InputButton");
  Enum<MoveDirection>(s, "Engine.MoveDirection");
  Enum<EventTriggerType>(s, "Engine.EventTriggerType");
  // No constructor is bound, so scripts do not build one. They get it from pointerCurrentRaycast
  // and pointerPressRaycast below, whose lambdas return by value: changing a result obtained there
  // leaves the event data as it was.
  Class<RaycastResult>(s, "Engine.RaycastResult")
      .Property("gameObject", &RaycastResult::gameObject)
      .Property("isValid", &RaycastResult::isValid)
      .Field("distance", &RaycastResult::distance)
      .Field("depth", &RaycastResult::depth)
      .Field("sortingLayer", &RaycastResult::sortingLayer)
      .Field("sortingOrder", &RaycastResult::sortingOrder)
      .Field("screenPosition", &RaycastResult::screenPosition)
      .Field("worldPosition", &RaycastResult::worldPosition);
  // The base for both records below, and also what CallWithData hands over when a record is
  // neither a pointer nor an axis event. The two properties have getters only; the one change
  // offered here is the Use method.
  Class<BaseEventData>(s, "Engine.BaseEventData")
      .Property("used", &BaseEventData::used)
      .Method("Use", &BaseEventData::Use)
      .Property("selectedObject", &BaseEventData::selectedObject);
  // moveVector is bound as a field by member pointer, while moveDir goes through a getter with no
  // setter.
  Class<AxisEventData, BaseEventData>(s, "Engine.AxisEventData")
      .Field("moveVector", &AxisEventData::moveVector)
      .Property("moveDir", [](const AxisEventData& d) { return d.moveDir; });
  // Members bound with Field are plain data of the record. The object and camera entries are
  // getters without setters, and so is button, whose lambda returns the enum by value.
  Class<PointerEventData, BaseEventData>(s, "Engine.PointerEventData")
      .Property("pointerEnter", &PointerEventData::pointerEnter)
      .Property("pointerPress", &PointerEventData::pointerPress)
      .Property("lastPress", &PointerEventData::lastPress)
      .Property("rawPointerPress", &PointerEventData::rawPointerPress)
      .Property("pointerDrag", &PointerEventData::pointerDrag)
      .Property("pointerCurrentRaycast", [](const PointerEventData& d) { return d.pointerCurrentRaycast; })
      .Property("pointerPressRaycast", [](const PointerEventData& d) { return d.pointerPressRaycast; })
      .Property("enterEventCamera", &PointerEventData::enterEventCamera)
      .Property("pressEventCamera", &PointerEventData::pressEventCamera)
      .Field("eligibleForClick", &PointerEventData::eligibleForClick)
      .Field("pointerId", &PointerEventData::pointerId)
      .Field("position", &PointerEventData::position)
      .Field("delta", &PointerEventData::delta)
      .Field("pressPosition", &PointerEventData::pressPosition)
      .Field("clickTime", &PointerEventData::clickTime)
      .Field("clickCount", &PointerEventData::clickCount)
      .Field("scrollDelta", &PointerEventData::scrollDelta)
      .Field("useDragThreshold", &PointerEventData::useDragThreshold)
      .Field("dragging", &PointerEventData::dragging)
      .Property("button", [](const PointerEventData& d) { return d.button; })
      .Method("IsPointerMoving", &PointerEventData::IsPointerMoving)
      .Method("IsScrolling", &PointerEventData::IsScrolling);

  // pixelDragThreshold and sendNavigationEvents are plain data members, so lambda pairs stand in
  // for accessors. The lambda around SetSelectedGameObject fixes the script call to one argument.
  // IsPointerOverGameObject may be called without an id: the missing value becomes -1, so a bare
  // call asks for pointer -1, while passing 0 asks for pointer 0.
  Class<EventSystem, Component>(s, "Engine.EventSystem")
      .StaticProperty("current", &EventSystem::current)
      .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
      .Property("firstSelectedGameObject", &EventSystem::firstSelectedGameObject, &EventSystem::set_firstSelectedGameObject)
      .Property("alreadySelecting", &EventSystem::alreadySelecting)
      .Property("pixelDragThreshold", [](const EventSystem& e) { return e.pixelDragThreshold; },
                [](EventSystem& e, int v) { e.pixelDragThreshold = v; })
      .Property("sendNavigationEvents", [](const EventSystem& e) { return e.sendNavigationEvents; },
                [](EventSystem& e, bool v) { e.sendNavigationEvents = v; })
      .Method("SetSelectedGameObject", [](EventSystem& e, GameObject* go) { e.SetSelectedGameObject(go); })
      .Method("IsPointerOverGameObject",
              [](const EventSystem& e, std::optional<int> id) { return e.IsPointerOverGameObject(id.value_or(-1)); });
  // Bound without members of its own. It is here so that the module type has a script class and
  // StandaloneInputModule has a base to name.
  Class<BaseInputModule, Component>(s, "Engine.BaseInputModule");
  Class<StandaloneInputModule, BaseInputModule>(s, "Engine.StandaloneInputModule");
  // eventCamera is bound once here for both raycasters below, which name this class as their base.
  // It has no setter.
  Class<BaseRaycaster, Component>(s, "Engine.BaseRaycaster")
      .Property("eventCamera", &BaseRaycaster::eventCamera);
  // The flag is a public data member, so the lambda pair reads and writes it directly with no
  // other work on a change.
  Class<GraphicRaycaster, BaseRaycaster>(s, "Engine.GraphicRaycaster")
      .Property("ignoreReversedGraphics", [](const GraphicRaycaster& g) { return g.ignoreReversedGraphics; },
                [](GraphicRaycaster& g, bool v) { g.ignoreReversedGraphics = v; });
  // eventMask is the plain integer scripts may set. finalEventMask is the raycaster's own result
  // and has only a getter, so to influence it a script has to write eventMask.
  Class<Physics2DRaycaster, BaseRaycaster>(s, "Engine.Physics2DRaycaster")
      .Property("eventMask", [](const Physics2DRaycaster& r) { return r.eventMask; },
                [](Physics2DRaycaster& r, int v) { r.eventMask = v; })
      .Property("finalEventMask", &Physics2DRaycaster::finalEventMask);
  // Listeners are kept per event type, each type having an entry with its own callback list. An id
  // therefore only has meaning together with its type: remove a listener with the same type that
  // was given to AddListener. RemoveAllListeners clears the whole triggers list, so it drops the
  // entries of all types at once, including those that were not added by a script.
  Class<EventTrigger, Component>(s, "Engine.EventTrigger")
      // trigger:AddListener(Engine.EventTriggerType.PointerClick, function(data) ... end) -> id
      .Method("AddListener",
              [](EventTrigger& t, EventTriggerType type, Function fn) {
                // fn is captured by value, so the stored listener keeps its own Function after
                // this call returns. The wrapper is needed because the callback passes a raw
                // BaseEventData pointer, which CallWithData turns into a copy of the right type.
                // The returned id belongs to this entry's callback.
                return t.GetOrAddEntry(type).callback.AddListener([fn](BaseEventData* d) { CallWithData(fn, d); });
              })
      .Method("RemoveListener", [](EventTrigger& t, EventTriggerType type, int id) {
        // Looks only in the entry for the given type; an id from another type's list is not
        // searched for there.
        return t.GetOrAddEntry(type).callback.RemoveListener(id);
      })
      .Method("RemoveAllListeners", [](EventTrigger& t) { t.triggers.clear(); });
}

// Binds the event handle classes first, then the controls whose properties return those handles.
// Because HandleOf deduces the argument list, a new control whose event carries a list other than
// these four needs a BindEvent line of its own.
void RegisterControls(State& s) {
  // The empty list: listeners are called with no arguments, and Invoke takes none besides the
  // handle.
  BindEvent<>(s, "Engine.UIEvent");
  BindEvent<bool>(s, "Engine.UIEventBool");
  BindEvent<float>(s, "Engine.UIEventFloat");
  // The listener receives both axes in one Vector2 argument, not as two numbers.
  BindEvent<Vector2>(s, "Engine.UIEventVector2");
  // Enums nested in a C++ class get a flat script name that starts with the class, which keeps
  // this one apart from Engine.ToggleTransition below.
  Enum<Selectable::Transition>(s, "Engine.SelectableTransition");
  Enum<Selectable::SelectionState>(s, "Engine.SelectionState");
  Enum<Navigation::Mode>(s, "Engine.NavigationMode");
  // A script can start from an empty constructor call or from defaultColorBlock, fill in the
  // fields, and assign the block to a Selectable's colors, which passes it through set_colors.
  Class<ColorBlock>(s, "Engine.ColorBlock")
      .Constructor([] { return ColorBlock{}; })
      .StaticProperty("defaultColorBlock", &ColorBlock::defaultColorBlock)
      .Field("normalColor", &ColorBlock::normalColor)
      .Field("highlightedColor", &ColorBlock::highlightedColor)
      .Field("pressedColor", &ColorBlock::pressedColor)
      .Field("selectedColor", &ColorBlock::selectedColor)
      .Field("disabledColor", &ColorBlock::disabledColor)
      .Field("colorMultiplier", &ColorBlock::colorMultiplier)
      .Field("fadeDuration", &ColorBlock::fadeDuration);
  // Follows the same pattern as ColorBlock: built without arguments, filled field by field, then
  // assigned through set_animationTriggers.
  Class<AnimationTriggers>(s, "Engine.AnimationTriggers")
      .Constructor([] { return AnimationTriggers{}; })
      .Field("normalTrigger", &AnimationTriggers::normalTrigger)
      .Field("highlightedTrigger", &AnimationTriggers::highlightedTrigger)
      .Field("pressedTrigger", &AnimationTriggers::pressedTrigger)
      .Field("selectedTrigger", &AnimationTriggers::selectedTrigger)
      .Field("disabledTrigger", &AnimationTriggers::disabledTrigger);
  // The base of Button, Toggle, Scrollbar and Slider, so what they have in common is bound once
  // here. navigationMode reaches into m_Navigation and replaces only its mode, leaving the rest of
  // that record as it was. currentSelectionState has no setter.
  Class<Selectable, UIBehaviour>(s, "Engine.Selectable")
      .StaticProperty("allSelectablesArray", &Selectable::allSelectablesArray)
      .Property("interactable", &Selectable::interactable, &Selectable::set_interactable)
      .Property("transition", &Selectable::transition, &Selectable::set_transition)
      .Property("colors", &Selectable::colors, &Selectable::set_colors)
      .Property("animationTriggers", &Selectable::animationTriggers, &Selectable::set_animationTriggers)
      .Property("targetGraphic", &Selectable::targetGraphic, &Selectable::set_targetGraphic)
      .Property("navigationMode", [](const Selectable& x) { return x.m_Navigation.mode; },
                [](Selectable& x, Navigation::Mode m) { x.m_Navigation.mode = m; })
      .Property("currentSelectionState", &Selectable::currentSelectionState)
      .Method("IsInteractable", &Selectable::IsInteractable)
      .Method("Select", &Selectable::Select)
      .Method("FindSelectableOnLeft", &Selectable::FindSelectableOnLeft)
      .Method("FindSelectableOnRight", &Selectable::FindSelectableOnRight)
      .Method("FindSelectableOnUp", &Selectable::FindSelectableOnUp)
      .Method("FindSelectableOnDown", &Selectable::FindSelectableOnDown);
  // Reading onClick builds a new handle each time, but all of them point at the same event, so a
  // listener added through one can be removed through another. There is no setter, so a script
  // cannot replace the event itself.
  Class<Button, Selectable>(s, "Engine.Button")
      .Property("onClick", [](Button& b) { return HandleOf(b, b.onClick()); });
  Enum<Toggle::ToggleTransition>(s, "Engine.ToggleTransition");
  // onValueChanged is a data member here, not an accessor call as in the other controls, so the
  // handle points straight into the toggle. Assigning isOn goes through set_isOn;
  // SetIsOnWithoutNotify is bound as a separate method for changing the state without that path.
  Class<Toggle, Selectable>(s, "Engine.Toggle")
      .Property("isOn", &Toggle::isOn, &Toggle::set_isOn)
      .Property("group", &Toggle::group, &Toggle::set_group)
      .Property("graphic", &Toggle::graphic, &Toggle::set_graphic)
      .Property("toggleTransition", [](const Toggle& t) { return t.toggleTransition; },
                [](Toggle& t, Toggle::ToggleTransition v) { t.toggleTransition = v; })
      .Property("onValueChanged", [](Toggle& t) { return HandleOf(t, t.onValueChanged); })
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
  // SetAllTogglesOff takes an optional flag that defaults to true: a call without arguments equals
  // passing true, and only an explicit false reaches the group as false, since value_or keeps a
  // value that is present. The lambda around NotifyToggleOn fixes the script call to one toggle.
  Class<ToggleGroup, UIBehaviour>(s, "Engine.ToggleGroup")
      .Property("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::set_allowSwitchOff)
      .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
      .Method("GetFirstActiveToggle", &ToggleGroup::GetFirstActiveToggle)
      .Method("SetAllTogglesOff", [](ToggleGroup& g, std::optional<bool> send) { g.SetAllTogglesOff(send.value_or(true)); })
      .Method("NotifyToggleOn", [](ToggleGroup& g, Toggle* t) { g.NotifyToggleOn(t); })
      .Method("EnsureValidState", &ToggleGroup::EnsureValidState);
  // A separate type from Slider::Direction, so each gets its own script table. Use the one that
  // belongs to the control.
  Enum<Scrollbar::Direction>(s, "Engine.ScrollbarDirection");
  // Writes to value go through set_value, with SetValueWithoutNotify offered beside it as in
  // Slider. The lambda takes a non-const Scrollbar because HandleOf needs a mutable event.
  Class<Scrollbar, Selectable>(s, "Engine.Scrollbar")
      .Property("handleRect", &Scrollbar::handleRect, &Scrollbar::set_handleRect)
      .Property("direction", &Scrollbar::direction, &Scrollbar::set_direction)
      .Property("value", &Scrollbar::value, &Scrollbar::set_value)
      .Property("size", &Scrollbar::size, &Scrollbar::set_size)
      .Property("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::set_numberOfSteps)
      .Property("onValueChanged", [](Scrollbar& b) { return HandleOf(b, b.onValueChanged()); })
      .Method("SetValueWithoutNotify", &Scrollbar::SetValueWithoutNotify);
  Enum<Slider::Direction>(s, "Engine.SliderDirection");
  // value and normalizedValue are two views of the slider, each with its own getter and setter;
  // the conversion is done in Slider, not in the binding.
  Class<Slider, Selectable>(s, "Engine.Slider")
      .Property("fillRect", &Slider::fillRect, &Slider::set_fillRect)
      .Property("handleRect", &Slider::handleRect, &Slider::set_handleRect)
      .Property("direction", &Slider::direction, &Slider::set_direction)
      .Property("minValue", &Slider::minValue, &Slider::set_minValue)
      .Property("maxValue", &Slider::maxValue, &Slider::set_maxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers)
      .Property("value", &Slider::value, &Slider::set_value)
      .Property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
      .Property("onValueChanged", [](Slider& b) { return HandleOf(b, b.onValueChanged()); })
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
  Enum<ScrollRect::MovementType>(s, "Engine.ScrollRectMovementType");
  Enum<ScrollRect::ScrollbarVisibility>(s, "Engine.ScrollbarVisibility");
  // Bound under UIBehaviour and not Selectable, so members such as interactable and colors are not
  // inherited here. The scroll position can be set as one vector or one axis at a time, each
  // through its own setter.
  Class<ScrollRect, UIBehaviour>(s, "Engine.ScrollRect")
      .Property("content", &ScrollRect::content, &ScrollRect::set_content)
      .Property("viewport", &ScrollRect::viewport, &ScrollRect::set_viewport)
      .Property("horizontal", &ScrollRect::horizontal, &ScrollRect::set_horizontal)
      .Property("vertical", &ScrollRect::vertical, &ScrollRect::set_vertical)
      .Property("movementType", &ScrollRect::movementType, &ScrollRect::set_movementType)
      .Property("elasticity", &ScrollRect::elasticity, &ScrollRect::set_elasticity)
      .Property("inertia", &ScrollRect::inertia, &ScrollRect::set_inertia)
      .Property("decelerationRate", &ScrollRect::decelerationRate, &ScrollRect::set_decelerationRate)
      .Property("scrollSensitivity", &ScrollRect::scrollSensitivity, &ScrollRect::set_scrollSensitivity)
      .Property("horizontalScrollbar", &ScrollRect::horizontalScrollbar, &ScrollRect::set_horizontalScrollbar)
      .Property("verticalScrollbar", &ScrollRect::verticalScrollbar, &ScrollRect::set_verticalScrollbar)
      .Property("horizontalScrollbarVisibility", &ScrollRect::horizontalScrollbarVisibility,
                &ScrollRect::set_horizontalScrollbarVisibility)
      .Property("verticalScrollbarVisibility", &ScrollRect::verticalScrollbarVisibility,
                &ScrollRect::set_verticalScrollbarVisibility)
      .Property("horizontalScrollbarSpacing", &ScrollRect::horizontalScrollbarSpacing,
                &ScrollRect::set_horizontalScrollbarSpacing)
      .Property("verticalScrollbarSpacing", &ScrollRect::verticalScrollbarSpacing,
                &ScrollRect::set_verticalScrollbarSpacing)
      .Property("onValueChanged", [](ScrollRect& r) { return HandleOf(r, r.onValueChanged()); })
      .Property("velocity", &ScrollRect::velocity, &ScrollRect::set_velocity)
      .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::set_normalizedPosition)
      .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                &ScrollRect::set_horizontalNormalizedPosition)
      .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                &ScrollRect::set_verticalNormalizedPosition)
      .Method("StopMovement", &ScrollRect::StopMovement)
      .Method("IsActive", &ScrollRect::IsActive);
}

// Binds the layout components from the general to the specific: LayoutGroup before the groups
// built on it, then the fitters, and last the two classes that have only static functions.
void RegisterLayout(State& s) {
  // The constructor's arguments are all optional and come in the order left, right, top, bottom.
  // RectOffset(5, 10) gives left 5, right 10, top 0 and bottom 0. horizontal and vertical are
  // computed by getters and cannot be assigned.
  Class<RectOffset>(s, "Engine.RectOffset")
      .Constructor([](std::optional<int> l, std::optional<int> r, std::optional<int> t, std::optional<int> b) {
        // The braces fill by position, so this line depends on RectOffset taking its values in the
        // order left, right, top, bottom. Reordering them in the struct would swap the sides
        // without a compile error, as all four are ints.
        return RectOffset{l.value_or(0), r.value_or(0), t.value_or(0), b.value_or(0)};
      })
      .Field("left", &RectOffset::left)
      .Field("right", &RectOffset::right)
      .Field("top", &RectOffset::top)
      .Field("bottom", &RectOffset::bottom)
      .Property("horizontal", &RectOffset::horizontal)
      .Property("vertical", &RectOffset::vertical);
  // Each property is written through its setter and not as a raw field, so whatever the element
  // does on a change also happens for a script's write.
  Class<LayoutElement, UIBehaviour>(s, "Engine.LayoutElement")
      .Property("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::set_ignoreLayout)
      .Property("minWidth", &LayoutElement::minWidth, &LayoutElement::set_minWidth)
      .Property("minHeight", &LayoutElement::minHeight, &LayoutElement::set_minHeight)
      .Property("preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::set_preferredWidth)
      .Property("preferredHeight", &LayoutElement::preferredHeight, &LayoutElement::set_preferredHeight)
      .Property("flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::set_flexibleWidth)
      .Property("flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::set_flexibleHeight)
      .Property("layoutPriority", &LayoutElement::layoutPriority, &LayoutElement::set_layoutPriority);
  // The four sizes have getters only, unlike the properties of the same names on LayoutElement: a
  // script can read them from a group but not set them.
  Class<LayoutGroup, UIBehaviour>(s, "Engine.LayoutGroup")
      .Property("padding", &LayoutGroup::padding, &LayoutGroup::set_padding)
      .Property("childAlignment", &LayoutGroup::childAlignment, &LayoutGroup::set_childAlignment)
      .Property("minWidth", [](const LayoutGroup& g) { return g.minWidth(); })
      .Property("preferredWidth", [](const LayoutGroup& g) { return g.preferredWidth(); })
      .Property("minHeight", [](const LayoutGroup& g) { return g.minHeight(); })
      .Property("preferredHeight", [](const LayoutGroup& g) { return g.preferredHeight(); });
  using HV = HorizontalOrVerticalLayoutGroup;
  // Carries all the properties of the horizontal and vertical groups, so the two classes below add
  // none. A property meant for both belongs here.
  Class<HV, LayoutGroup>(s, "Engine.HorizontalOrVerticalLayoutGroup")
      .Property("spacing", &HV::spacing, &HV::set_spacing)
      .Property("childForceExpandWidth", &HV::childForceExpandWidth, &HV::set_childForceExpandWidth)
      .Property("childForceExpandHeight", &HV::childForceExpandHeight, &HV::set_childForceExpandHeight)
      .Property("childControlWidth", &HV::childControlWidth, &HV::set_childControlWidth)
      .Property("childControlHeight", &HV::childControlHeight, &HV::set_childControlHeight)
      .Property("childScaleWidth", &HV::childScaleWidth, &HV::set_childScaleWidth)
      .Property("childScaleHeight", &HV::childScaleHeight, &HV::set_childScaleHeight)
      .Property("reverseArrangement", &HV::reverseArrangement, &HV::set_reverseArrangement);
  Class<HorizontalLayoutGroup, HV>(s, "Engine.HorizontalLayoutGroup");
  Class<VerticalLayoutGroup, HV>(s, "Engine.VerticalLayoutGroup");
  Enum<GridLayoutGroup::Corner>(s, "Engine.GridLayoutGroupCorner");
  Enum<GridLayoutGroup::Axis>(s, "Engine.GridLayoutGroupAxis");
  Enum<GridLayoutGroup::Constraint>(s, "Engine.GridLayoutGroupConstraint");
  // Derives from LayoutGroup directly, so it has padding and childAlignment but none of the
  // childControl or childForceExpand properties. Its spacing is a separate property with its own
  // accessors, not the one bound on HV.
  Class<GridLayoutGroup, LayoutGroup>(s, "Engine.GridLayoutGroup")
      .Property("startCorner", &GridLayoutGroup::startCorner, &GridLayoutGroup::set_startCorner)
      .Property("startAxis", &GridLayoutGroup::startAxis, &GridLayoutGroup::set_startAxis)
      .Property("cellSize", &GridLayoutGroup::cellSize, &GridLayoutGroup::set_cellSize)
      .Property("spacing", &GridLayoutGroup::spacing, &GridLayoutGroup::set_spacing)
      .Property("constraint", &GridLayoutGroup::constraint, &GridLayoutGroup::set_constraint)
      .Property("constraintCount", &GridLayoutGroup::constraintCount, &GridLayoutGroup::set_constraintCount);
  Enum<ContentSizeFitter::FitMode>(s, "Engine.ContentSizeFitterFitMode");
  // The two SetLayout methods are exposed as well as the fit modes, so a script can run either
  // axis by itself.
  Class<ContentSizeFitter, UIBehaviour>(s, "Engine.ContentSizeFitter")
      .Property("horizontalFit", &ContentSizeFitter::horizontalFit, &ContentSizeFitter::set_horizontalFit)
      .Property("verticalFit", &ContentSizeFitter::verticalFit, &ContentSizeFitter::set_verticalFit)
      .Method("SetLayoutHorizontal", &ContentSizeFitter::SetLayoutHorizontal)
      .Method("SetLayoutVertical", &ContentSizeFitter::SetLayoutVertical);
  Enum<AspectRatioFitter::AspectMode>(s, "Engine.AspectRatioFitterAspectMode");
  Class<AspectRatioFitter, UIBehaviour>(s, "Engine.AspectRatioFitter")
      .Property("aspectMode", &AspectRatioFitter::aspectMode, &AspectRatioFitter::set_aspectMode)
      .Property("aspectRatio", &AspectRatioFitter::aspectRatio, &AspectRatioFitter::set_aspectRatio);
  // Bound for its static functions alone; no constructor is offered. Each takes the RectTransform
  // to work on, and the lambdas fix that parameter type for the script call.
  Class<LayoutRebuilder>(s, "Engine.LayoutRebuilder")
      .StaticFunction("MarkLayoutForRebuild", [](RectTransform* r) { LayoutRebuilder::MarkLayoutForRebuild(r); })
      .StaticFunction("ForceRebuildLayoutImmediate",
                      [](RectTransform* r) { LayoutRebuilder::ForceRebuildLayoutImmediate(r); });
  // Uses the empty tag type, as no LayoutUtility object is involved. The functions are bound by
  // plain address, which compiles only while each name has a single overload.
  Class<LayoutUtilityStatics>(s, "Engine.LayoutUtility")
      .StaticFunction("GetMinWidth", &LayoutUtility::GetMinWidth)
      .StaticFunction("GetPreferredWidth", &LayoutUtility::GetPreferredWidth)
      .StaticFunction("GetFlexibleWidth", &LayoutUtility::GetFlexibleWidth)
      .StaticFunction("GetMinHeight", &LayoutUtility::GetMinHeight)
      .StaticFunction("GetPreferredHeight", &LayoutUtility::GetPreferredHeight)
      .StaticFunction("GetFlexibleHeight", &LayoutUtility::GetFlexibleHeight);
}

}  // namespace

// The check runs before anything is bound, so when it throws, none of the classes and enums of the
// three steps below have been added to the state.
void RegisterEngineUIInteraction(State& s) {
  // AddComponent('Button') and scene files find the UI components by name.
  if (!UIComponentTypesRegistered()) throw Error("the UI component types are not registered");
  // Component and UIBehaviour serve as bases in these steps, but none of the three binds them.
  RegisterEvents(s);
  RegisterControls(s);
  RegisterLayout(s);
}

}  // namespace lua
