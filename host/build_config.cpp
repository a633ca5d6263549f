/*
 * Reads the build configuration from JSON and writes it back for the build tools. On first use
 * OnSingletonInit loads the text and hands it to BuildFrom, which parses it into config through
 * ApplyJson and then copies values to the flat fields. WriteBuildConfig goes the other way, from
 * config through to_json to a file.
 */
#include "host/build_config.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/assets/assets.h"
#include "engine/io/safe_write.h"
#include "engine/io/resources.h"

namespace VDX {

void to_json(nlohmann::ordered_json& j, const BuildConfigData& d) {
  j = nlohmann::ordered_json{
      {"debug", d.debug},
      {"pkgType", static_cast<std::int32_t>(d.pkgType)},
      {"versionName", d.versionName},
      {"versionCode", d.versionCode},
      {"packageName", d.packageName},
      {"optional", d.optional},
  };
}

void ApplyJson(const nlohmann::json& j, BuildConfigData& d) {
  if (!j.is_object()) throw std::runtime_error("build_config: the JSON text is not an object");
  // Fields are assigned in this order, so a wrong type throws with the earlier ones already
  // changed: a string in versionCode leaves debug, pkgType and versionName overwritten. A key
  // holding null throws too; it does not count as missing.
  if (auto it = j.find("debug"); it != j.end()) d.debug = it->get<bool>();
  if (auto it = j.find("pkgType"); it != j.end()) d.pkgType = static_cast<PackageType>(it->get<std::int32_t>());
  if (auto it = j.find("versionName"); it != j.end()) d.versionName = it->get<std::string>();
  if (auto it = j.find("versionCode"); it != j.end()) d.versionCode = it->get<std::int32_t>();
  if (auto it = j.find("packageName"); it != j.end()) d.packageName = it->get<std::string>();
  if (auto it = j.find("optional"); it != j.end()) d.optional = it->get<std::string>();
}

void BuildConfig::BuildFrom(const std::string& jsonText) {
  versionName = "1.0.1";
  versionCode = 2;
  packageName = engine::Application::identifier();
  // Starts from the defaults, since ApplyJson skips missing keys and would keep values from an
  // earlier call.
  config = BuildConfigData{};
  ApplyJson(nlohmann::json::parse(jsonText), config);
  debug = config.debug;
  pkgType = config.pkgType;
  packageName = config.packageName;
  versionName = config.versionName;
  versionCode = config.versionCode;
}

void BuildConfig::OnSingletonInit() {
  auto text = engine::Resources::Load<engine::TextAsset>(kResourceName);
  if (!text) throw std::runtime_error("build_config: built-in text resource \"build_config\" not found");
  // Copied out first, so the text outlives the asset unloaded next.
  std::string body = text->text();
  engine::Resources::UnloadAsset(text.get());
  BuildFrom(body);
}

void BuildConfig::WriteBuildConfig() const {
  // Only config is written; changing the flat debug or pkgType alone does not reach the file.
  nlohmann::ordered_json j = config;
  std::filesystem::path path = std::filesystem::path(engine::Application::streamingAssetsPath()) /
                               (std::string(kResourceName) + ".json");
  std::string error;
  if (!engine::SafeWriteFile(path, j.dump(4), &error, {.createParents = true}))
    throw std::runtime_error("build_config: " + error);
}

}  // namespace VDX
