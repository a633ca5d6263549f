// The resource layer's log calls in one place: information, warnings and errors
// go through the framework's level-gated facade; the debug variants print
// nothing unless debug logging is compiled in.
#pragma once
#include <string_view>

namespace VDX::reslog {

void I(std::string_view message);
void W(std::string_view message);
void E(std::string_view message);
void DebugInfo(std::string_view message);
void DebugError(std::string_view message);
void DebugWarning(std::string_view message);

}  // namespace VDX::reslog
