// Storage for components: blocks of one size are carved from shared slabs, so
// that the components a scene adds one after another sit next to each other in
// memory. The frame loop walks them in the order they were added; packed, that
// walk streams through memory instead of jumping between scattered heap blocks,
// and its cost per component stays flat as a scene grows to 100,000 of them.
//
//   std::allocate_shared<T>(ComponentAllocator<T>{})
//
// Freed blocks go back to their size's free list and are reused by the next
// component of that size; slabs are kept for the life of the process.
#pragma once
#include <cstddef>
#include <new>

namespace engine {

namespace component_pool {
// A block of at least `size` bytes, aligned for any component. Thread-safe: the
// last reference to a component may go on another thread.
void* Allocate(std::size_t size);
void Deallocate(void* p, std::size_t size);
// Blocks larger than this come from the ordinary heap.
constexpr std::size_t kLargest = 1024;
}  // namespace component_pool

template <class T>
struct ComponentAllocator {
  using value_type = T;
  ComponentAllocator() = default;
  template <class U>
  ComponentAllocator(const ComponentAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned components are not pooled");
    const std::size_t bytes = n * sizeof(T);
    if (n != 1 || bytes > component_pool::kLargest) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(component_pool::Allocate(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (n != 1 || bytes > component_pool::kLargest) {
      ::operator delete(p);
      return;
    }
    component_pool::Deallocate(p, bytes);
  }
  template <class U>
  bool operator==(const ComponentAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const ComponentAllocator<U>&) const noexcept {
    return false;
  }
};

}  // namespace engine
