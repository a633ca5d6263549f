/*
 * Forwards each message unchanged to the static Log class, so resource code can log without
 * including foundation/log.h itself.
 */
#include "resources/res_log.h"

#include "foundation/log.h"

namespace VDX::reslog {

void I(std::string_view message) { Log::I(message); }
void W(std::string_view message) { Log::W(message); }
void E(std::string_view message) { Log::E(message); }
void DebugInfo(std::string_view message) { Log::LogDebugInfo(message); }
void DebugError(std::string_view message) { Log::LogDebugError(message); }
void DebugWarning(std::string_view message) { Log::LogDebugInfo(message); }

}  // namespace VDX::reslog
