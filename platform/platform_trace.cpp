/*
 * Joins its four texts into one engine log line; enabled() is not consulted here, so the caller
 * has to test it.
 */
#include "platform/platform_trace.h"

#include "engine/core/log.h"

namespace VDX {

void PlatformTrace::Write(std::string_view manager, std::string_view operation, std::string_view arguments,
                          std::string_view result) {
  std::string line = "platform: ";
  line.append(manager).append(".").append(operation).append("(").append(arguments).append(") -> ").append(result);
  engine::Debug::Log(line);
}

}  // namespace VDX
