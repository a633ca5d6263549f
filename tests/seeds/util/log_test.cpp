/*
 * Sends messages through Log and reads them back from a capture of the engine log, checking
 * prefix, severity, threshold and placeholder formatting. The level is shared state, so each test
 * holds a LevelGuard, and a LogCapture has to be in place before the lines it should see are
 * written.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "seeds/util/errors.h"
#include "seeds/util/log.h"
#include "seeds/util/seed_log_capture.h"

using namespace SolitaireSeed;
using engine::LogType;

namespace {
// Reads the level when constructed and writes it back in the destructor, so it is restored even
// when a failed ASSERT leaves the test early. Declare it before the first SetLevel.
struct LevelGuard {
  LogLevel saved = Log::Level();
  ~LevelGuard() { Log::SetLevel(saved); }
};
}  // namespace

TEST(SeedLogTest, LinesArePrefixedExceptExceptions) {
  LevelGuard guard;
  seedtest::LogCapture log;
  Log::I("hello");
  Log::W("careful");
  Log::E("broken");
  Log::E(std::runtime_error("thrown"));
  // No level is set here, so all four lines arrive only if the starting level admits ordinary
  // messages.
  ASSERT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(log.lines()[0].text, "[SolitaireSeed] hello");
  EXPECT_EQ(log.lines()[0].type, LogType::Log);
  EXPECT_EQ(log.lines()[1].text, "[SolitaireSeed] careful");
  EXPECT_EQ(log.lines()[1].type, LogType::Warning);
  EXPECT_EQ(log.lines()[2].text, "[SolitaireSeed] broken");
  EXPECT_EQ(log.lines()[2].type, LogType::Error);
  EXPECT_EQ(log.lines()[3].text, "thrown");
  EXPECT_EQ(log.lines()[3].type, LogType::Exception);
}

TEST(SeedLogTest, LevelsGateByThreshold) {
  LevelGuard guard;
  struct Case {
    LogLevel level;
    int expected;  // lines of I, W, E, E(exception) that get through
  } cases[] = {{LogLevel::None, 0}, {LogLevel::Exception, 1}, {LogLevel::Error, 2},
               {LogLevel::Warning, 3}, {LogLevel::Normal, 4}, {LogLevel::Max, 4}};
  // A new capture each round starts the count at zero. At Warning, for example, "i" is dropped
  // while "w", "e" and the exception pass, giving 3.
  for (const Case& c : cases) {
    seedtest::LogCapture log;
    Log::SetLevel(c.level);
    Log::I("i");
    Log::W("w");
    Log::E("e");
    Log::E(std::runtime_error("x"));
    EXPECT_EQ(static_cast<int>(log.lines().size()), c.expected) << static_cast<int>(c.level);
  }
  // The counts above do not show which lines were dropped; this does.
  Log::SetLevel(LogLevel::Warning);
  seedtest::LogCapture log;
  Log::I("quiet");
  Log::W("loud");
  EXPECT_EQ(log.Count(LogType::Log), 0);
  EXPECT_EQ(log.Count(LogType::Warning), 1);
}

TEST(SeedLogTest, CompositeFormatting) {
  LevelGuard guard;
  seedtest::LogCapture log;
  Log::I("braces {0} stay");                // no arguments: written as it is
  Log::I("game {0} of {1}", 3, "day");      // arguments replace placeholders
  Log::I("value {0}, {{literal}}", 0.25f);  // shortest float text; escaped braces
  Log::Wf("warn {0}", 7);
  ASSERT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(log.lines()[0].text, "[SolitaireSeed] braces {0} stay");
  EXPECT_EQ(log.lines()[1].text, "[SolitaireSeed] game 3 of day");
  EXPECT_EQ(log.lines()[2].text, "[SolitaireSeed] value 0.25, {literal}");
  EXPECT_EQ(log.lines()[3].text, "[SolitaireSeed] warn 7");
  // A warning with an argument list is always formatted, even an empty one.
  EXPECT_THROW(Log::Wf("bad {0}"), FormatError);
  EXPECT_THROW(Log::Wf("bad {"), FormatError);
  // D2 pads "5" to "05", and "3" follows unchanged.
  EXPECT_EQ(FormatComposite("{0:D2}{1}", {"5", "3"}), "053");
}
