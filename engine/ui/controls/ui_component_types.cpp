// The serialized fields of the layout, event and control components, for
// scene files and scripts. In one file that the script binding refers to, so
// that a static link keeps it (a registration alone is referenced by nothing).
#include "engine/core/component_registry.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/scroll_rect.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/events/graphic_raycaster.h"
#include "engine/ui/events/input_module.h"
#include "engine/ui/events/physics_2d_raycaster.h"
#include "engine/ui/layout/fitters.h"
#include "engine/ui/layout/grid_layout_group.h"
#include "engine/ui/layout/horizontal_vertical_layout_group.h"
#include "engine/ui/layout/layout_element_component.h"
#include "engine/ui/controls/ui_component_types.h"

namespace engine::ui {

// Binds serialized names to members through the chain of Field calls on r, so each string is a key
// in scene data and must stay the same when a member is renamed. Members inherited from a base
// need a static_cast or MemberOf, because a pointer to one has the base class's type. Layout group
// padding goes through a getter and setter instead: a JSON array in the order left, right, top,
// bottom, read back by position, where at() throws if fewer than four numbers are present.
// UIComponentTypesRegistered looks up only ScrollRect and takes it as the sign that this whole
// file was linked.
ENGINE_REGISTER_COMPONENT(LayoutElement, r.Field("m_IgnoreLayout", &LayoutElement::m_IgnoreLayout)
                              .Field("m_MinWidth", &LayoutElement::m_MinWidth)
                              .Field("m_MinHeight", &LayoutElement::m_MinHeight)
                              .Field("m_PreferredWidth", &LayoutElement::m_PreferredWidth)
                              .Field("m_PreferredHeight", &LayoutElement::m_PreferredHeight)
                              .Field("m_FlexibleWidth", &LayoutElement::m_FlexibleWidth)
                              .Field("m_FlexibleHeight", &LayoutElement::m_FlexibleHeight)
                              .Field("m_LayoutPriority", &LayoutElement::m_LayoutPriority))

#define VDX_HV_FIELDS(T)                                                                             \
  r.Field("m_Padding", [](const T& g) { auto p = g.m_Padding; return nlohmann::json::array({p.left, p.right, p.top, p.bottom}); }, \
          [](T& g, const nlohmann::json& j) { g.m_Padding = {j.at(0).get<int>(), j.at(1).get<int>(), j.at(2).get<int>(), j.at(3).get<int>()}; }) \
      .Field("m_ChildAlignment", MemberOf<T>(&T::m_ChildAlignment))                                              \
      .Field("m_Spacing", MemberOf<T>(&T::m_Spacing))                                                            \
      .Field("m_ChildForceExpandWidth", MemberOf<T>(&T::m_ChildForceExpandWidth))                                \
      .Field("m_ChildForceExpandHeight", MemberOf<T>(&T::m_ChildForceExpandHeight))                              \
      .Field("m_ChildControlWidth", MemberOf<T>(&T::m_ChildControlWidth))                                        \
      .Field("m_ChildControlHeight", MemberOf<T>(&T::m_ChildControlHeight))                                      \
      .Field("m_ChildScaleWidth", MemberOf<T>(&T::m_ChildScaleWidth))                                            \
      .Field("m_ChildScaleHeight", MemberOf<T>(&T::m_ChildScaleHeight))                                          \
      .Field("m_ReverseArrangement", MemberOf<T>(&T::m_ReverseArrangement))
ENGINE_REGISTER_COMPONENT(HorizontalLayoutGroup, VDX_HV_FIELDS(HorizontalLayoutGroup))
ENGINE_REGISTER_COMPONENT(VerticalLayoutGroup, VDX_HV_FIELDS(VerticalLayoutGroup))
#undef VDX_HV_FIELDS

ENGINE_REGISTER_COMPONENT(GridLayoutGroup, r.Field("m_ChildAlignment", MemberOf<GridLayoutGroup>(&GridLayoutGroup::m_ChildAlignment))
                                .Field("m_StartCorner", &GridLayoutGroup::m_StartCorner)
                                .Field("m_StartAxis", &GridLayoutGroup::m_StartAxis)
                                .Field("m_CellSize", &GridLayoutGroup::m_CellSize)
                                .Field("m_Spacing", &GridLayoutGroup::m_Spacing)
                                .Field("m_Constraint", &GridLayoutGroup::m_Constraint)
                                .Field("m_ConstraintCount", &GridLayoutGroup::m_ConstraintCount))

ENGINE_REGISTER_COMPONENT(ContentSizeFitter, r.Field("m_HorizontalFit", &ContentSizeFitter::m_HorizontalFit)
                                  .Field("m_VerticalFit", &ContentSizeFitter::m_VerticalFit))
ENGINE_REGISTER_COMPONENT(AspectRatioFitter, r.Field("m_AspectMode", &AspectRatioFitter::m_AspectMode)
                                  .Field("m_AspectRatio", &AspectRatioFitter::m_AspectRatio))

ENGINE_REGISTER_COMPONENT(Button, r.Field("m_Interactable", static_cast<bool Button::*>(&Button::m_Interactable))
                       .Field("m_Transition", static_cast<Selectable::Transition Button::*>(&Button::m_Transition)))

ENGINE_REGISTER_COMPONENT(Toggle, r.Field("m_Interactable", static_cast<bool Toggle::*>(&Toggle::m_Interactable))
                       .Field("m_Transition", static_cast<Selectable::Transition Toggle::*>(&Toggle::m_Transition))
                       .Field("m_IsOn", &Toggle::m_IsOn)
                       .Field("toggleTransition", &Toggle::toggleTransition))
ENGINE_REGISTER_COMPONENT(ToggleGroup, r.Field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff))

