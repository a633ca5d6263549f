// Player preferences against a real SQLite file in a temporary game directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/player_prefs.h"

namespace fs = std::filesystem;
using engine::PlayerPrefs;

namespace {

class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);  // expected errors stay out of the output
    dir_ = fs::temp_directory_path() / ("prefs_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    StartPlayer();
    logToken_ = engine::Debug::AddLogHandler([this](const std::string& msg, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error) errors_.push_back(msg);
    });
  }
  void TearDown() override {
    engine::Debug::SetStderrEnabled(true);
    engine::Debug::RemoveLogHandler(logToken_);
    PlayerPrefs::Close();
    player_.reset();
    fs::remove_all(dir_);
  }
  void StartPlayer() {
    PlayerPrefs::Close();
    player_.reset();
    engine::PlayerOptions o;
    o.gameDir = dir_;
    player_ = std::make_unique<engine::Player>(o);
  }
  fs::path DbPath() const { return dir_ / "Persistent" / "player_prefs.db"; }

  fs::path dir_;
  std::unique_ptr<engine::Player> player_;
  std::vector<std::string> errors_;
  int logToken_ = 0;
};

TEST_F(PlayerPrefsTest, ValuesKeepTheirTypeAndSurviveReopening) {
  PlayerPrefs::SetString("name", "Klondike \xE2\x99\xA0");
  PlayerPrefs::SetInt("wins", -42);
  PlayerPrefs::SetFloat("volume", 0.25f);
  // A key full of SQL punctuation is just a key.
  const std::string odd = "x'); DROP TABLE prefs; --";
  PlayerPrefs::SetString(odd, "still here");
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(PlayerPrefs::StorePath(), DbPath().string());

  StartPlayer();  // a new run reads the file again
  EXPECT_EQ(PlayerPrefs::GetString("name"), "Klondike \xE2\x99\xA0");
  EXPECT_EQ(PlayerPrefs::GetInt("wins"), -42);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
  EXPECT_EQ(PlayerPrefs::GetString(odd), "still here");
  // Another type's getter gives its default; the key still exists.
  EXPECT_EQ(PlayerPrefs::GetInt("name", 7), 7);
  EXPECT_EQ(PlayerPrefs::GetString("wins", "none"), "none");
  EXPECT_TRUE(PlayerPrefs::HasKey("wins"));
  EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
  EXPECT_EQ(PlayerPrefs::GetString("missing", "dflt"), "dflt");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PlayerPrefsTest, DeletesAreDurableAfterSave) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::SetInt("c", 3);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::DeleteKey("a");
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  ASSERT_TRUE(PlayerPrefs::Save());
  StartPlayer();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);

  PlayerPrefs::DeleteAll();
  PlayerPrefs::SetInt("after", 9);  // set after DeleteAll survives it
  ASSERT_TRUE(PlayerPrefs::Save());
  StartPlayer();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));
  EXPECT_EQ(PlayerPrefs::GetInt("after"), 9);
}

TEST_F(PlayerPrefsTest, PendingChangesAreWrittenWhenThePlayerShutsDown) {
  PlayerPrefs::SetString("unsaved", "kept");
  player_.reset();  // shutdown, not a crash
  StartPlayer();
  EXPECT_EQ(PlayerPrefs::GetString("unsaved"), "kept");
}

// A child process saves and is killed with SIGKILL right after Save returns:
// what was saved is there, what was changed after the save is not.
TEST_F(PlayerPrefsTest, SavedValuesSurviveSigkillRightAfterSave) {
  PlayerPrefs::Close();
  player_.reset();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    engine::PlayerOptions o;
    o.gameDir = dir_;
    engine::Player child(o);
    for (int i = 0; i < 200; ++i) PlayerPrefs::SetInt("k" + std::to_string(i), i * 3);
    PlayerPrefs::SetString("SEED_MODLE_KEY", "{\"HistorySeedIds\":[\"1\",\"2\"]}");
    bool ok = PlayerPrefs::Save();
    PlayerPrefs::SetString("after", "never saved");
    char byte = ok ? '1' : '0';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(byte, '1');

  StartPlayer();
  for (int i = 0; i < 200; ++i) ASSERT_EQ(PlayerPrefs::GetInt("k" + std::to_string(i), -1), i * 3) << i;
  EXPECT_EQ(PlayerPrefs::GetString("SEED_MODLE_KEY"), "{\"HistorySeedIds\":[\"1\",\"2\"]}");
  EXPECT_FALSE(PlayerPrefs::HasKey("after"));
  EXPECT_TRUE(errors_.empty());
}

// Whatever is found at the database's place, the store opens, says so in the log
// when it had to start over, and keeps working.
TEST_F(PlayerPrefsTest, UnreadableDatabaseGivesAnErrorAndAFreshStore) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool expectError;
  };
  const std::vector<Case> cases = {
      {"garbage bytes",
       [](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << std::string(8192, '\x5a') << "not a database";
       },
       true},
      {"truncated database",
       [](const fs::path& p) {
         // A real header followed by nothing usable.
         std::string header("SQLite format 3\0", 16);
         std::ofstream(p, std::ios::binary) << header << std::string(84, '\xff');
       },
       true},
      {"a directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, true},
      {"empty file", [](const fs::path& p) { std::ofstream(p, std::ios::binary).flush(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::Close();
    fs::remove_all(dir_ / "Persistent");
    fs::create_directories(dir_ / "Persistent");
    c.make(DbPath());
    errors_.clear();
    EXPECT_EQ(PlayerPrefs::GetString("anything", "fresh"), "fresh");
    if (c.expectError) {
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_NE(errors_[0].find("cannot be read"), std::string::npos) << errors_[0];
      EXPECT_TRUE(fs::exists(DbPath().string() + ".corrupt"));
    } else {
      EXPECT_TRUE(errors_.empty());
    }
    PlayerPrefs::SetInt("n", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 5);
  }
}

}  // namespace
