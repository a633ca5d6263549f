// Number parsing and formatting that never depends on the device's locale.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SolitaireSeed {

// Splits at every occurrence of `sep`, keeping empty pieces ("a||b" gives 3).
std::vector<std::string> Split(std::string_view text, char sep);

// Decimal integer with optional surrounding white space and sign. Throws
// FormatError for anything else and OverflowError when it does not fit.
std::int32_t ParseInt32(std::string_view text);
std::int64_t ParseInt64(std::string_view text);

// Decimal float ("." as separator, optional exponent, optional sign and
// surrounding white space). False when the text is not such a number.
bool TryParseFloat(std::string_view text, float& out);
bool TryParseDouble(std::string_view text, double& out);

// Shortest text that reads back as the same value ("0.25", "3", "1E+20" style
// is not used: plain or scientific as std::to_chars chooses).
std::string FormatFloat(float value);
std::string FormatDouble(double value);

}  // namespace SolitaireSeed
