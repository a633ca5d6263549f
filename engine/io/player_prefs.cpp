/*
 * Keeps typed preference values in a memory map backed by a SQLite file. Reads are answered from
 * the map alone, while writes change the map and also queue up until a commit sends them to the
 * database in one transaction. The public functions lock one mutex, and those that need the store
 * fetch it through Get(), which opens it on first use and reopens it when the data path changes.
 * If the file cannot be opened for writing, the store runs on in memory and refuses to save.
 * Destroying the store commits what is queued, so closing, a path change and player shutdown share
 * one way out.
 */
#include "engine/io/player_prefs.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/player.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "player_prefs.db";
constexpr int kBusyTimeoutMs = 2000;
// These numbers are written to the type column, so renumbering them would misread existing files.
enum ValueType : int { kString = 0, kInt = 1, kFloat = 2 };

// Only the field that `type` selects carries the value. Numbers are held at the width SQLite
// stores, and the getters narrow them again.
struct Value {
  int type = kString;
  std::string text;
  long long integer = 0;
  double real = 0;
};

// One open preferences database with its values cached in memory.
class Store {
 public:
  explicit Store(std::string path) : path_(std::move(path)) { Open(); }
  ~Store() {
    // deleteAll_ is tested as well because DeleteAll() empties pending_, yet the table still has
    // to be cleared.
    if (!pending_.empty() || deleteAll_) Commit();
    CloseDb();
  }

  const std::string& path() const { return path_; }

  // The pointer leads into values_ and is good only until that key is erased or the map replaced,
  // so callers finish with it while holding g_mutex.
  const Value* Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  // values_ makes the change visible to reads at once, and pending_ keeps it for the next
  // Commit(). The copy has to come before the move.
  void Set(const std::string& key, Value v) {
    values_[key] = v;
    pending_[key] = std::move(v);
  }
  // A queued nullopt turns into a DELETE. After DeleteAll() the whole table goes anyway, so a key
  // not in values_ needs no entry. But DeleteAll, Set("a"), Delete("a") must still replace the
  // queued value of "a", or the commit would insert it.
  void Delete(const std::string& key) {
    if (values_.erase(key) || !deleteAll_) pending_[key] = std::nullopt;
  }
  // Changes queued earlier are dropped as pointless. Those made afterwards collect in pending_ and
  // are applied on top of the emptied table.
  void DeleteAll() {
    values_.clear();
    pending_.clear();
    deleteAll_ = true;
  }

  // Clears the table first if asked, then applies the queue. On any failure pending_ and
  // deleteAll_ stay as they were, so a later call tries the same changes again.
  bool Commit() {
    if (!db_) return false;
    if (!durable_) {
      Debug::LogError("PlayerPrefs: not saved, " + path_ + " could not be opened for writing");
      return false;
    }
    // IMMEDIATE takes the write lock here, so waiting for another process happens before any
    // change is made. No transaction is open when this fails, hence Fail and not Rollback.
    if (!Exec("BEGIN IMMEDIATE")) return Fail("begin");
    if (deleteAll_ && !Exec("DELETE FROM prefs")) return Rollback("clear");
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1,
                                 &put, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) == SQLITE_OK;
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
      sqlite3_stmt* st = it->second ? put : del;
      // A statement that has been stepped must be reset before it accepts new bindings; on the
      // first round this does nothing.
      sqlite3_reset(st);
      sqlite3_bind_text(st, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
      if (it->second) {
        const Value& v = *it->second;
        sqlite3_bind_int(st, 2, v.type);
        if (v.type == kString)
          sqlite3_bind_text(st, 3, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
        else if (v.type == kInt)
          sqlite3_bind_int64(st, 3, v.integer);
        else
          sqlite3_bind_double(st, 3, v.real);
      }
      ok = sqlite3_step(st) == SQLITE_DONE;
    }
    // Runs on success and failure alike. Finalizing null is a no-op, which covers a prepare that
    // failed.
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (!ok) return Rollback("write");
    if (!Exec("COMMIT")) return Rollback("commit");
    pending_.clear();
    deleteAll_ = false;
    return true;
  }

 private:
  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  bool Fail(const char* step) {
    Debug::LogError("PlayerPrefs: could not save to " + path_ + " (" + step + "): " + sqlite3_errmsg(db_));
    return false;
  }
  // The error is logged first, because ROLLBACK would overwrite the message SQLite holds for the
  // failed step.
  bool Rollback(const char* step) {
    Fail(step);
    Exec("ROLLBACK");
    return false;
  }
  void CloseDb() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // Why an open failed: SQLite's primary result code of the failing step and a
  // readable reason. kIntegrity stands for a failed integrity check.
  static constexpr int kIntegrity = -1;
  struct OpenFailure {
    int code = SQLITE_ERROR;
    std::string reason;
  };

