/*
 * Decides which directory packages are loaded from and whether a package on disk can be used. The
 * shared flag isCandyRes switches LoadABPath between the streaming assets and a directory under
 * the persistent data path, so InitCandyName has to run before bundle paths are built. A package
 * check goes from cheap to costly: the control files exist, the configuration fits the base one,
 * and then, if asked for, the MD5 of the files in the manifest matches. The name helpers at the
 * end work on text alone.
 */
#include "resources/res_kit_util.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/application.h"
#include "foundation/md5.h"
#include "resources/builtin_glue.h"
#include "resources/res_log.h"

namespace VDX {

namespace fs = std::filesystem;

namespace {

// Only a dot after the last slash counts: "a/b.json" gives "a/b", while "a.d/b" is returned
// unchanged.
std::string StripExtension(const std::string& fileName) {
  auto slash = fileName.find_last_of('/');
  auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName;
  return fileName.substr(0, dot);
}

// True means that the directory was there. Removal errors go into ec and are not reported.
bool RemoveTree(const std::string& dir) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return false;
  fs::remove_all(dir, ec);
  return true;
}

std::string ReplaceAll(std::string s, const std::string& what, const std::string& with) {
  // An empty pattern is found at every position, so the loop would not end.
  if (what.empty()) return s;
  std::size_t pos = 0;
  while ((pos = s.find(what, pos)) != std::string::npos) {
    s.replace(pos, what.size(), with);
    // Steps over the inserted text, so a replacement that contains the pattern is not replaced
    // again.
    pos += with.size();
  }
  return s;
}

}  // namespace

// The flag is set before logging because LoadABPath depends on it.
bool ResKitUtil::InitCandyName(bool isCandy) {
  isCandyRes = isCandy;
  if (isDebugBuild)
    reslog::DebugInfo(std::string("*** AB 加载目录: ") + (isCandy ? "True" : "False") + " " + LoadABPath());
  return isCandy;
}

std::string ResKitUtil::LoadABPath() { return isCandyRes ? CandyPath() : DefaultABPath(); }
std::string ResKitUtil::DefaultABPath() { return engine::Application::streamingAssetsPath(); }
std::string ResKitUtil::CandyPath() { return (fs::path(engine::Application::persistentDataPath()) / HOT_CANDY).string(); }
// The suffix is added to the directory name, which makes this a sibling of CandyPath and not a
// child. Deleting either directory leaves the other alone.
std::string ResKitUtil::CandyDownPath() { return CandyPath() + "_down"; }

bool ResKitUtil::DeleteCandyDir() { return RemoveTree(CandyPath()); }
bool ResKitUtil::DeleteDownDir() { return RemoveTree(CandyDownPath()); }

