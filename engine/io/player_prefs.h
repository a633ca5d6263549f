// Player preferences: small text, integer and float values by key, kept in a
// SQLite database under the persistent data directory ("player_prefs.db").
//
// Writes are held in memory until Save(), which commits them in one durable
// transaction (synchronous=FULL): a process killed right after Save() returns
// loses nothing that was saved. Values not yet saved are written when the
// player shuts down. A database that cannot be opened or read is reported in
// the log and replaced by a fresh store; the bad file is kept beside it with
// the suffix ".corrupt" for inspection.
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
  // logs) when the database could not be written; the changes stay pending.
  static bool Save();

  // The database file of the store in use (opens it when needed).
  static std::string StorePath();
  // Saves pending changes and closes the store; the next call reopens it.
  static void Close();
};

}  // namespace engine
