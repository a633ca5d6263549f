// Errors the seed package raises to its callers. Operations that load or read
// report through return values; parse, cipher and encoding failures throw one of
// these (the script binding turns them into Lua errors).
#pragma once
#include <stdexcept>
#include <string>

namespace SolitaireSeed {

class SeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that is not a number of the expected kind.
class FormatError : public SeedError {
 public:
  using SeedError::SeedError;
};

// A number that does not fit its type.
class OverflowError : public SeedError {
 public:
  using SeedError::SeedError;
};

// An index outside a table or a text.
class IndexError : public SeedError {
 public:
  using SeedError::SeedError;
};

// A bad argument, a repeated key, or a value that is missing where one is needed.
class ArgumentError : public SeedError {
 public:
  using SeedError::SeedError;
};

// JSON text that does not parse or does not have the expected shape.
class JsonError : public SeedError {
 public:
  using SeedError::SeedError;
};

}  // namespace SolitaireSeed