  // Opens the database and reads every value; any failure leaves db_ null.
  // Read-only opens neither change the file nor create the table.
  std::optional<OpenFailure> TryOpen(const std::string& file, int flags) {
    const bool readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    // Masking with 0xff reduces an extended code to its primary one, for example 266 (10 + 256) to
    // 10. The reason is copied before CloseDb(), since the message belongs to the connection.
    auto fail = [&](const char* what) -> std::optional<OpenFailure> {
      OpenFailure f;
      f.code = db_ ? (sqlite3_errcode(db_) & 0xff) : (rc & 0xff);
      if (f.code == SQLITE_OK) f.code = rc & 0xff;
      f.reason = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      CloseDb();
      return f;
    };
    if (rc != SQLITE_OK) return fail("open");
    // Another process holding the file is waited for, but not for ever.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (!readOnly) {
      // WAL with synchronous=FULL: a commit is on disk when it returns.
      if (file != ":memory:" && !Exec("PRAGMA journal_mode=WAL")) return fail("journal");
      if (!Exec("PRAGMA synchronous=FULL")) return fail("synchronous");
      if (!Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"))
        return fail("schema");
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) return fail("check");
    rc = sqlite3_step(st);
    std::string verdict = rc == SQLITE_ROW && sqlite3_column_text(st, 0)
                              ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                              : std::string();
    sqlite3_finalize(st);
    // No row means the check itself could not run, for instance on a locked file. That keeps
    // SQLite's own code and is not taken for corruption.
    if (rc != SQLITE_ROW) return fail("check");
    if (verdict != "ok") {
      CloseDb();
      return OpenFailure{kIntegrity, "integrity check failed" + (verdict.empty() ? std::string() : ": " + verdict)};
    }
    if (readOnly && !HasTable()) {  // a read-only file that never held a value
      values_.clear();
      return std::nullopt;
    }
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK)
      return fail("read");
    // Filled apart from values_, so a read that breaks off halfway leaves the current values
    // alone.
    std::map<std::string, Value> values;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      Value v;
      v.type = sqlite3_column_int(st, 1);
      if (v.type == kString) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        // The byte count is asked for after the text, so it measures the UTF-8 form, and it
        // preserves zero bytes inside the value.
        v.text.assign(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
      } else if (v.type == kInt) {
        v.integer = sqlite3_column_int64(st, 2);
      } else {
        // Any stored type other than 0 or 1 is treated as a float.
        v.type = kFloat;
        v.real = sqlite3_column_double(st, 2);
      }
      values.emplace(k ? k : "", std::move(v));
    }
    sqlite3_finalize(st);
    // The loop ends on errors too; only SQLITE_DONE proves that the whole table was read.
    if (rc != SQLITE_DONE) return fail("read");
    values_ = std::move(values);
    return std::nullopt;
  }

  bool HasTable() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='prefs'", -1, &st,
                           nullptr) != SQLITE_OK)
      return false;
    bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
  }

  // Only SQLite's own verdict that the bytes are no database (or a directory
  // standing where the file belongs) lets the file be moved aside; a busy,
  // locked, read-only or full store is never touched.
  bool IsNotAStore(const OpenFailure& f) const {
    if (f.code == SQLITE_CORRUPT || f.code == SQLITE_NOTADB || f.code == kIntegrity) return true;
    std::error_code ec;
    // SQLITE_CANTOPEN also arises from missing permissions, so the directory test is needed to
    // tell the cases apart.
    return f.code == SQLITE_CANTOPEN && fs::is_directory(path_, ec);
  }

  // A name beside the store that no earlier set-aside file holds.
  std::string SetAsideName() const {
    std::error_code ec;
    std::string name = path_ + ".corrupt";
    // The "-wal" name is checked too because the journal moves along. If ".corrupt" and
    // ".corrupt.1" are taken, the result ends in ".corrupt.2".
    for (int n = 1; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n)
      name = path_ + ".corrupt." + std::to_string(n);
    return name;
  }

  // Ends either with a writable file store or, when that fails, with an in-memory database,
  // whatever values could be read, and durable_ false.
  void Open() {
    std::error_code ec;
    fs::path file(path_);
    // An error here is not checked, as the open that follows then fails and reports it.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    auto failure = TryOpen(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!failure) return;
    if (IsNotAStore(*failure)) {
      std::string aside = SetAsideName();
      Debug::LogError("PlayerPrefs: the preferences file " + path_ + " cannot be read (" + failure->reason +
                      "); starting with a fresh store, the old file is kept as " + aside);
      // The journal files belong to the bad file: they move with it.
      fs::rename(file, fs::path(aside), ec);
      if (!ec) {
        // A missing journal makes these renames fail, which is ignored.
        fs::rename(fs::path(path_ + "-wal"), fs::path(aside + "-wal"), ec);
        fs::rename(fs::path(path_ + "-shm"), fs::path(aside + "-shm"), ec);
        // Replaces the first failure, so the log below gives the reason the fresh store failed.
        failure = TryOpen(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!failure) return;
      }
      Debug::LogError("PlayerPrefs: cannot create " + path_ + " (" + failure->reason +
                      "); preferences of this run will not be kept");
    } else {
      // Busy, read-only, full or failing storage: the file stays exactly as it
      // is. What it holds is still read when possible; nothing is saved.
      Debug::LogError("PlayerPrefs: cannot open " + path_ + " for writing (" + failure->reason +
                      "); saved preferences are read but changes of this run will not be kept");
      // A busy store would only keep a reader waiting again; its main file is read as it stands.
      const bool busy = failure->code == SQLITE_BUSY || failure->code == SQLITE_LOCKED;
      // TryOpen returns nullopt on success, hence the negations. The second attempt uses
      // immutable=1, which makes SQLite skip locking, so another process's lock cannot block it.
      if (fs::is_regular_file(file, ec) &&
          ((!busy && !TryOpen(path_, SQLITE_OPEN_READONLY)) ||
           !TryOpen("file:" + UriPath(path_) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI))) {
        std::map<std::string, Value> kept = std::move(values_);
        // The in-memory open below overwrites db_, which would leak this connection.
        CloseDb();
        values_ = std::move(kept);
      }
    }
    // TryOpen replaces values_ with the contents of the empty in-memory table, so the values read
    // from the file are held aside and put back.
    std::map<std::string, Value> kept = std::move(values_);
    TryOpen(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    values_ = std::move(kept);
    // Nothing sets this back to true; only a newly built Store tries the file again.
    durable_ = false;
  }

  // Percent-encodes what a file: URI cannot carry literally.
  static std::string UriPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
      // '?' and '#' would end the path part and '%' would start an escape. A space becomes "%20",
      // and byte 0xC3 becomes "%C3" (high half 12, low half 3).
      if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  // Saved and unsaved values together, as the getters see them.
  std::map<std::string, Value> values_;
  std::map<std::string, std::optional<Value>> pending_;  // nullopt: delete
  bool deleteAll_ = false;
  bool durable_ = true;  // false: the values live in memory only and Save() says so
};

