// Static Java calls and the messenger route, against a real JVM running the
// doubles of the host layer's classes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "android/java_class.h"
#include "android/java_vm.h"
#include "android/messenger.h"
#include "android/support/test_jvm.h"

namespace {

// Gives each test the two Java doubles it talks to: one receives the calls, the other reports what
// was recorded. The members are constructed before SetUp runs, so the JavaClass objects can exist
// before the JVM has been started; the first call has to come after TestJavaVM.
class JavaBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    vdx_test::TestJavaVM();
    // The JVM and its static Java state last for the whole process, so entries from an earlier
    // test would otherwise spoil the call count checked below.
    log.CallStatic("clear");
  }
  android::JavaClass native{"com.orbis.glint.NativeManager"};
  android::JavaClass log{"com.orbis.glint.CallLog"};
};

TEST_F(JavaBridge, ResultsOfEachType) {
  EXPECT_EQ(native.CallStatic<std::string>("getAppPackageName"), "com.orbis.glint.test");
  EXPECT_EQ(native.CallStatic<int>("getVersionCode"), 317);
  EXPECT_EQ(native.CallStatic<int>("getInternetConnectionStatus"), -2);
  // The value is 2 to the power 33, so a result cut to 32 bits would read as 0.
  EXPECT_EQ(native.CallStatic<std::int64_t>("getROMAvailableSize"), 8589934592LL);
  EXPECT_FALSE(native.CallStatic<bool>("isUpLevel21"));
  EXPECT_TRUE(native.CallStatic<bool>("openPassCheckSupport"));
  // A null String from Java reads as empty.
  EXPECT_EQ(native.CallStatic<std::string>("getAppName"), "");
  // Characters outside the BMP survive both ways (JNI's modified UTF-8 would not).
  EXPECT_EQ(native.CallStatic<std::string>("getTouristID"), "tourist-\xE4\xB8\xAD\xE6\x96\x87-\xF0\x9F\x83\x8F");
}

TEST_F(JavaBridge, ArgumentsOfEachTypeInOrder) {
  // Mixes std::string and a plain literal, which both have to arrive as Java strings and in the
  // order given.
  native.CallStatic("sendMail", std::string("a@b.c"), "title", std::string("body"));
  EXPECT_EQ(log.CallStatic<std::string>("last"), "sendMail(a@b.c|title|body)");
  native.CallStatic("vibrate", 250);
  EXPECT_EQ(log.CallStatic<std::string>("last"), "vibrate(250)");
  native.CallStatic("setCrashBool", std::string("DEBUG"), true);
  EXPECT_EQ(log.CallStatic<std::string>("last"), "setCrashBool(DEBUG=true)");
  native.CallStatic("setCrashBool", std::string("DEBUG"), false);
  EXPECT_EQ(log.CallStatic<std::string>("last"), "setCrashBool(DEBUG=false)");
  native.CallStatic("copyClipboardByText", std::string("\xF0\x9F\x83\x8F ok"));
  EXPECT_EQ(log.CallStatic<std::string>("last"), "copy:\xF0\x9F\x83\x8F ok");
  EXPECT_TRUE(native.CallStatic<bool>("joinQQGroup", std::string("abc")));
  EXPECT_FALSE(native.CallStatic<bool>("joinQQGroup", std::string("abcd")));
  // One sendMail, one vibrate, two setCrashBool and one copy make 5; the joinQQGroup calls and the
  // reads of the log itself are not counted.
  EXPECT_EQ(log.CallStatic<int>("count"), 5);
}

TEST_F(JavaBridge, JavaExceptionSurfacesAtCallSite) {
  try {
    native.CallStatic("testCrash");
    FAIL() << "no exception";
  } catch (const android::JavaException& e) {
    EXPECT_EQ(e.javaClassName(), "java.lang.IllegalStateException");
    // The text must carry both the Java message and the frame that threw, so a failure can be
    // traced to its Java method.
    EXPECT_NE(std::string(e.what()).find("native test crash"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("NativeManager.testCrash"), std::string::npos) << e.what();
  }
  EXPECT_THROW(native.CallStatic<std::string>("getDisplayMargin"), android::JavaException);
  // Nothing is left pending: the next call works.
  EXPECT_EQ(native.CallStatic<int>("getVersionCode"), 317);
}

// JNI finds a static method by name and signature together, so a wrong result type, argument type
// or argument count fails like an unknown name.
TEST_F(JavaBridge, MissingMethodClassOrSignatureThrows) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // Built outside EXPECT_THROW: naming an unknown class is expected to pass here and to fail at
  // the first call.
  android::JavaClass missing{"com.orbis.glint.NoSuchBridge"};
  std::vector<Case> cases = {
      {"unknown method", [&] { native.CallStatic("noSuchMethod"); }},
      {"wrong result type", [&] { native.CallStatic<int>("getAppPackageName"); }},
      {"wrong argument type", [&] { native.CallStatic("vibrate", std::string("250")); }},
      {"wrong argument count", [&] { native.CallStatic("sendMail", std::string("a"), std::string("b")); }},
      {"unknown class", [&] { missing.CallStatic("anything"); }},
  };
  for (auto& c : cases) {
    EXPECT_THROW(c.call(), android::JavaException) << c.what;
  }
  // A Java exception left pending by one of the failed lookups would disturb this call.
  EXPECT_EQ(native.CallStatic<int>("getVersionCode"), 317);
}

