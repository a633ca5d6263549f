/*
 * Builds the error objects that carry a message plus a traceback or argument number.
 */
#include "lua/error.h"

#include <utility>

namespace lua {

LuaError::LuaError(std::string message, std::string traceback)
    : Error(message), message_(std::move(message)), traceback_(std::move(traceback)) {}

ArgError::ArgError(int arg, const std::string& what) : Error(what), arg_(arg) {}

}  // namespace lua
