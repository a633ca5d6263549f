/*
 * Reads, checks and saves the resource version and package list, and turns file names into group
 * numbers. Building a ResConfig from ResConfigData checks the version text and derives the three
 * numbers from it, whereas FromJsonDirect takes all fields as stored. LoadResConfig prefers the
 * cached configuration and falls back to the built-in one.
 */
#include "resources/res_config.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/io/file_read.h"
#include "engine/io/safe_write.h"
#include "resources/builtin_glue.h"
#include "resources/res_log.h"

namespace VDX {

namespace {

// A missing key, a null or an unsuitable type leaves the output untouched, so the caller's default
// survives. Numbers are converted and not refused: 1.9 read into an integer becomes 1.
template <class T>
void Take(const nlohmann::json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  try {
    out = it->get<T>();
  } catch (const nlohmann::json::exception&) {
    // A value of another type leaves the field at its default.
  }
}

// Entries that are not strings are dropped and the rest keep their order: ["a", 1, "b"] gives a
// and b. A value that is not an array gives an empty list.
std::vector<std::string> StringList(const nlohmann::json& j, const char* key) {
  std::vector<std::string> out;
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return out;
  for (const auto& v : *it)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::string text;
  if (!engine::ReadWholeFile(path, text)) return std::nullopt;
  return text;
}

}  // namespace

// ---- ResConfigData ----

std::shared_ptr<ResConfigData> ResConfigData::FromJson(const std::string& text) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value,
  // tested on the next line.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  auto d = std::make_shared<ResConfigData>();
  Take(j, "resVersion", d->resVersion);
  d->packages = StringList(j, "packages");
  Take(j, "p", d->p);
  Take(j, "r", d->r);
  Take(j, "c", d->c);
  return d;
}

std::string ResConfigData::ToJson() const {
  nlohmann::ordered_json j;
  j["resVersion"] = resVersion;
  j["packages"] = packages;
  j["p"] = p;
  j["r"] = r;
  j["c"] = c;
  return j.dump();
}

// ---- ResConfig ----

ResConfig::ResConfig() = default;

ResConfig::ResConfig(const ResConfigData* data) {
  ResConfigData defaults;
  const ResConfigData& d = data ? *data : defaults;
  // A version that fails the check leaves the whole object at its defaults, package list included.
  // A null pointer is treated like default data and goes through the same check.
  if (!IsResVersion(d.resVersion)) {
    reslog::DebugError("ResConfig Error! resVersion = " + d.resVersion);
    return;
  }
  resVersion = d.resVersion;
  auto v = ConvertResVersion(d.resVersion);
  baseVersion = v[0];
  versionCode = v[1];
  versions = v[2];
  packages = d.packages;
}

bool ResConfig::IsResVersion(const std::string& text) {
  // Three non-empty all-digit parts split at "." is exactly what the pattern
  // "^\d+.\d+.\d+$" admits after the split, so the pattern is checked by hand:
  // a regex engine recurses per character and a long text from a package's
  // configuration would exhaust the stack.
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    // "1.02.300" passes with the parts 1, 2 and 300. "1.2" fails for having two parts, "1.2." for
    // its empty last part, and "0.1.2" because each part must be at least 1.
    std::size_t dot = text.find('.', start);
    std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    // Leading zeros do not count against the range, as in an Int16 parse.
    std::size_t first = part.find_first_not_of('0');
    std::string digits = first == std::string::npos ? "0" : part.substr(first);
    // Capping the length first means stol cannot overflow: five digits reach at most 99999, and
    // the range check below rejects what exceeds 32767. A part made only of zeros becomes "0" and
    // fails there too.
    if (digits.size() > 5) return false;
    long v = std::stol(digits);
    if (v < 1 || v > 32767) return false;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 3;
}

std::array<std::int32_t, 3> ResConfig::ConvertResVersion(const std::string& text) {
  std::array<std::int32_t, 3> out{1, 1, 1};
  // Invalid text gives 1, 1, 1. Past this check both dots exist and each part fits, so the
  // conversions below cannot throw. For "1.20.3" the dots are at 1 and 4, and the middle part is
  // the two characters from position 2.
  if (!IsResVersion(text)) return out;
  std::size_t a = text.find('.');
  std::size_t b = text.find('.', a + 1);
  out[0] = std::stoi(text.substr(0, a));
  out[1] = std::stoi(text.substr(a + 1, b - a - 1));
  out[2] = std::stoi(text.substr(b + 1));
  return out;
}

