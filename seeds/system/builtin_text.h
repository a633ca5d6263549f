// The engine's built-in text resource of a name, or nullopt when there is none.
#pragma once
#include <optional>
#include <string>

namespace SolitaireSeed {
std::optional<std::string> LoadBuiltinText(const std::string& name);
}
