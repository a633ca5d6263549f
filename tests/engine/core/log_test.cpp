/*
 * Checks how a line gets from the Debug entry points to the log handlers: with which type and
 * stack, in what order and on which thread. The fixture's logs list records the lines that are
 * delivered, so tests clear it before they count. Handlers added here capture locals by reference
 * and must be removed before the test returns.
 */
#include "engine/core/log.h"

#include <thread>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

class LogTest : public enginetest::EngineTest {};

// The numbers are pinned one by one, so reordering the enum fails here.
TEST_F(LogTest, TypesHaveTheirNumbersAndEveryEntryPoint) {
  EXPECT_EQ(static_cast<int>(LogType::Error), 0);
  EXPECT_EQ(static_cast<int>(LogType::Assert), 1);
  EXPECT_EQ(static_cast<int>(LogType::Warning), 2);
  EXPECT_EQ(static_cast<int>(LogType::Log), 3);
  EXPECT_EQ(static_cast<int>(LogType::Exception), 4);
  logs.clear();
  Debug::Log("i");
  Debug::LogWarning("w");
  Debug::LogError("e");
  Debug::LogException("x");
  Debug::LogAssertion("a");
  ASSERT_EQ(logs.size(), 5u);
  // Follows the order of the five calls above, not that of the enum.
  const LogType want[] = {LogType::Log, LogType::Warning, LogType::Error, LogType::Exception, LogType::Assert};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(logs[i].type, want[i]);
}

TEST_F(LogTest, ErrorsCarryTheirStackAndOtherLinesWhenAsked) {
  struct Case {
    LogType type;
    bool byDefault;
  };
  const Case cases[] = {{LogType::Error, true}, {LogType::Assert, true}, {LogType::Exception, true},
                        {LogType::Warning, false}, {LogType::Log, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(LogTypeName(c.type));
    ASSERT_EQ(Debug::StackTraceEnabled(c.type), c.byDefault);
    for (bool on : {true, false}) {
      Debug::SetStackTraceEnabled(c.type, on);
      logs.clear();
      Debug::Write(c.type, "a line");
      ASSERT_EQ(logs.size(), 1u);
      EXPECT_EQ(logs[0].text, "a line");
      EXPECT_EQ(!logs[0].stack.empty(), on);
    }
    // The inner loop ends with the trace switched off, so the default has to be put back.
    Debug::SetStackTraceEnabled(c.type, c.byDefault);
  }
}

TEST_F(LogTest, SubscribersComeAndGo) {
  std::vector<std::string> a, b;
  int ta = Debug::AddLogHandler([&](const std::string& c, const std::string&, LogType) { a.push_back(c); });
  int tb = Debug::AddLogHandler([&](const std::string& c, const std::string&, LogType) { b.push_back(c); });
  Debug::Log("one");
  Debug::RemoveLogHandler(ta);
  Debug::Log("two");
  Debug::RemoveLogHandler(tb);
  Debug::Log("three");
  EXPECT_EQ(a, std::vector<std::string>{"one"});
  EXPECT_EQ(b, (std::vector<std::string>{"one", "two"}));
}

TEST_F(LogTest, HandlerThatLogsAndHandlerThatThrows) {
  std::vector<std::string> seen;
  int t1 = Debug::AddLogHandler([&](const std::string& c, const std::string&, LogType) {
    seen.push_back(c);
    // The text check also ends the chain: "inner" does not match, so it logs nothing more.
    if (c == "outer") Debug::Log("inner");  // delivered after "outer" reached everyone
  });
  int t2 = Debug::AddLogHandler([](const std::string&, const std::string&, LogType) {
    throw std::runtime_error("bad handler");
  });
  logs.clear();
  Debug::Log("outer");
  EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
  // The second handler throws for both lines, yet both are recorded, and its exceptions add no
  // entries of their own.
  ASSERT_EQ(logs.size(), 2u) << "the failing handler does not stop the others";
  Debug::RemoveLogHandler(t1);
  Debug::RemoveLogHandler(t2);
}

TEST_F(LogTest, OtherThreadsAreDeliveredOnTheMainThreadAtTheNextFrame) {
  std::thread::id mainId = std::this_thread::get_id();
  std::vector<std::thread::id> deliveredOn;
  int t = Debug::AddLogHandler([&](const std::string& c, const std::string&, LogType type) {
    if (c == "from worker") {
      deliveredOn.push_back(std::this_thread::get_id());
      EXPECT_EQ(type, LogType::Warning);
    }
  });
  std::thread worker([] { Debug::LogWarning("from worker"); });
  // Once joined, the worker has finished its call, so an empty list means that the line is waiting
  // for a frame and not merely late.
  worker.join();
  EXPECT_TRUE(deliveredOn.empty()) << "nothing runs on the worker";
  player->Step(0.01f);
  ASSERT_EQ(deliveredOn.size(), 1u);
  EXPECT_EQ(deliveredOn[0], mainId);
  Debug::RemoveLogHandler(t);
}

}  // namespace
