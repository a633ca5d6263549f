// Errors the resource layer raises to its callers (a table file that exists but
// cannot be parsed or written): the framework's exception kinds.
#pragma once
#include "foundation/exception.h"

namespace VDX {
using FormatError = FormatException;
using IOError = IOException;
}  // namespace VDX
