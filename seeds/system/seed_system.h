// The static facade of the seed package: the scripts install their functions and
// flags here, call Init once, and ask for the deal of every game.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/coroutine.h"
#include "engine/core/object.h"
#include "seeds/config/seed_enums.h"

namespace SolitaireSeed {

class SeedSetting;
class Versions;
class SeedModel;
class SeedConfigModel;
class DynamicDifficultyModel;

class SeedSystem {
 public:
  SeedSystem() = delete;

  // ---- set by the scripts before Init ----
  static bool CanUsePacakeConfig;
  static bool IsDebug;
  // (event name, data text)
  static std::function<void(const std::string&, const std::string&)> TaEventFunc;
  // key -> text; a script answer of nil reads as ""
  static std::function<std::string(const std::string&)> GetConstantFunc;
  static std::function<int32_t()> GetTodayCountFunc;
  // file name -> text, or nullopt when the scripts have no such file
  static std::function<std::optional<std::string>(const std::string&)> LoadTextFileFunc;
  // Filled by Init; reads as null once its object is destroyed.
  static engine::Ref<SeedSetting> Setting;

  // ---- state ----
  static bool init;
  static std::shared_ptr<::SolitaireSeed::Versions> Versions;
  static std::shared_ptr<::SolitaireSeed::SeedModel> SeedModel;
  static std::shared_ptr<SeedConfigModel> ConfigModel;
  static std::shared_ptr<DynamicDifficultyModel> DynamicModel;
  static ESeedType curSeedType;

  // ---- services used by the rest of the package ----
  static std::string GetConstant(const std::string& key);
  static int32_t GetTodayCount();
  // The scripts' loader when installed, else the built-in text resource; nullopt
  // when neither has the file.
  static std::optional<std::string> LoadTextFile(const std::string& name);
  static void TaEvent(const std::string& name, const std::string& data);
  // Runs a frame-stepped routine on the Setting component; throws
  // std::logic_error when Setting is not filled yet.
  static engine::Coroutine StartCoroutine(engine::Task routine);

  // ---- start-up and seeds ----
  static void Init();
  static bool IsOpen();
  static std::string GetSolitaireNor1Seed(int32_t layerFlag, float layer, int32_t lineFlag,
                                          int32_t totalEnterCount, int32_t todayEnterCount,
                                          bool bUseNewUserSeed);
  static std::string GetSolitaireNor3Seed(int32_t layerFlag, float layer, int32_t lineFlag,
                                          int32_t totalEnterCount, int32_t todayEnterCount);
  static std::string GetSolitaireCha1Seed(int32_t dateId, int32_t rankId);
  static std::string GetSolitaireCha3Seed(int32_t dateId);
  static std::string GetSeed(EGameType type, EDraw draw, int32_t layerFlag, float layer,
                             int32_t lineFlag, int32_t totalEnterCount, int32_t todayEnterCount,
                             bool bUseNewUserSeed);
  static std::string GetSeed(EGameType type, EDraw draw, int32_t drawIndex);
  static void PlaySeed(const std::string& seedId);
  static void OnGameEnd(const std::string& result, int32_t step, int32_t magic);
  static std::string RandomSeed(int64_t seed);

  // Drops every model, flag and function and recreates empty models, as a fresh
  // start of the app would. The host calls it when it tears the script
  // environment down; tests use it between cases.
  static void Reset();

  // Ticks (100 ns units since 0001-01-01) of the current local date and time.
  static int64_t LocalNowTicks();

  // Points the models' services at this facade's flags and functions.
  static void WireServices();

 private:
  static std::string GetSolitaireChaSeed(EDraw draw, int32_t dateId, int32_t rankId);
};

}  // namespace SolitaireSeed
