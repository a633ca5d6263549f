/*
 * Turns the compiler's type names into readable ones, and shortens them by scanning the readable
 * form.
 */
#include "foundation/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace VDX {

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string ShortTypeName(const std::type_info& type) {
  std::string full = DemangledTypeName(type);
  // Drop template arguments, then everything up to the last scope separator.
  int depth = 0;
  std::string plain;
  for (char c : full) {
    // Testing depth between the two updates drops both brackets: A::B<C::D> leaves A::B, then B.
    if (c == '<') ++depth;
    if (depth == 0) plain += c;
    if (c == '>') --depth;
  }
  auto pos = plain.rfind("::");
  return pos == std::string::npos ? plain : plain.substr(pos + 2);
}

}  // namespace VDX