std::optional<std::string> ResKitUtil::LoadTextFromPath(const std::string& fileName,
                                                        const std::optional<std::string>& fromPath) {
  // No path, or the streaming assets path, means the built-in text assets, which are looked up
  // without the extension: "project.manifest" is asked for as "project". Any other path is read
  // from disk, where a file that cannot be opened gives null and an empty one gives an empty
  // string.
  if (!fromPath || *fromPath == engine::Application::streamingAssetsPath())
    return builtin::LoadText(StripExtension(fileName));
  std::ifstream f(*fromPath + "/" + fileName, std::ios::binary);
  if (!f) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Missing or empty text gives null, but text that does not parse gives a default configuration. A
// result that is not null therefore does not prove that the file was readable.
ResConfigPtr ResKitUtil::LoadResConfig(const std::optional<std::string>& targetPath) {
  auto text = LoadTextFromPath(ResConfig::RES_CONFIG_NAME + ".json", targetPath);
  if (!text || text->empty()) {
    reslog::DebugInfo("LoadResConfig ! file: " + targetPath.value_or("") + " 不存在!!!");
    return nullptr;
  }
  auto data = ResConfigData::FromJson(*text);
  if (!data) {
    reslog::DebugError("LoadResConfig 格式化转换错误!!!不应该出现的情况!!!");
    return std::make_shared<ResConfig>();
  }
  return std::make_shared<ResConfig>(data.get());
}

ResConfigPtr ResKitUtil::getCandyConfig() {
  std::error_code ec;
  if (!fs::is_directory(CandyPath(), ec)) return nullptr;
  return LoadResConfig(CandyPath());
}

ProjectManifestPtr ResKitUtil::LoadProjectManifest(const std::optional<std::string>& targetPath) {
  const std::string name = "project.manifest";
  auto text = LoadTextFromPath(name, targetPath);
  if (!text) {
    reslog::DebugError("LoadProjectManifest Error! file: " + targetPath.value_or("") + "/" + name + " 不存在!!!");
    return nullptr;
  }
  auto m = ProjectManifest::Parse(*text);
  if (!m) {
    // Unreadable manifests count as missing for every check built on them.
    reslog::DebugError("LoadProjectManifest Error! file: " + targetPath.value_or("") + "/" + name + " 不存在!!!");
    return nullptr;
  }
  m->ReSetDataList();
  return m;
}

// All three must be regular files; with a DEFAULT_GROUP of g the last is g/g.bytes. File-system
// errors count as missing and do not throw.
bool ResKitUtil::CheckCandyConfigFileExists(const std::string& targetPath) {
  std::error_code ec;
  // Files, not just names: a directory in a control file's place is no package.
  return fs::is_regular_file(targetPath + "/project.manifest", ec) &&
         fs::is_regular_file(targetPath + "/resources_config.json", ec) &&
         fs::is_regular_file(targetPath + "/" + DEFAULT_GROUP + "/" + DEFAULT_GROUP + ".bytes", ec);
}

bool ResKitUtil::CheckProjectManifest(const ProjectManifest* projectManifest, const std::string& targetPath,
                                      bool check_all) {
  // An empty list fails too, since a manifest with nothing to check would otherwise pass.
  if (!projectManifest || projectManifest->DataList.empty()) {
    reslog::DebugInfo("MD5 验证失败! -> " + targetPath);
    return false;
  }
  bool ok = true;
  for (const auto& file : projectManifest->DataList) {
    // A manifest entry that would leave the package directory is a failure, never a read.
    bool good = IsSafeRelativeName(file.Name);
    if (good) {
      std::string path = (fs::path(targetPath) / file.Name).string();
      std::error_code ec;
      good = fs::is_regular_file(path, ec);
      if (good) {
        auto digest = MD5::BuildFileMd5(path);
        // A file whose digest cannot be computed counts as bad. The digests are compared as plain
        // text, so the case of the hex digits matters.
        good = digest && *digest == file.Md5;
      }
    }
    if (!good) {
      reslog::DebugError("MD5 验证失败! file: " + file.Name + " -> " + targetPath);
      ok = false;
      // With check_all the loop goes on so that each bad file is logged; the result is false
      // either way.
      if (!check_all) return false;
    }
  }
  reslog::DebugInfo(std::string("MD5 验证") + (ok ? "成功" : "失败") + "! -> " + targetPath);
  return ok;
}

bool ResKitUtil::CheckCandyAvailable(const std::string& targetPath, const ResConfig* baseConfig, bool checkMD5,
                                     bool check_all) {
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  if (!CheckCandyConfigFileExists(targetPath)) {
    reslog::DebugInfo("** candy 不可用, 配置文件不存在: " + targetPath + ", 检查耗时 " + elapsed() + " 毫秒");
    return false;
  }
  auto config = LoadResConfig(targetPath);
  // The package must share the base's baseVersion and have versions of at least 2. With base 1, a
  // package of base 1 and versions 1 is refused, and one with versions 2 passes.
  bool usable = config && baseConfig && config->baseVersion == baseConfig->baseVersion && config->versions >= 2;
  if (usable && checkMD5) {
    auto manifest = LoadProjectManifest(targetPath);
    // The manifest may be null here; CheckProjectManifest takes that as a failure.
    usable = CheckProjectManifest(manifest.get(), targetPath, check_all);
  }
  reslog::DebugInfo(std::string("** candy ") + (usable ? "" : "不") + "可用, resVersion = " +
                    (config ? config->resVersion : std::string()) + ", 检查耗时 " + elapsed() + " 毫秒");
  return usable;
}

bool ResKitUtil::CheckCandyDownAvailable(const std::string& targetPath, const ResConfig* baseConfig, bool checkMD5,
                                         bool check_all) {
  if (!CheckCandyConfigFileExists(targetPath)) {
    reslog::DebugInfo("** candy_down 不可用, 配置文件不存在: " + targetPath);
    return false;
  }
  auto config = LoadResConfig(targetPath);
  // Unlike CheckCandyAvailable, this sets no minimum for versions, so a package with versions 1
  // can pass.
  bool usable = config && baseConfig && config->baseVersion == baseConfig->baseVersion;
  if (usable && checkMD5) {
    auto manifest = LoadProjectManifest(targetPath);
    usable = CheckProjectManifest(manifest.get(), targetPath, check_all);
  }
  reslog::DebugInfo(std::string("** candy_down ") + (usable ? "" : "不") + "可用, resVersion = " +
                    (config ? config->resVersion : std::string()));
  return usable;
}

std::string ResKitUtil::AssetBundleName2Url(const std::string& name) { return LoadABPath() + "/" + name; }

// With streaming assets at /app/assets, "/app/assets/ui/a" gives "ui/a". Text that contains
// neither root comes back unchanged.
std::string ResKitUtil::AssetBundleUrl2Name(const std::string& url) {
  std::string s = ReplaceAll(url, engine::Application::streamingAssetsPath() + "/", "");
  return ReplaceAll(s, engine::Application::persistentDataPath() + "/", "");
}

// The first directory wins, then the stem of a .bytes file, then the default: "ui/a.bytes" and
// "ui.bytes" both give "ui", and plain "ui" gives DEFAULT_GROUP.
std::string ResKitUtil::GetPackageName(const std::string& fileName) {
  auto slash = fileName.find('/');
  if (slash != std::string::npos) return fileName.substr(0, slash);
  const std::string ext = ".bytes";
  if (fileName.size() >= ext.size() && fileName.compare(fileName.size() - ext.size(), ext.size(), ext) == 0)
    return ReplaceAll(fileName, ext, "");
  return DEFAULT_GROUP;
}

// Both kinds of slash separate parts on every platform. Only a whole part equal to ".." is
// refused, so "a/../b" fails and "a..b" passes.
bool ResKitUtil::IsSafeRelativeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find('\0') != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  std::size_t start = 0;
  // The bound includes size() because a trailing slash puts start there: for "a/" the last part is
  // empty and the loop then ends.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace VDX
