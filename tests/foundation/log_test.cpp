/*
 * Covers the level filter and the formatting rules of the static Log class. What Log writes lands
 * in a LogCapture, and the tests compare the captured lines by kind and text. The level is shared
 * by the whole process, so the fixture restores it after each test.
 */
#include <gtest/gtest.h>

#include "foundation/exception.h"
#include "foundation/log.h"
#include "foundation/support/temp_dir.h"

namespace {

using VDX::Log;
using VDX::LogLevel;
using engine::LogType;

class LogTest : public ::testing::Test {
 protected:
  // The level is static. Left at None, it would silence the tests that follow and break the one
  // that checks the default.
  void TearDown() override { Log::SetLevel(LogLevel::Normal); }
  // Writes one message of every kind.
  void WriteAll() {
    Log::I("info");
    Log::W("warning");
    Log::E("error");
    // This overload takes an exception object and is recorded as LogType::Exception, so it still
    // passes at the Exception level, where the plain error above is dropped.
    Log::E(VDX::IOException("broken"));
  }
  std::vector<LogType> Types() const {
    std::vector<LogType> out;
    for (auto& l : capture.lines()) out.push_back(l.type);
    return out;
  }
  vdxtest::LogCapture capture;
};

TEST_F(LogTest, LevelsGateEachKind) {
  struct Case {
    LogLevel level;
    std::vector<LogType> expected;
  };
  // A higher level lets more kinds through. Each step down from Normal removes the least serious
  // one left, while Max and Normal give the same output here.
  const Case cases[] = {
      {LogLevel::Max, {LogType::Log, LogType::Warning, LogType::Error, LogType::Exception}},
      {LogLevel::Normal, {LogType::Log, LogType::Warning, LogType::Error, LogType::Exception}},
      {LogLevel::Warning, {LogType::Warning, LogType::Error, LogType::Exception}},
      {LogLevel::Error, {LogType::Error, LogType::Exception}},
      {LogLevel::Exception, {LogType::Exception}},
      {LogLevel::None, {}},
  };
  for (const auto& c : cases) {
    // The capture keeps growing, so without this the lines of the previous level would be counted
    // again.
    capture.Clear();
    Log::SetLevel(c.level);
    EXPECT_EQ(Log::Level(), c.level);
    WriteAll();
    EXPECT_EQ(Types(), c.expected) << "level " << static_cast<int>(c.level);
  }
}

TEST_F(LogTest, DefaultLevelIsNormalAndValuesAreFixed) {
  EXPECT_EQ(Log::mLogLevel, LogLevel::Normal);
  // The numbers are pinned one by one, so reordering or inserting enumerators fails here. The
  // order matters as well, since it runs from the most silent level to the most talkative.
  EXPECT_EQ(static_cast<int>(LogLevel::None), 0);
  EXPECT_EQ(static_cast<int>(LogLevel::Exception), 1);
  EXPECT_EQ(static_cast<int>(LogLevel::Error), 2);
  EXPECT_EQ(static_cast<int>(LogLevel::Warning), 3);
  EXPECT_EQ(static_cast<int>(LogLevel::Normal), 4);
  EXPECT_EQ(static_cast<int>(LogLevel::Max), 5);
}

TEST_F(LogTest, InfoAndErrorFormatOnlyWithArguments) {
  Log::I("keep {0} and {", {});
  Log::I("keep {0}");
  Log::I("got {0}/{1}", {"a", "b"});
  Log::E("err {0}", {});
  Log::E("err {0}", {"x"});
  Log::LogInfo("li {0}");
  Log::LogError("le {0}");
  ASSERT_EQ(capture.lines().size(), 7u);
  EXPECT_EQ(capture.lines()[0].text, "keep {0} and {");
  EXPECT_EQ(capture.lines()[1].text, "keep {0}");
  EXPECT_EQ(capture.lines()[2].text, "got a/b");
  EXPECT_EQ(capture.lines()[3].text, "err {0}");
  EXPECT_EQ(capture.lines()[3].type, LogType::Error);
  EXPECT_EQ(capture.lines()[4].text, "err x");
  EXPECT_EQ(capture.lines()[5].text, "li {0}");
  EXPECT_EQ(capture.lines()[6].text, "le {0}");
}

TEST_F(LogTest, WarningWithArgumentsAlwaysFormats) {
  Log::W("w {0}");                 // no arguments: written as it is
  Log::LogWarning("lw {0}");
  // Passing a list is enough to run the formatter, which turns the doubled braces into single
  // ones.
  Log::W("a {{b}}", {});            // empty arguments still format
  Log::W("n {0}", {"1"});
  ASSERT_EQ(capture.lines().size(), 4u);
  EXPECT_EQ(capture.lines()[0].text, "w {0}");
  EXPECT_EQ(capture.lines()[1].text, "lw {0}");
  EXPECT_EQ(capture.lines()[2].text, "a {b}");
  EXPECT_EQ(capture.lines()[3].text, "n 1");
  // With formatting on, {0} has no argument to match and the call throws. Text that may contain
  // braces should go to the overload without a list.
  EXPECT_THROW(Log::W("bad {0}", {}), VDX::FormatException);
  EXPECT_THROW(Log::W("bad {", {}), VDX::FormatException);
}

TEST_F(LogTest, ExceptionsCarryTypeAndMessage) {
  Log::LogException(VDX::FormatException("no good"));
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].type, LogType::Exception);
  // The text must hold both the type name and the message, but the layout around them is left
  // open.
  EXPECT_NE(capture.lines()[0].text.find("FormatException"), std::string::npos);
  EXPECT_NE(capture.lines()[0].text.find("no good"), std::string::npos);
}

TEST_F(LogTest, DebugVariantsPrintNothing) {
  // At the highest level nothing is filtered, so an empty capture proves that the debug calls
  // themselves print nothing.
  Log::SetLevel(LogLevel::Max);
  Log::LogDebugInfo("i {0}", {"x"});
  Log::LogDebugError("e");
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
