// Player preferences against a real SQLite file in a temporary game directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/player_prefs.h"
#include "support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using engine::PlayerPrefs;

namespace {

// The preferences are static and belong to no fixture object, so each test closes them and starts
// a player over its own directory. Only messages of type Error are collected.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);  // expected errors stay out of the output
    fs::create_directories(dir_);
    StartPlayer();
    logToken_ = engine::Debug::AddLogHandler([this](const std::string& msg, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error) errors_.push_back(msg);
    });
  }
  void TearDown() override {
    engine::Debug::SetStderrEnabled(true);
    engine::Debug::RemoveLogHandler(logToken_);
    // The store is closed while its player still exists, and the player goes afterwards.
    PlayerPrefs::Close();
    player_.reset();
  }
  void StartPlayer() {
    // Closing drops the open store, so the next access has to read the file again. Tests call this
    // in mid-test to stand for a new run of the game.
    PlayerPrefs::Close();
    player_.reset();
    engine::PlayerOptions o;
    o.gameDir = dir_;
    player_ = std::make_unique<engine::Player>(o);
  }
  fs::path DbPath() const { return dir_ / "Persistent" / "player_prefs.db"; }

  vdxtest::TempDir tempDir_{"prefs"};
  const std::filesystem::path dir_ = tempDir_.path();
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
  // A delete shows at once, before it has been saved.
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  ASSERT_TRUE(PlayerPrefs::Save());
  StartPlayer();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);

  PlayerPrefs::DeleteAll();
  // Both the clearing and this value go into the same Save, so their order has to be kept:
  // clearing last would lose "after".
  PlayerPrefs::SetInt("after", 9);  // set after DeleteAll survives it
  ASSERT_TRUE(PlayerPrefs::Save());
  StartPlayer();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));
  EXPECT_EQ(PlayerPrefs::GetInt("after"), 9);
}

TEST_F(PlayerPrefsTest, PendingChangesAreWrittenWhenThePlayerShutsDown) {
  PlayerPrefs::SetString("unsaved", "kept");
  // There was no Save, so the value has to reach the file on the way down.
  player_.reset();  // shutdown, not a crash
  StartPlayer();
  EXPECT_EQ(PlayerPrefs::GetString("unsaved"), "kept");
}

// A child process saves and is killed with SIGKILL right after Save returns:
// what was saved is there, what was changed after the save is not.
TEST_F(PlayerPrefsTest, SavedValuesSurviveSigkillRightAfterSave) {
  // The store is closed before the fork, because an open SQLite connection must not be carried
  // into a child process.
  PlayerPrefs::Close();
  player_.reset();
  // The child sends one byte once Save has returned. The parent blocks on it, so the kill can't
  // come too early.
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
    // Changed in memory alone; this is the value that must be gone after the kill.
    PlayerPrefs::SetString("after", "never saved");
    char byte = ok ? '1' : '0';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
    // The child must never return from here: leaving the block would run the player's shutdown,
    // which saves pending changes, and go on with the test in a second process.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // The parent has closed its own write end, so if the child dies early this read returns 0
  // instead of waiting forever.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  // Tells the kill apart from the child's own _exit(3).
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(byte, '1');

  StartPlayer();
  // The default -1 is never equal to i * 3, so a lost key fails the check.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(PlayerPrefs::GetInt("k" + std::to_string(i), -1), i * 3) << i;
  EXPECT_EQ(PlayerPrefs::GetString("SEED_MODLE_KEY"), "{\"HistorySeedIds\":[\"1\",\"2\"]}");
  EXPECT_FALSE(PlayerPrefs::HasKey("after"));
  EXPECT_TRUE(errors_.empty());
}

