// A player running a temporary game directory with the host's components and
// bindings, and a recorder that test scripts write to through `record(text)`.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/main.h"
#include "lua/state.h"
#include "tests/support/temp_dir.h"

namespace host_test {

// What the scripts of a test saw; reset for every test.
struct Recorder {
  static inline std::vector<std::string> events;
  static inline std::vector<float> dts;
  static inline std::string action;  // next answer of action() (then cleared)
  static inline int generation = 0;  // one per run of the Application module
  static void Reset();
  static std::string Joined(size_t from = 0);
};

// An Application module that records every call as "<generation>:<name>" and,
// in update, carries out the action the test set: "restart", "restart twice",
// "hard", "reallyRestart".
extern const char* const kRecordingApplication;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteResource(const std::string& fileName, const std::string& text);
  void WriteScene(const std::string& name, const std::string& json);
  // Packs every "<module>.lua.txt" written under Resources/ into the game's
  // built-in package the way the packaging tool does: one bundle of scripts under
  // StreamingAssets/, the asset table and resources_config as built-in data.
  // StartPlayer calls it.
  void PackScripts();
  // Starts a player on `scene` (its Start loads the scene; no frame yet).
  void StartPlayer(engine::PlayerOptions options = {}, const std::string& scene = "VendrixScene");
  void Step(int frames = 1, float dt = 1.0f / 60.0f);

  VDX::Main* FindMain() const;
  lua::State& Env() const;
  // Log lines of the given type seen since the test began.
  std::vector<std::string> Logged(engine::LogType type) const;
  bool LoggedContaining(const std::string& text) const;

  vdxtest::TempDir tempDir_{"host"};
  const std::filesystem::path root_ = tempDir_.path();
  std::unique_ptr<engine::Player> player_;
  struct Line {
    engine::LogType type;
    std::string text;
  };
  std::vector<Line> log_;
  int logToken_ = 0;
};

}  // namespace host_test
