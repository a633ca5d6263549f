/*
 * Pins the singleton life cycle: creation on first use, one initialisation call, disposal, and a
 * fresh instance afterwards. Small classes with different constructors and bases go through
 * Singleton and SingletonProperty. Their static counters outlive each test, so a test resets those
 * it checks and disposes of what it created.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/singleton.h"

namespace {

// The private constructor is reached through the friend declaration; without it SingletonCreator
// could not build the class. constructed is atomic because racing threads might each run the
// constructor.
class Counter : public VDX::Singleton<Counter> {
  friend class VDX::SingletonCreator;
  Counter() {
    ++constructed;
    // Widens the window in which a second thread could slip in.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

 public:
  void OnSingletonInit() override { ++inits; }
  static inline std::atomic<int> constructed{0};
  static inline int inits = 0;
  int value = 0;
};

class PublicCtor : public VDX::Singleton<PublicCtor> {
 public:
  PublicCtor() = default;
};

// Non-public, but not callable without an argument, so it must be refused like a public
// constructor.
class OnlyWithArgs : public VDX::Singleton<OnlyWithArgs> {
  friend class VDX::SingletonCreator;
  explicit OnlyWithArgs(int) {}
};

// Implements only the interface, so access goes through SingletonProperty.
class Plain : public VDX::ISingleton {
  friend class VDX::SingletonCreator;
  Plain() = default;

 public:
  void OnSingletonInit() override { ++inits; }
  static inline int inits = 0;
};

class PlainPublic : public VDX::ISingleton {
 public:
  void OnSingletonInit() override {}
};

TEST(Singleton, OneInstanceInitialisedOnceUntilDisposed) {
  Counter::inits = 0;
  Counter* a = Counter::Instance();
  a->value = 7;
  EXPECT_EQ(Counter::Instance(), a);
  EXPECT_EQ(Counter::inits, 1);
  // This shared pointer keeps the object alive past Dispose(), when the raw pointer alone would no
  // longer be enough.
  std::shared_ptr<Counter> held = Counter::SharedInstance();
  a->Dispose();
  EXPECT_FALSE(Counter::HasInstance());
  EXPECT_EQ(held->value, 7);  // a holder keeps the old one alive
  Counter* b = Counter::Instance();
  // 0 instead of 7 shows a newly built object.
  EXPECT_EQ(b->value, 0);
  EXPECT_EQ(Counter::inits, 2);
  b->Dispose();
}

TEST(Singleton, ConcurrentFirstUseMakesOneInstance) {
  Counter::constructed = 0;
  std::vector<std::thread> threads;
  std::vector<Counter*> seen(8);
  // i is captured by value because the loop goes on changing it; each thread writes its own slot,
  // so no lock is needed.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = Counter::Instance(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(Counter::constructed, 1);
  for (Counter* p : seen) EXPECT_EQ(p, seen[0]);
  Counter::Instance()->Dispose();
}

TEST(Singleton, PublicOrMissingParameterlessConstructorIsRefused) {
  for (int attempt = 0; attempt < 2; ++attempt) {  // nothing stored: the next use tries again
    try {
      PublicCtor::Instance();
      ADD_FAILURE() << "a public constructor must not do";
    } catch (const VDX::InvalidOperationException& e) {
      EXPECT_EQ(std::string(e.what()), "Non-Public Constructor() not found! in " + VDX::TypeFullName<PublicCtor>());
      EXPECT_NE(std::string(e.what()).find("PublicCtor"), std::string::npos);
    }
    EXPECT_FALSE(PublicCtor::HasInstance());
  }
  EXPECT_THROW(OnlyWithArgs::Instance(), VDX::InvalidOperationException);
  EXPECT_THROW(VDX::SingletonProperty<PlainPublic>::Instance(), VDX::InvalidOperationException);
}

TEST(SingletonProperty, ServesClassesThatDoNotDerive) {
  Plain::inits = 0;
  Plain* p = VDX::SingletonProperty<Plain>::Instance();
  EXPECT_EQ(VDX::SingletonProperty<Plain>::Instance(), p);
  EXPECT_EQ(Plain::inits, 1);
  VDX::SingletonProperty<Plain>::Dispose();
  EXPECT_FALSE(VDX::SingletonProperty<Plain>::HasInstance());
  VDX::SingletonProperty<Plain>::Instance();
  EXPECT_EQ(Plain::inits, 2);
  VDX::SingletonProperty<Plain>::Dispose();
}

}  // namespace
