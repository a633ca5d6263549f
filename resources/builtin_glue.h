// Reads of the app's built-in resources (engine/io) for the table and
// configuration loaders: the asset is unloaded again right after reading, so
// only the parsed result stays in memory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VDX::builtin {

std::optional<std::vector<std::uint8_t>> LoadBytes(const std::string& name);
std::optional<std::string> LoadText(const std::string& name);

}  // namespace VDX::builtin
