// The registration of the layout, event and control components' types. A
// program that loads them by name (scenes, scripts) calls this once, which also
// keeps the registrations in a static link.
#pragma once

namespace engine::ui {

// True once the types are in the component registry.
bool UIComponentTypesRegistered();

}  // namespace engine::ui