// Closes the store with the player, saving what is pending.
class PrefsSystem : public EngineSystem {
 public:
  // Close() locks g_mutex, which is not recursive, so shutdown must not be started by code that
  // holds it.
  void Shutdown() override { PlayerPrefs::Close(); }
};

// Guards g_store and everything inside it. Get() does not lock and relies on its caller to do so.
std::mutex g_mutex;
std::unique_ptr<Store> g_store;

std::string CurrentPath() {
  std::string dir = Application::persistentDataPath();
  if (dir.empty()) dir = ".";
  return (fs::path(dir) / kFileName).string();
}

// Compares the path on every call, so a changed data directory switches stores at the next access.
Store& Get() {
  std::string path = CurrentPath();
  if (!g_store || g_store->path() != path) {
    // Destroys the old store first, so its changes are committed and its file closed before the
    // new one opens.
    g_store.reset();
    g_store = std::make_unique<Store>(path);
  }
  // Whichever player runs now writes pending changes when it shuts down.
  if (Player* p = Player::Current(); p && !p->FindSystem<PrefsSystem>()) p->GetSystem<PrefsSystem>();
  return *g_store;
}

}  // namespace

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  std::lock_guard lock(g_mutex);
  Value v;
  v.type = kString;
  v.text = value;
  Get().Set(key, std::move(v));
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  std::lock_guard lock(g_mutex);
  const Value* v = Get().Find(key);
  return v && v->type == kString ? v->text : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
  std::lock_guard lock(g_mutex);
  Value v;
  v.type = kInt;
  v.integer = value;
  Get().Set(key, std::move(v));
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  std::lock_guard lock(g_mutex);
  const Value* v = Get().Find(key);
  return v && v->type == kInt ? static_cast<int>(v->integer) : defaultValue;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
  std::lock_guard lock(g_mutex);
  Value v;
  v.type = kFloat;
  v.real = value;
  Get().Set(key, std::move(v));
}

// Widening a finite float to double is exact, so narrowing returns the same value: 0.1f is held as
// about 0.10000000149 and comes back as 0.1f.
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  std::lock_guard lock(g_mutex);
  const Value* v = Get().Find(key);
  return v && v->type == kFloat ? static_cast<float>(v->real) : defaultValue;
}

// Answers from memory, so unsaved sets and deletes already count.
bool PlayerPrefs::HasKey(const std::string& key) {
  std::lock_guard lock(g_mutex);
  return Get().Find(key) != nullptr;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  std::lock_guard lock(g_mutex);
  Get().Delete(key);
}

void PlayerPrefs::DeleteAll() {
  std::lock_guard lock(g_mutex);
  Get().DeleteAll();
}

bool PlayerPrefs::Save() {
  std::lock_guard lock(g_mutex);
  return Get().Commit();
}

std::string PlayerPrefs::StorePath() {
  std::lock_guard lock(g_mutex);
  return Get().path();
}

// Does not go through Get(), which would open a store just to close it. The outcome of the final
// commit is not returned, so a caller who needs it calls Save() first.
void PlayerPrefs::Close() {
  std::lock_guard lock(g_mutex);
  g_store.reset();
}

}  // namespace engine
