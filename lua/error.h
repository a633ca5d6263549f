// Errors at the script boundary.
//   Error     a host-side failure of the binding layer (bad argument, destroyed
//             object, missing function); raised in Lua as a plain error message.
//   LuaError  a Lua error that reached the host through a protected call; carries
//             the Lua message and the traceback taken where the error was raised.
//   ArgError  a script passed an argument of the wrong kind to a bound function.
#pragma once
#include <stdexcept>
#include <string>

namespace lua {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LuaError : public Error {
 public:
  LuaError(std::string message, std::string traceback);
  // The Lua error message (what() returns the same text).
  const std::string& message() const { return message_; }
  // "stack traceback:\n..." of the Lua stack at the point of the error; empty when
  // the error did not come from running Lua code.
  const std::string& traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

// The trampoline turns it into "bad argument #<n> to '<name>' (<what>)".
class ArgError : public Error {
 public:
  ArgError(int arg, const std::string& what);
  int arg() const { return arg_; }

 private:
  int arg_;
};

}  // namespace lua
