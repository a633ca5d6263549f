// Composite formatting: "{0}", "{1,5}", "{0,-3:fmt}" placeholders replaced by the
// argument texts; "{{" and "}}" stand for literal braces.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace VDX {

using FormatArgs = std::vector<std::string>;

// Throws FormatException for a malformed format string or an index outside `args`.
// The format part after ':' is accepted and ignored: arguments arrive as text.
std::string Format(std::string_view format, const FormatArgs& args);

}  // namespace VDX