// Whatever is found at the database's place, the store opens, says so in the log
// when it had to start over, and keeps working.
TEST_F(PlayerPrefsTest, UnreadableDatabaseGivesAnErrorAndAFreshStore) {
  // `make` puts something at the database's path; `expectError` says whether the store has to
  // start over because of it.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool expectError;
  };
  // The directory case isn't empty, so removing it like a single file wouldn't work. An empty file
  // is a valid empty database to SQLite, so it is the one case without an error.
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
         // The length 16 includes the zero byte that ends the signature. With the 84 bytes after
         // it the file has 100 bytes, the size of SQLite's file header.
         std::ofstream(p, std::ios::binary) << header << std::string(84, '\xff');
       },
       true},
      {"a directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, true},
      {"empty file", [](const fs::path& p) { std::ofstream(p, std::ios::binary).flush(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::Close();
    // Removing the whole directory also removes the ".corrupt" file of the previous case, which
    // would otherwise satisfy the check in this one.
    fs::remove_all(dir_ / "Persistent");
    fs::create_directories(dir_ / "Persistent");
    c.make(DbPath());
    errors_.clear();
    // The store opens on first use, so this read is what meets the bad file and logs the error.
    EXPECT_EQ(PlayerPrefs::GetString("anything", "fresh"), "fresh");
    if (c.expectError) {
      // One bad file gives one message, not one for each later access.
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_NE(errors_[0].find("cannot be read"), std::string::npos) << errors_[0];
      EXPECT_TRUE(fs::exists(DbPath().string() + ".corrupt"));
    } else {
      EXPECT_TRUE(errors_.empty());
    }
    PlayerPrefs::SetInt("n", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    // Closed and read again, so the value has to come from the new file and not from memory.
    PlayerPrefs::Close();
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 5);
  }
}


// Helpers that touch the database file directly, as another process would.
sqlite3* OpenRaw(const fs::path& p) {
  sqlite3* db = nullptr;
  // Without the create flag a wrong path doesn't leave a new file behind. The caller closes the
  // handle.
  sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  return db;
}

// Closes the store at the end, so the file is free for other connections and the next access opens
// it anew. It returns void because the ASSERT macros need that.
void SaveSome(int count) {
  for (int i = 0; i < count; ++i) PlayerPrefs::SetInt("k" + std::to_string(i), i * 7);
  PlayerPrefs::SetString("name", "kept");
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Close();
}

// Opens the store if it is closed. The default -1 can't equal i * 7, so an absent key counts as a
// difference.
bool HasSome(int count) {
  for (int i = 0; i < count; ++i)
    if (PlayerPrefs::GetInt("k" + std::to_string(i), -1) != i * 7) return false;
  return PlayerPrefs::GetString("name") == "kept";
}

// Directory order is unspecified, so a caller that compares the names sorts them first.
std::vector<std::string> SetAside(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".corrupt") != std::string::npos)
      names.push_back(e.path().filename().string());
  return names;
}

// A process holding the store exclusively: a later open waits, and gives up
// after its bounded time-out without touching the file.
TEST_F(PlayerPrefsTest, LockedStoreIsWaitedForAndNeverSetAside) {
  SaveSome(20);
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "released within the time-out" : "held past the time-out");
    sqlite3* other = OpenRaw(DbPath());
    ASSERT_NE(other, nullptr);
    // The first transaction commits a row that the store must see later. The second is left open,
    // so the exclusive lock is held when the store tries to open.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                  "INSERT OR REPLACE INTO prefs VALUES('other', 1, 9); COMMIT; BEGIN EXCLUSIVE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    std::thread releaser;
    if (released)
      releaser = std::thread([other] {
        // The lock is kept long enough for the store to run into it, yet shorter than the store's
        // time-out.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // COMMIT alone doesn't free the file in exclusive locking mode, and going back to NORMAL
        // takes effect only at the next access to the database. The SELECT is that access.
        sqlite3_exec(other, "COMMIT; PRAGMA locking_mode=NORMAL; SELECT count(*) FROM prefs;", nullptr, nullptr,
                     nullptr);
        sqlite3_close(other);
      });
    errors_.clear();
    // Expected in both passes: the saved values can be read even when the lock is never released
    // in time. The passes differ in the errors logged and in what Save returns.
    EXPECT_TRUE(HasSome(20));
    if (released) {
      releaser.join();
      EXPECT_TRUE(errors_.empty()) << errors_[0];
      // The row written by the other connection is visible, so the wait ended with the current
      // content of the file.
      EXPECT_EQ(PlayerPrefs::GetInt("other"), 9);
      PlayerPrefs::SetInt("after", 1);
      EXPECT_TRUE(PlayerPrefs::Save());
    } else {
      EXPECT_FALSE(errors_.empty());
      PlayerPrefs::SetInt("lost", 1);
      EXPECT_FALSE(PlayerPrefs::Save()) << "nothing reached the disk";
      // In this pass no thread was started, so the test itself closes the connection, which also
      // ends its open transaction.
      sqlite3_close(other);
    }
    EXPECT_TRUE(SetAside(dir_ / "Persistent").empty());
    PlayerPrefs::Close();
  }
  errors_.clear();
  // A last look with no lock held: the values of the first pass are still there, and "lost" isn't,
  // although the lock was already gone when the store was closed.
  EXPECT_TRUE(HasSome(20));
  EXPECT_EQ(PlayerPrefs::GetInt("after"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("lost"));
  EXPECT_TRUE(errors_.empty());
}

