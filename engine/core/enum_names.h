// The names of an enum's values, written once beside the enum and read by
// everything that needs them (the script binding, logs):
//
//   enum class TouchPhase : int { Began = 0, Moved = 1, ... };
//   constexpr auto EnumNames(TouchPhase) {
//     using enum TouchPhase;
//     return engine::MakeEnumNames<TouchPhase>({{"Began", Began}, {"Moved", Moved}, ...});
//   }
//
// EnumNames is found beside the enum by argument-dependent lookup; for an enum
// nested in a class it is a friend defined in the class. The values come from
// the enum itself, so only the names are written here.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace engine {

template <class E>
struct EnumName {
  const char* name;
  E value;
};

template <class E, std::size_t N>
constexpr std::array<EnumName<E>, N> MakeEnumNames(EnumName<E> (&&names)[N]) {
  return std::to_array(names);
}

// An enum with a name table beside it.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames(E{}); };

// The name of a value, or `fallback` for a value the table does not name.
template <NamedEnum E>
constexpr const char* NameOf(E value, const char* fallback = "") {
  for (const auto& entry : EnumNames(E{}))
    if (entry.value == value) return entry.name;
  return fallback;
}

}  // namespace engine
