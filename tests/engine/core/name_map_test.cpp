// The name tables: lookups by any string-like key, and tables large enough for
// their storage to come from the huge-page path still store, find, erase and
// grow correctly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/name_map.h"

namespace {

TEST(NameMapTest, LooksUpByViewsAndLiteralsWithoutCopies) {
  engine::NameMap<int> m;
  m["ui/main.ab"] = 1;
  m.try_emplace(std::string(40, 'x'), 2);  // longer than any in-place string
  EXPECT_EQ(m.find(std::string_view("ui/main.ab"))->second, 1);
  EXPECT_EQ(m.find("ui/main.ab")->second, 1);
  EXPECT_EQ(m.find(std::string(40, 'x'))->second, 2);
  EXPECT_EQ(m.find("ui/main"), m.end());
  EXPECT_EQ(m.count(std::string_view("ui/main.abc")), 0u);
  // Names differing only after an embedded NUL are different names.
  std::string a("a\0b", 3), b("a\0c", 3);
  m[a] = 3;
  EXPECT_EQ(m.count(b), 0u);
  EXPECT_EQ(m.find(a)->second, 3);
}

TEST(NameMapTest, LargeTablesGrowAndShrinkThroughHugeBlocks) {
  // 200,000 names: the slot array passes 2 MiB several times while growing.
  engine::NameMap<std::size_t> m;
  constexpr std::size_t kCount = 200000;
  for (std::size_t i = 0; i < kCount; ++i) m.try_emplace("asset/" + std::to_string(i), i);
  ASSERT_EQ(m.size(), kCount);
  for (std::size_t i = 0; i < kCount; i += 997) EXPECT_EQ(m.find("asset/" + std::to_string(i))->second, i);
  for (std::size_t i = 0; i < kCount; i += 2) m.erase("asset/" + std::to_string(i));
  EXPECT_EQ(m.size(), kCount / 2);
  EXPECT_EQ(m.count("asset/10"), 0u);
  EXPECT_EQ(m.find("asset/11")->second, 11u);
  engine::NameMap<std::size_t> moved = std::move(m);
  EXPECT_EQ(moved.find("asset/199999")->second, 199999u);
  moved.clear();
  moved.rehash(0);  // gives the large block back
  EXPECT_TRUE(moved.empty());
}

TEST(NameMapTest, TableBlocksOfEverySizeAreUsable) {
  for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, (std::size_t{2} << 20) - 1, std::size_t{2} << 20,
                            (std::size_t{5} << 20) + 123}) {
    auto* p = static_cast<unsigned char*>(engine::AllocateTableBlock(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
    std::memset(p, 0xab, bytes);
    EXPECT_EQ(p[bytes - 1], 0xab);
    engine::FreeTableBlock(p, bytes);
  }
}

}  // namespace