// A full disk while the store opens or saves: the file stays as it was, the
// saved values are read, and Save() says false.
TEST_F(PlayerPrefsTest, FullDiskKeepsTheStoreAndSaveSaysFalse) {
  SaveSome(50);
  // No player may be alive in the parent while the block below builds its own over the same
  // directory.
  player_.reset();
  struct Case {
    const char* name;
    bool limitBeforeOpen;
  };
  for (const Case& c : {Case{"full when opening", true}, Case{"full when saving", false}}) {
    SCOPED_TRACE(c.name);
    const auto before = fs::file_size(DbPath());
    // The block runs in a child process, as its _exit shows, and its result arrives as `rc`. It
    // starts without a limit and sets its own at the moment the case asks for.
    int rc = testsupport::RunWithFileSizeLimit(RLIM_INFINITY, [&] {
      engine::Debug::SetStderrEnabled(false);
      // Set before the player exists, so opening the store already has to cope with it.
      if (c.limitBeforeOpen) testsupport::LimitFileSize(1);
      engine::PlayerOptions o;
      o.gameDir = dir_;
      engine::Player child(o);
      if (!HasSome(50)) return 2;
      // The limit is the present size of the database, so reading works and any growth fails. The
      // value of 256 KiB below can't be stored without growth.
      if (!c.limitBeforeOpen) testsupport::LimitFileSize(fs::file_size(DbPath()));
      PlayerPrefs::SetString("big", std::string(256 * 1024, 'b'));
      if (PlayerPrefs::Save()) return 3;
      if (PlayerPrefs::GetString("big").size() != 256 * 1024) return 4;  // still pending, not dropped
      ::_exit(1);  // no shutdown save: it would fail the same way
    });
    EXPECT_EQ(rc, 1) << "2: saved values not read, 3: Save() reported success, 4: the change was dropped";
    EXPECT_TRUE(SetAside(dir_ / "Persistent").empty());
    // Compared with >=, so a file that has grown is accepted and one that was cut short is not.
    EXPECT_GE(fs::file_size(DbPath()), before);
    // The parent was never limited, so it sees what really is in the file.
    StartPlayer();
    EXPECT_TRUE(HasSome(50));
    EXPECT_FALSE(PlayerPrefs::HasKey("big"));
    PlayerPrefs::Close();
    player_.reset();
  }
}

