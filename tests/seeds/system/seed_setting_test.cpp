// The seed setting component and the facade's services.
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "seeds/system/support/seed_fixture.h"

using namespace SolitaireSeed;

namespace {

// Checks that the setting object works out its addresses at each call, is shared by all callers
// and outlives a scene load, and that the facade gives plain answers when no script function is
// there. Step runs the engine's frames, which a scene load and a routine both need.
class SeedSettingTest : public seedtest::SeedFixture {};

// Adds one per resumed frame and never ends; n must outlive the routine, which keeps the raw
// pointer.
engine::Task Count(int* n) {
  for (;;) {
    ++*n;
    co_await engine::NextFrame{};
  }
}

TEST_F(SeedSettingTest, AddressesFollowTheDebugFlag) {
  SeedSetting::CdnBase = "https://cdn.example";
  SeedSetting* s = SeedSetting::GetSeedSetting();
  EXPECT_EQ(s->Url(), "https://cdn.example/solitaire_seed");
  // Same component, new address: a value stored at creation would fail here.
  SeedSystem::IsDebug = true;
  EXPECT_EQ(s->Url(), "https://cdn.example/solitaire_seed_test");
  EXPECT_EQ(s->CachePath(), (dir / "Persistent" / "Seed").generic_string());
  s->CacheDirName = "Other";
  EXPECT_EQ(s->CachePath(), (dir / "Persistent" / "Other").generic_string());
}

TEST_F(SeedSettingTest, OneComponentThatSurvivesSceneLoads) {
  std::ofstream(dir / "Scenes" / "Next.scene.json") << R"({"name":"Next","objects":[]})";
  SeedSetting* a = SeedSetting::GetSeedSetting();
  EXPECT_EQ(SeedSetting::GetSeedSetting(), a);
  EXPECT_EQ(a->gameObject()->name(), "SeedSetting");
  engine::SceneManager::LoadScene("Next");
  Step(3);
  // Stops here if the load has not happened, since the checks below would then prove nothing about
  // survival.
  ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), "Next");
  EXPECT_FALSE(a->IsDestroyed());
  EXPECT_EQ(SeedSetting::GetSeedSetting(), a);
}

TEST_F(SeedSettingTest, ServicesWithoutScriptFunctions) {
  // From here no script function answers, so a constant reads as empty text and the count as 0.
  SeedSystem::Reset();
  EXPECT_EQ(SeedSystem::GetConstant("seed_computer_config"), "");
  EXPECT_EQ(SeedSystem::GetTodayCount(), 0);
  SeedSystem::TaEvent("g_seed", "{}");  // dropped, no crash
  std::ofstream(dir / "Resources" / "builtin_table.txt") << "[1,2]";
  EXPECT_EQ(SeedSystem::LoadTextFile("builtin_table"), std::optional<std::string>("[1,2]"));
  EXPECT_EQ(SeedSystem::LoadTextFile("no_such_table"), std::nullopt);
  // Routines need the setting that Init fills.
  EXPECT_THROW(SeedSystem::StartCoroutine(engine::Task{}), std::logic_error);
  int n = 0;
  SeedSystem::Setting = SeedSetting::GetSeedSetting();
  auto co = SeedSystem::StartCoroutine(Count(&n));
  Step(3);
  EXPECT_GE(n, 3);
  EXPECT_TRUE(co.IsRunning());
}

}  // namespace
