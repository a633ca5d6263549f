// The exceptions the framework raises to its callers. The script binding turns
// any of them into a Lua error carrying what().
#pragma once
#include <stdexcept>
#include <string>

namespace VDX {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A caller passed an argument the operation cannot take.
class ArgumentException : public Exception {
 public:
  using Exception::Exception;
};

// A required argument was missing (a null text or object).
class ArgumentNullException : public ArgumentException {
 public:
  using ArgumentException::ArgumentException;
};

// A file or directory operation failed.
class IOException : public Exception {
 public:
  using Exception::Exception;
};

class FileNotFoundException : public IOException {
 public:
  using IOException::IOException;
};

class DirectoryNotFoundException : public IOException {
 public:
  using IOException::IOException;
};

// Input data is malformed: a bad format string, Base64 text, gzip stream,
// cipher text, CSV line or number.
class FormatException : public Exception {
 public:
  using Exception::Exception;
};

// The operation is not possible in the current state (e.g. a class that cannot be
// made a singleton).
class InvalidOperationException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace VDX