// A store that may be read but not written (read-only directory and file): its
// values are there, nothing is renamed or created, and Save() says false.
TEST_F(PlayerPrefsTest, ReadOnlyStoreIsReadAndLeftAlone) {
  SaveSome(10);
  player_.reset();
  const fs::path persistent = dir_ / "Persistent";
  // Run in a child process because giving up root can't be undone; the parent keeps its rights and
  // can restore the permissions.
  int rc = testsupport::RunWithFileSizeLimit(RLIM_INFINITY, [&] {
    engine::Debug::SetStderrEnabled(false);
    // The execute bits stay, since a directory without them can't be entered. Without the write
    // bits no file can be created, renamed or removed in it.
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir_, readOnly);
    fs::permissions(persistent, readOnly);
    // Root ignores permissions: run as nobody, who may only read here.
    if (::geteuid() == 0 && ::setgid(65534) != 0) return 5;
    // The user id goes last: once root is given up, the process may no longer change its group.
    if (::geteuid() == 0 && ::setuid(65534) != 0) return 5;
    engine::PlayerOptions o;
    o.gameDir = dir_;
    engine::Player child(o);
    if (!HasSome(10)) return 2;
    // The saved value of k0 is 0 * 7 = 0, so the HasSome call at the end of the test would notice
    // if this 99 had been written.
    PlayerPrefs::SetInt("k0", 99);
    if (PlayerPrefs::Save()) return 3;
    ::_exit(1);
  });
  EXPECT_EQ(rc, 1) << "2: saved values not read, 3: Save() reported success, 5: cannot drop privileges";
  // Write permission has to come back before the store is opened normally again and before the
  // temporary directory can be cleaned up.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(persistent, fs::perms::owner_all, fs::perm_options::add);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(persistent)) names.push_back(e.path().filename().string());
  // Compared as a whole list, so a leftover journal or a ".corrupt" file fails the test too.
  EXPECT_EQ(names, std::vector<std::string>{"player_prefs.db"});
  StartPlayer();
  EXPECT_TRUE(HasSome(10));
}

// A second bad file never replaces the one set aside before it.
TEST_F(PlayerPrefsTest, EarlierSetAsideFileIsKept) {
  for (int round = 0; round < 3; ++round) {
    // From the second round on a fresh store is open at this path; it has to be closed before its
    // file is overwritten.
    PlayerPrefs::Close();
    std::ofstream(DbPath(), std::ios::binary | std::ios::trunc) << std::string(4096, char('a' + round));
    // The read opens the store, which finds the bad file, sets it aside and starts over with the
    // default.
    EXPECT_EQ(PlayerPrefs::GetInt("x", -1), -1);
  }
  auto names = SetAside(dir_ / "Persistent");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"player_prefs.db.corrupt", "player_prefs.db.corrupt.1",
                                             "player_prefs.db.corrupt.2"}));
  std::ifstream first(dir_ / "Persistent" / "player_prefs.db.corrupt", std::ios::binary);
  // The rounds write 'a', 'b' and 'c', so an 'a' here proves that the first file kept its name and
  // content.
  EXPECT_EQ(first.get(), 'a');
}

// Counts the syncs SQLite asks of the file system, through a file-system layer
// of our own over the default one.
struct SyncCountingVfs {
  // State is static because SQLite calls back through plain function pointers. The count is never
  // reset, so users compare it before and after.
  static inline int syncs = 0;
  static inline sqlite3_vfs* base = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_io_methods methods{};
  static inline const sqlite3_io_methods* baseMethods = nullptr;

  // SQLite allocates this block and sees just its first member. `real` is allocated by Open and
  // freed by the close callback, or by Open itself when opening fails.
  struct File {
    sqlite3_file base;  // must come first: SQLite sees this
    sqlite3_file* real;
  };