TEST_F(JavaBridge, CallsFromAnotherThreadAttachIt) {
  int code = 0;
  // A native thread has no JNI environment until it is attached to the JVM, and the test does not
  // attach it itself. The result is checked after the join, on the test's own thread.
  std::thread t([&] { code = native.CallStatic<int>("getVersionCode"); });
  t.join();
  EXPECT_EQ(code, 317);
}

TEST_F(JavaBridge, MessagesFromJavaThreadReachTheSink) {
  struct Msg {
    std::string object, method, text;
    std::thread::id thread;
  };
  std::mutex m;
  std::condition_variable cv;
  std::vector<Msg> got;
  // Runs on the Java side's thread, hence the lock around got and the notification to the waiting
  // test.
  android::SetMessageSink([&](const std::string& o, const std::string& me, const std::string& t) {
    std::lock_guard<std::mutex> lock(m);
    got.push_back({o, me, t, std::this_thread::get_id()});
    cv.notify_all();
  });
  android::JavaClass pay{"com.orbis.glint.GooglePayBridge"};
  pay.CallStatic("purchase", std::string("gold_100"), 3);
  {
    std::unique_lock<std::mutex> lock(m);
    // The predicate also covers messages that arrive before the wait begins, and spurious wakeups.
    // The time limit turns a lost message into a failure instead of a hang.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return got.size() == 3; }));
  }
  android::SetMessageSink(nullptr);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].object, "SDKMessenger");
    EXPECT_EQ(got[i].method, "CallLuaMsg");
    // The purchase of 3 is reported as three messages numbered 0 to 2, so comparing with the index
    // checks their order too.
    EXPECT_EQ(got[i].text, "onPurchase('gold_100', " + std::to_string(i) + ")");
    EXPECT_NE(got[i].thread, std::this_thread::get_id());
  }
}

// The error makes a round trip: the C++ exception leaves the sink, becomes a Java RuntimeException
// in sendMessage, and returns to C++ as a JavaException from CallStatic.
TEST_F(JavaBridge, SinkErrorBecomesJavaExceptionNotACrash) {
  android::SetMessageSink([](const std::string&, const std::string&, const std::string&) {
    throw std::runtime_error("sink failed");
  });
  android::JavaClass messenger{"vdx.engine.EngineMessenger"};
  try {
    messenger.CallStatic("sendMessage", std::string("SDKMessenger"), std::string("CallLuaMsg"), std::string("x"));
    FAIL() << "no exception";
  } catch (const android::JavaException& e) {
    EXPECT_EQ(e.javaClassName(), "java.lang.RuntimeException");
    EXPECT_NE(std::string(e.what()).find("sink failed"), std::string::npos);
  }
  android::SetMessageSink(nullptr);
  // Without a sink a message is dropped quietly.
  messenger.CallStatic("sendMessage", std::string("SDKMessenger"), std::string("CallLuaMsg"), std::string("x"));
}

}  // namespace

// Threads calling methods of one class for the first time at once: each must
// get its own method (the list of known methods grows while others read it).
TEST_F(JavaBridge, ConcurrentFirstCallsFindTheirOwnMethods) {
  // A new object instead of the fixture's, so that its first calls are made by the competing
  // threads.
  android::JavaClass fresh{"com.orbis.glint.NativeManager"};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The offset t makes threads 0, 1 and 2 begin with different methods and thread 3 with the
        // same one as thread 0, so both kinds of race can occur.
        switch ((i + t) % 3) {
          // The comparison binds tighter than +=, so a wrong result adds 1 and a right one adds 0.
          case 0: wrong += fresh.CallStatic<int>("getVersionCode") != 317; break;
          case 1: wrong += fresh.CallStatic<std::string>("getAppPackageName") != "com.orbis.glint.test"; break;
          case 2: wrong += fresh.CallStatic<std::int64_t>("getROMAvailableSize") != 8589934592LL; break;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}
