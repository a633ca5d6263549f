// Player preferences: small text, integer and float values by key, kept in a
// SQLite database under the persistent data directory ("player_prefs.db").
//
// Writes are held in memory until Save(), which commits them in one durable
// transaction (synchronous=FULL): a process killed right after Save() returns
// loses nothing that was saved. Values not yet saved are written when the
// player shuts down.
//
// Only a file SQLite itself calls corrupt or not a database is set aside (kept
// beside it as ".corrupt", or ".corrupt.N" when an older one is there) and
// replaced by a fresh store. A store another process holds is waited for up
// to two seconds; a busy, read-only or full store is never touched: its values
// are read when possible, and Save() returns false for the rest of the run,
// since nothing reaches the disk.
//
// The store follows the current player's persistent data path; with no player
// running it uses Application::persistentDataPath() at the time of first use.
#pragma once
#include <string>

namespace engine {

class PlayerPrefs {
 public:
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  // A key exists whatever the type of its value; a getter of another type
  // returns its default for it.
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Durable commit of every change since the last save. Returns false (and
  // logs) whenever the changes are not on disk; they stay pending.
  static bool Save();

  // The database file of the store in use (opens it when needed).
  static std::string StorePath();
  // Saves pending changes and closes the store; the next call reopens it.
  static void Close();
};

}  // namespace engine