  static int Sync(sqlite3_file* f, int flags) {
    // Counted before the call is passed on, so a sync that fails counts as well.
    ++syncs;
    auto* real = reinterpret_cast<File*>(f)->real;
    return real->pMethods->xSync(real, flags);
  }
  static int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // The size of the real file structure is known only at run time, from the underlying layer.
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(base->szOsFile));
    // Zeroed so that pMethods is null unless the real open sets it, which the check below relies
    // on.
    std::memset(file->real, 0, static_cast<std::size_t>(base->szOsFile));
    int rc = base->xOpen(base, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods) {
      sqlite3_free(file->real);
      // Null tells SQLite that there is nothing to close for this file.
      f->pMethods = nullptr;
      return rc;
    }
    // The table is filled at the first successful open. Copying the real one keeps its version
    // number; the entries are then replaced, because the real functions expect the real file and
    // not the wrapper.
    if (!baseMethods) {
      baseMethods = file->real->pMethods;
      methods = *baseMethods;
      methods.xClose = [](sqlite3_file* g) {
        auto* r = reinterpret_cast<File*>(g)->real;
        // Closed first and freed after, as the real layer still uses the structure during the
        // close.
        int rc2 = r->pMethods->xClose(r);
        sqlite3_free(r);
        return rc2;
      };
      // This and the entries below follow one pattern: unwrap the real file, then call the same
      // method on it with the arguments unchanged.
      methods.xRead = [](sqlite3_file* g, void* b, int n, sqlite3_int64 o) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xRead(r, b, n, o); };
      methods.xWrite = [](sqlite3_file* g, const void* b, int n, sqlite3_int64 o) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xWrite(r, b, n, o); };
      methods.xTruncate = [](sqlite3_file* g, sqlite3_int64 n) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xTruncate(r, n); };
      methods.xSync = Sync;
      methods.xFileSize = [](sqlite3_file* g, sqlite3_int64* n) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xFileSize(r, n); };
      methods.xLock = [](sqlite3_file* g, int l) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xLock(r, l); };
      methods.xUnlock = [](sqlite3_file* g, int l) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xUnlock(r, l); };
      methods.xCheckReservedLock = [](sqlite3_file* g, int* o) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xCheckReservedLock(r, o); };
      methods.xFileControl = [](sqlite3_file* g, int op, void* a) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xFileControl(r, op, a); };
      methods.xSectorSize = [](sqlite3_file* g) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xSectorSize(r); };
      methods.xDeviceCharacteristics = [](sqlite3_file* g) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xDeviceCharacteristics(r); };
      methods.xShmMap = [](sqlite3_file* g, int a, int b, int c, void volatile** d) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xShmMap(r, a, b, c, d); };
      methods.xShmLock = [](sqlite3_file* g, int a, int b, int c) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xShmLock(r, a, b, c); };
      methods.xShmBarrier = [](sqlite3_file* g) { auto* r = reinterpret_cast<File*>(g)->real; r->pMethods->xShmBarrier(r); };
      methods.xShmUnmap = [](sqlite3_file* g, int a) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xShmUnmap(r, a); };
      methods.xFetch = [](sqlite3_file* g, sqlite3_int64 o, int n, void** p) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xFetch(r, o, n, p); };
      methods.xUnfetch = [](sqlite3_file* g, sqlite3_int64 o, void* p) { auto* r = reinterpret_cast<File*>(g)->real; return r->pMethods->xUnfetch(r, o, p); };
    }
    f->pMethods = &methods;
    return SQLITE_OK;
  }

  // Registered as the default, so the store's own opens go through it.
  static void Install() {
    // A second call would find this layer as the default and make it its own base, so Open would
    // call itself without end.
    if (base) return;
    base = sqlite3_vfs_find(nullptr);
    // The copy lets the functions that aren't replaced, such as deleting a file, go straight to
    // the underlying layer.
    vfs = *base;
    vfs.zName = "sync-counting";
    // SQLite allocates this many bytes per file, so it has to be the size of the wrapper.
    vfs.szOsFile = static_cast<int>(sizeof(File));
    vfs.xOpen = Open;
    sqlite3_vfs_register(&vfs, 1);
  }
  // Call it after the store is closed, because an open connection goes on using the layer it was
  // opened with. The former default is put back for the tests that follow.
  static void Remove() {
    if (!base) return;
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(base, 1);
    base = nullptr;
    baseMethods = nullptr;
  }
};

TEST_F(PlayerPrefsTest, SaveSyncsTheFile) {
  // A store that is already open would keep its old layer, and its syncs wouldn't be counted.
  PlayerPrefs::Close();
  SyncCountingVfs::Install();
  PlayerPrefs::SetInt("opened", 1);  // opens the store through the counting layer
  ASSERT_TRUE(PlayerPrefs::Save());
  for (int i = 0; i < 3; ++i) {
    PlayerPrefs::SetInt("n", i);
    const int before = SyncCountingVfs::syncs;
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_GE(SyncCountingVfs::syncs, before + 1) << "a save that is not synced is lost on a power cut";
  }
  // Nothing pending: nothing to sync, but still a success.
  EXPECT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Close();
  SyncCountingVfs::Remove();
  // Read back through the ordinary layer: the last of the three saves wrote 2.
  EXPECT_EQ(PlayerPrefs::GetInt("n"), 2);
}

}  // namespace
