// Component storage: blocks of one size are laid out in the order they are
// asked for, never overlap, are reused once freed, and a size whose blocks are
// all free starts again from its first slab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_pool.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"

namespace {

namespace pool = engine::component_pool;

// A size no engine component has, so that other tests' components do not share it.
constexpr std::size_t kOdd = 1008;

#if !defined(__SANITIZE_ADDRESS__)
TEST(ComponentPool, BlocksInOrderDisjointAndReused) {
  std::vector<char*> blocks;
  for (int i = 0; i < 200; ++i) {  // more than one slab
    auto* p = static_cast<char*>(pool::Allocate(kOdd));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
    std::memset(p, i & 0xff, kOdd);
    blocks.push_back(p);
  }
  // Within a slab each block follows the last; no two overlap.
  int adjacent = 0;
  for (std::size_t i = 1; i < blocks.size(); ++i)
    if (blocks[i] == blocks[i - 1] + kOdd) ++adjacent;
  EXPECT_GE(adjacent, 190);
  std::vector<char*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i] - sorted[i - 1], static_cast<long>(kOdd));
  for (int i = 0; i < 200; ++i) EXPECT_EQ(static_cast<unsigned char>(blocks[i][kOdd - 1]), i & 0xff);

  // A freed block is the next one handed out while others live.
  pool::Deallocate(blocks[50], kOdd);
  EXPECT_EQ(pool::Allocate(kOdd), blocks[50]);

  // All freed, in any order: the next blocks start over from the first.
  std::set<char*> first(blocks.begin(), blocks.end());
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) pool::Deallocate(*it, kOdd);
  char* again = static_cast<char*>(pool::Allocate(kOdd));
  EXPECT_EQ(again, blocks[0]);
  EXPECT_EQ(pool::Allocate(kOdd), blocks[1]);
  pool::Deallocate(blocks[1], kOdd);
  pool::Deallocate(again, kOdd);
}
#endif

class Counted : public engine::Component {
 public:
  explicit Counted() { ++alive; }
  ~Counted() override { --alive; }
  unsigned FrameHooks() const override { return kUpdate; }
  void Update() override { ++updates; }
  static inline int alive = 0;
  int updates = 0;
};

// Components made through AddComponent live, update and go as before, and a
// weak reference kept past the component's end stays safe to test.
TEST(ComponentPool, ComponentsLiveAndGoThroughThePool) {
  std::weak_ptr<engine::Object> kept;
  {
    engine::PlayerOptions options;
    options.gameDir = "/nonexistent-pool-test";
    engine::Player player(options);
    std::vector<Counted*> made;
    for (int i = 0; i < 300; ++i) made.push_back(engine::GameObject::Create("o")->AddComponent<Counted>());
    kept = made[7]->weak_from_this();
    player.Step(1.0f / 60);
    player.Step(1.0f / 60);
    for (Counted* c : made) EXPECT_EQ(c->updates, 2);
    EXPECT_EQ(Counted::alive, 300);
    engine::Object::Destroy(made[0]->gameObject());
    player.Step(1.0f / 60);
    player.Step(1.0f / 60);
    EXPECT_EQ(Counted::alive, 299);
    EXPECT_EQ(made[1]->updates, 4);
    // Made after a component went, in the freed block.
    Counted* next = engine::GameObject::Create("p")->AddComponent<Counted>();
    EXPECT_EQ(next->updates, 0);
    EXPECT_EQ(Counted::alive, 300);
  }
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_TRUE(kept.expired());
}

}  // namespace
