// The sample game directory as the player runs it: boot scene, main scene, the
// Application module dealing and playing Klondike, one soft restart.
#include <gtest/gtest.h>

#include "host/scriptor_manager.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

class SampleGame : public HostTest {};

TEST_F(SampleGame, PlaysAGameAndRestartsForTheNextDeal) {
#ifndef VDX_GAME_DIR
  GTEST_SKIP() << "the packed sample game is built with the packaging tool";
#else
  // The game deals its second seed once a restart happened in this process;
  // earlier tests of this binary may have restarted.
  VDX::ScriptorManager::isRestarted = false;
  engine::PlayerOptions options;
  options.gameDir = VDX_GAME_DIR;
  options.persistentDataPath = root_ / "Persistent";
  options.firstScene = "Boot";
  player_ = std::make_unique<engine::Player>(options);
  EXPECT_EQ(player_->Run(300, false), 0);

  std::vector<std::string> infos = Logged(engine::LogType::Log);
  auto index = [&](const std::string& text) {
    for (size_t i = 0; i < infos.size(); ++i)
      if (infos[i].find(text) != std::string::npos) return static_cast<long>(i);
    return -1L;
  };
  long deal = index("[game] dealt Klondike #20261223");
  long won = index("[game] won game #20261223");
  long restart = index("RestartGame");
  long next = index("[game] dealt Klondike #20261224");
  ASSERT_GE(deal, 0);
  EXPECT_GT(index("[game] move 1: "), deal);
  EXPECT_GT(won, deal);
  EXPECT_GT(restart, won);
  EXPECT_GT(next, restart);
  EXPECT_TRUE(Logged(engine::LogType::Error).empty());
  EXPECT_TRUE(Logged(engine::LogType::Exception).empty());
#endif
}

}  // namespace
}  // namespace host_test