ENGINE_REGISTER_COMPONENT(Scrollbar, r.Field("m_Interactable", static_cast<bool Scrollbar::*>(&Scrollbar::m_Interactable))
                          .Field("m_Direction", &Scrollbar::m_Direction)
                          .Field("m_Value", &Scrollbar::m_Value)
                          .Field("m_Size", &Scrollbar::m_Size)
                          .Field("m_NumberOfSteps", &Scrollbar::m_NumberOfSteps))

ENGINE_REGISTER_COMPONENT(Slider, r.Field("m_Interactable", static_cast<bool Slider::*>(&Slider::m_Interactable))
                       .Field("m_Direction", &Slider::m_Direction)
                       .Field("m_MinValue", &Slider::m_MinValue)
                       .Field("m_MaxValue", &Slider::m_MaxValue)
                       .Field("m_WholeNumbers", &Slider::m_WholeNumbers)
                       .Field("m_Value", &Slider::m_Value))

ENGINE_REGISTER_COMPONENT(ScrollRect, r.Field("m_Horizontal", &ScrollRect::m_Horizontal)
                           .Field("m_Vertical", &ScrollRect::m_Vertical)
                           .Field("m_MovementType", &ScrollRect::m_MovementType)
                           .Field("m_Elasticity", &ScrollRect::m_Elasticity)
                           .Field("m_Inertia", &ScrollRect::m_Inertia)
                           .Field("m_DecelerationRate", &ScrollRect::m_DecelerationRate)
                           .Field("m_ScrollSensitivity", &ScrollRect::m_ScrollSensitivity)
                           .Field("m_HorizontalScrollbarVisibility", &ScrollRect::m_HorizontalScrollbarVisibility)
                           .Field("m_VerticalScrollbarVisibility", &ScrollRect::m_VerticalScrollbarVisibility)
                           .Field("m_HorizontalScrollbarSpacing", &ScrollRect::m_HorizontalScrollbarSpacing)
                           .Field("m_VerticalScrollbarSpacing", &ScrollRect::m_VerticalScrollbarSpacing))

ENGINE_REGISTER_COMPONENT(EventSystem, r.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
                            .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents))

ENGINE_REGISTER_COMPONENT(StandaloneInputModule)

ENGINE_REGISTER_COMPONENT(EventTrigger)

ENGINE_REGISTER_COMPONENT(GraphicRaycaster, r.Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics))

ENGINE_REGISTER_COMPONENT(Physics2DRaycaster, r.Field("eventMask", &Physics2DRaycaster::eventMask))

bool UIComponentTypesRegistered() { return ComponentRegistry::Find("ScrollRect") != nullptr; }

}  // namespace engine::ui
