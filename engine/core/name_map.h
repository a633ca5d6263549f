// Hash tables keyed by names, for the large name indexes (the asset table, the
// resource registry, a bundle's index). They are open-addressing tables: a
// lookup reads one group of control bytes and the slot whose hash matches, never
// the entries of other names, so its cost stays the same as the table grows to
// hundreds of thousands of names. Lookups take any string-like key
// (std::string, std::string_view, const char*) without making a copy.
//
//   engine::NameMap<int> ids;                 // owns its keys
//   engine::NameViewMap<std::uint32_t> index; // keys are views of strings kept elsewhere
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "absl/hash/hash.h"
#include "absl/strings/string_view.h"

namespace engine {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    return absl::Hash<absl::string_view>{}(absl::string_view(s.data(), s.size()));
  }
};

struct NameEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// Where the system offers it, large blocks (2 MiB and more) are put on huge
// pages: a table of a hundred thousand names spans thousands of ordinary pages,
// and lookups at random places in it would otherwise each need a page walk.
void* AllocateTableBlock(std::size_t bytes);
void FreeTableBlock(void* p, std::size_t bytes) noexcept;

template <class T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() noexcept = default;
  template <class U> TableAllocator(const TableAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateTableBlock(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreeTableBlock(p, n * sizeof(T)); }
  template <class U> bool operator==(const TableAllocator<U>&) const noexcept { return true; }
};

template <class V>
using NameMap = absl::flat_hash_map<std::string, V, NameHash, NameEq, TableAllocator<std::pair<const std::string, V>>>;

// The viewed strings must outlive the map and never change.
template <class V>
using NameViewMap =
    absl::flat_hash_map<std::string_view, V, NameHash, NameEq, TableAllocator<std::pair<const std::string_view, V>>>;

}  // namespace engine
