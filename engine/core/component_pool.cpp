#include "engine/core/component_pool.h"

#include <array>
#include <mutex>
#include <vector>

namespace engine::component_pool {
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);  // 16 on the targets we build for
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kSlabBytes = 64u << 10;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  std::mutex mutex;
  FreeBlock* free = nullptr;
  std::vector<char*> slabs;  // in the order they were made
  std::size_t slab = 0;      // the slab being carved
  char* cursor = nullptr;    // the rest of it
  char* end = nullptr;
  std::size_t live = 0;
};

struct Pool {
  std::array<SizeClass, kClasses> classes;  // the slabs stay reachable from here: leak checkers stay quiet
};

// Never destroyed: components may be released during static destruction.
Pool& ThePool() {
  static Pool* pool = new Pool();
  return *pool;
}

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

// Under AddressSanitizer every component keeps a heap block of its own, so that
// a use after destruction is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnBlocks = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnBlocks = true;
#else
constexpr bool kOwnBlocks = false;
#endif
#else
constexpr bool kOwnBlocks = false;
#endif

}  // namespace

void* Allocate(std::size_t size) {
  if (size == 0) size = 1;
  if constexpr (kOwnBlocks) return ::operator new(size);
  Pool& pool = ThePool();
  const std::size_t index = ClassOf(size);
  const std::size_t block = (index + 1) * kGrain;
  SizeClass& c = pool.classes[index];
  std::lock_guard<std::mutex> lock(c.mutex);
  ++c.live;
  if (FreeBlock* b = c.free) {
    c.free = b->next;
    return b;
  }
  if (c.cursor == nullptr || static_cast<std::size_t>(c.end - c.cursor) < block) {
    if (c.cursor != nullptr) ++c.slab;
    if (c.slab == c.slabs.size()) c.slabs.push_back(static_cast<char*>(::operator new(kSlabBytes)));
    c.cursor = c.slabs[c.slab];
    c.end = c.cursor + kSlabBytes;
  }
  void* p = c.cursor;
  c.cursor += block;
  return p;
}

void Deallocate(void* p, std::size_t size) {
  if (!p) return;
  if (size == 0) size = 1;
  if constexpr (kOwnBlocks) {
    ::operator delete(p);
    return;
  }
  SizeClass& c = ThePool().classes[ClassOf(size)];
  std::lock_guard<std::mutex> lock(c.mutex);
  if (--c.live == 0) {
    // Every block of this size is free (a scene or world went): carve from the
    // first slab again, so the next scene's components are laid out in the order
    // they are added, not in the order the last ones went.
    c.free = nullptr;
    c.slab = 0;
    c.cursor = c.slabs.empty() ? nullptr : c.slabs[0];
    c.end = c.cursor ? c.cursor + kSlabBytes : nullptr;
    return;
  }
  auto* b = static_cast<FreeBlock*>(p);
  b->next = c.free;
  c.free = b;
}

}  // namespace engine::component_pool
