// The "g_seed" records: exact JSON, names by game type, debug flag and version.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "seeds/config/seed_config_item.h"
#include "seeds/events/seed_ta_event.h"
#include "seeds/net/versions.h"
#include "seeds/system/support/seed_fixture.h"

using namespace SolitaireSeed;

namespace {

// Checks the record that SeedTaEventHelper builds from a seed item: its fields through MakeEvent,
// its text through ToJson and its delivery through SendEvent. MakeItem keeps the id fixed and
// varies type, difficulty and ws value. The tests share SeedSystem's static state, since the debug
// flag, the version manifests and the sink function are set there and affect the events made
// afterwards. The fixture's events list collects what reaches the sink.
class SeedTaEventTest : public seedtest::SeedFixture {
 protected:
  SeedConfigItem MakeItem(int type, int tep = 2, int ws = -1) {
    SeedConfigItem item;
    item.seed_id = "A1007";
    item.draw_type = static_cast<ESeedType>(type);
    item.seed_tep = static_cast<ESeedDifficulty>(tep);
    item.ws_tep = ws;
    return item;
  }
};

TEST_F(SeedTaEventTest, GameTypeAndDrawCountFromTheSeedType) {
  struct Case { int type; const char* way; int draw; };
  // Types 1 to 6 pair up: the odd one of a pair draws 1, the even one 3. Type 7 has no name but
  // still draws 1, and type 0 falls in with the normal games and draws 3.
  const Case cases[] = {{1, "normal", 1},          {2, "normal", 3},        {3, "daily_challenge", 1},
                        {4, "daily_challenge", 3}, {5, "active_normal", 1}, {6, "active_normal", 3},
                        {7, "", 1},                {0, "normal", 3}};
  for (const auto& c : cases) {
    const SeedTaEvent e = SeedTaEventHelper::MakeEvent(MakeItem(c.type), "enter", 0, 0, 0);
    EXPECT_EQ(e.g_draw_way, c.way) << c.type;
    EXPECT_EQ(e.g_draw_type, c.draw) << c.type;
  }
  EXPECT_EQ(SeedTaEventHelper::GameTypeToName(EGameType::ActiveNormal), "active_normal");
  EXPECT_EQ(SeedTaEventHelper::GameTypeToName(-1), "");
}

TEST_F(SeedTaEventTest, ExactJsonWithDebugFlagAndVersion) {
  // Without a seed cache and without a package manifest the version is "1.0".
  EXPECT_EQ(SeedTaEventHelper::MakeEvent(MakeItem(1, 1000), "win", 75, 140, 12).ToJson(),
            R"({"g_seed_id_str":"A1007","g_user_is_debug":"formal","g_seed_result":"win","g_draw_way":"normal",)"
            R"("g_draw_type":1,"g_seed_time":75,"g_seed_step":140,"g_seed_magic":12,"g_seed_tep":1000,"g_ws_tep":-1,"g_seed_version":"1.0"})");
  SeedSystem::IsDebug = true;
  SeedSystem::Versions->PackageVeirsion->version = "1.0.3";
  // With both manifests present the cached one wins, so 1.0.9 is expected here and the package's
  // 1.0.3 only after the cache is cleared below.
  auto cached = std::make_shared<VersionManifest>();
  cached->version = "1.0.9";
  SeedSystem::Versions->CacheVeirsion = cached;
  auto j = nlohmann::json::parse(SeedTaEventHelper::MakeEvent(MakeItem(4, 3, 6), "enter", 0, 0, 0).ToJson());
  EXPECT_EQ(j["g_user_is_debug"], "test");
  EXPECT_EQ(j["g_seed_version"], "1.0.9");
  EXPECT_EQ(j["g_ws_tep"], 6);
  SeedSystem::Versions->CacheVeirsion = nullptr;
  j = nlohmann::json::parse(SeedTaEventHelper::MakeEvent(MakeItem(4), "enter", 0, 0, 0).ToJson());
  EXPECT_EQ(j["g_seed_version"], "1.0.3");
}

TEST_F(SeedTaEventTest, SentToTheSinkAndLoggedEvenWithoutOne) {
  std::vector<std::string> lines;
  const int token = engine::Debug::AddLogHandler(
      [&](const std::string& text, const std::string&, engine::LogType) { lines.push_back(text); });
  SeedTaEventHelper::SendEvent(MakeItem(2), "enter", 0, 0, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "g_seed");
  SeedSystem::TaEventFunc = nullptr;
  SeedTaEventHelper::SendEvent(MakeItem(2), "lose", 3, 4, 5);
  SeedTaEventHelper::SendDownEvent("down_start", "1-3");  // reports nothing
  engine::Debug::FlushPending();
  // The handler holds a reference to the local lines vector, so it must go before the test
  // returns, and only after the flush has had its chance to deliver.
  engine::Debug::RemoveLogHandler(token);
  EXPECT_EQ(events.size(), 1u);
  int logged = 0;
  for (const auto& l : lines)
    if (l.rfind("[SolitaireSeed] {\"g_seed_id_str\":\"A1007\"", 0) == 0) ++logged;
  // Both SendEvent calls are logged, the one without a sink included, while events stays at one.
  EXPECT_EQ(logged, 2);
}

}  // namespace
