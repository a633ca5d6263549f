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
enum ValueType : int { kString = 0, kInt = 1, kFloat = 2 };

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
    if (!pending_.empty() || deleteAll_) Commit();
    CloseDb();
  }

  const std::string& path() const { return path_; }

  const Value* Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  void Set(const std::string& key, Value v) {
    values_[key] = v;
    pending_[key] = std::move(v);
  }
  void Delete(const std::string& key) {
    if (values_.erase(key) || !deleteAll_) pending_[key] = std::nullopt;
  }
  void DeleteAll() {
    values_.clear();
    pending_.clear();
    deleteAll_ = true;
  }

  bool Commit() {
    if (!db_) return false;
    if (!Exec("BEGIN IMMEDIATE")) return Fail("begin");
    if (deleteAll_ && !Exec("DELETE FROM prefs")) return Rollback("clear");
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1,
                                 &put, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) == SQLITE_OK;
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
      sqlite3_stmt* st = it->second ? put : del;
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
  bool Rollback(const char* step) {
    Fail(step);
    Exec("ROLLBACK");
    return false;
  }
  void CloseDb() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // Opens the database and reads every value; any failure leaves db_ null and
  // returns the reason.
  std::optional<std::string> TryOpen(const std::string& file) {
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const char* what) -> std::optional<std::string> {
      std::string reason = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      CloseDb();
      return reason;
    };
    if (rc != SQLITE_OK) return fail("open");
    sqlite3_busy_timeout(db_, 2000);
    // WAL with synchronous=FULL: a commit is on disk when it returns.
    if (file != ":memory:" && !Exec("PRAGMA journal_mode=WAL")) return fail("journal");
    if (!Exec("PRAGMA synchronous=FULL")) return fail("synchronous");
    if (!Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"))
      return fail("schema");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) return fail("check");
    rc = sqlite3_step(st);
    std::string verdict = rc == SQLITE_ROW && sqlite3_column_text(st, 0)
                              ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                              : std::string();
    sqlite3_finalize(st);
    if (verdict != "ok") {
      CloseDb();
      return "integrity check failed" + (verdict.empty() ? std::string() : ": " + verdict);
    }
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK)
      return fail("read");
    std::map<std::string, Value> values;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      Value v;
      v.type = sqlite3_column_int(st, 1);
      if (v.type == kString) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        v.text.assign(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
      } else if (v.type == kInt) {
        v.integer = sqlite3_column_int64(st, 2);
      } else {
        v.type = kFloat;
        v.real = sqlite3_column_double(st, 2);
      }
      values.emplace(k ? k : "", std::move(v));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail("read");
    values_ = std::move(values);
    return std::nullopt;
  }

  void Open() {
    std::error_code ec;
    fs::path file(path_);
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    auto reason = TryOpen(path_);
    if (!reason) return;
    Debug::LogError("PlayerPrefs: the preferences file " + path_ + " cannot be read (" + *reason +
                    "); starting with a fresh store, the old file is kept as " + path_ + ".corrupt");
    // Keep the unreadable file for inspection and start over beside it.
    fs::rename(file, fs::path(path_ + ".corrupt"), ec);
    if (ec) fs::remove(file, ec);
    fs::remove(fs::path(path_ + "-wal"), ec);
    fs::remove(fs::path(path_ + "-shm"), ec);
    reason = TryOpen(path_);
    if (!reason) return;
    Debug::LogError("PlayerPrefs: cannot create " + path_ + " (" + *reason +
                    "); preferences of this run will not be kept");
    TryOpen(":memory:");
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  std::map<std::string, Value> values_;
  std::map<std::string, std::optional<Value>> pending_;  // nullopt: delete
  bool deleteAll_ = false;
};

// Closes the store with the player, saving what is pending.
class PrefsSystem : public EngineSystem {
 public:
  void Shutdown() override { PlayerPrefs::Close(); }
};

std::mutex g_mutex;
std::unique_ptr<Store> g_store;

std::string CurrentPath() {
  std::string dir = Application::persistentDataPath();
  if (dir.empty()) dir = ".";
  return (fs::path(dir) / kFileName).string();
}

Store& Get() {
  std::string path = CurrentPath();
  if (!g_store || g_store->path() != path) {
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

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  std::lock_guard lock(g_mutex);
  const Value* v = Get().Find(key);
  return v && v->type == kFloat ? static_cast<float>(v->real) : defaultValue;
}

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

void PlayerPrefs::Close() {
  std::lock_guard lock(g_mutex);
  g_store.reset();
}

}  // namespace engine