std::shared_ptr<ResConfig> ResConfig::FromJsonDirect(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  auto c = std::make_shared<ResConfig>();
  Take(j, "resVersion", c->resVersion);
  Take(j, "baseVersion", c->baseVersion);
  Take(j, "versionCode", c->versionCode);
  Take(j, "versions", c->versions);
  c->packages = StringList(j, "packages");
  return c;
}

std::string ResConfig::ToJson() const {
  nlohmann::ordered_json j;
  j["resVersion"] = resVersion;
  j["baseVersion"] = baseVersion;
  j["versionCode"] = versionCode;
  j["versions"] = versions;
  j["packages"] = packages;
  return j.dump();
}

// ---- ResConfigUitl ----

ResConfigPtr ResConfigUitl::LoadResConfig() {
  // A cache that is missing, empty or malformed gives null and so falls through to the built-in
  // configuration.
  if (auto c = LoadCacheConfig()) return c;
  return LoadResourcesConfig();
}

ResConfigPtr ResConfigUitl::LoadCacheConfig() {
  // With no directory set, the path built below would start at the file system root.
  if (CacheConfigDir.empty()) return nullptr;
  auto text = ReadFile(CacheConfigDir + "/" + RES_CONFIG_NAME + ".json");
  if (!text || text->empty()) return nullptr;
  return ResConfig::FromJsonDirect(*text);
}

ResConfigPtr ResConfigUitl::LoadResourcesConfig() {
  auto text = builtin::LoadText(RES_CONFIG_NAME);
  if (!text || text->empty()) return nullptr;
  return ResConfig::FromJsonDirect(*text);
}

void ResConfigUitl::SaveResConfig(const ResConfig& config) {
  namespace fs = std::filesystem;
  std::string json = config.ToJson();
  const std::string targets[] = {engine::Application::streamingAssetsPath() + "/" + RES_CONFIG_NAME + ".json",
                                 engine::Application::dataPath() + "/Resources/" + RES_CONFIG_NAME + ".json"};
  // The two copies are written independently: a failure is logged and does not stop the other, nor
  // does it reach the caller.
  for (const auto& t : targets) {
    std::string error;
    if (!engine::SafeWriteFile(t, json, &error, {.createParents = true}))
      reslog::E("[ResConfigUitl] SaveResConfig failed: " + error);
  }
}

ResConfigPtr ResConfigUitl::EditorLoadResConfig() {
  // The result is never null: without a built-in configuration a default one is returned.
  // Otherwise the version is kept and the package list starts empty.
  auto c = LoadResourcesConfig();
  if (!c) return std::make_shared<ResConfig>();
  c->packages.clear();
  return c;
}

// ---- BundleTools, ResourcesTools ----

std::int32_t BundleTools::getBundleGroupIdx(const std::string& fileName, std::int32_t groupCount) {
  // Sum of UTF-16 code units, from the UTF-8 text.
  std::int64_t sum = 0;
  std::size_t i = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(fileName.data());
  std::size_t n = fileName.size();
  while (i < n) {
    std::uint32_t cp;
    int len;
    unsigned char c = s[i];
    // Each multi-byte branch first checks that enough bytes remain, so a sequence cut off at the
    // end of the name is not read past; its bytes go to the last branch one at a time.
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 0x6 && i + 1 < n) { cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu); len = 2; }
    else if ((c >> 4) == 0xE && i + 2 < n) { cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu); len = 3; }
    else if ((c >> 3) == 0x1E && i + 3 < n) {
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      len = 4;
    } else { cp = 0xFFFD; len = 1; }  // a stray byte reads as the replacement character
    if (cp >= 0x10000) {
      // Code points beyond 16 bits count as their two surrogates. For U+1F600, v is 0xF600, which
      // adds 0xD83D and 0xDE00, together 112189.
      std::uint32_t v = cp - 0x10000;
      sum += 0xD800 + (v >> 10);
      sum += 0xDC00 + (v & 0x3FF);
    } else {
      sum += cp;
    }
    i += static_cast<std::size_t>(len);
  }
  auto total = static_cast<std::int32_t>(sum);
  // A count of zero returns the raw sum and avoids a division by zero. Otherwise "Ab" with 10
  // groups sums to 65 + 98 = 163 and lands in group 3.
  if (groupCount == 0) return total;
  return total % groupCount;
}

std::optional<std::string> ResourcesTools::LoadText(const std::string& path) { return builtin::LoadText(path); }

}  // namespace VDX
