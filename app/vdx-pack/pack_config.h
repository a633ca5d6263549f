#pragma once
// The package description that `vdx-pack build` reads (docs/vdx-pack.md).
#include <filesystem>
#include <string>
#include <vector>

namespace vdxpack {

struct AssetSpec {
    std::string path;      // one source file, relative to the source root ...
    std::string glob;      // ... or a pattern over relative paths ('*' crosses folders)
    std::string type = "TextAsset";
    std::string nickName;  // explicit alias (single file only)
    std::string naming = "name";  // for globs: "name", "module" or "path" (docs/vdx-pack.md)
};

struct BundleSpec {
    std::string name;  // path of the bundle file relative to the load root
    std::string group; // download group; empty: the package's
    std::vector<std::string> depends;
    std::vector<AssetSpec> assets;
};

struct PackageSpec {
    std::string name;
    std::string group = "Default";
    std::vector<BundleSpec> bundles;
};

struct PackConfig {
    std::string resVersion = "1.1.1";
    std::string p = "osx";
    int r = 0;
    int c = 0;
    std::vector<std::string> encrypt;  // extensions (".lua", ".json") put in the envelope
    std::vector<PackageSpec> packages;
    std::filesystem::path file;  // where it was read from, for error messages
};

// Reads and checks a config file; throws std::runtime_error naming the file
// and what is wrong.
PackConfig LoadPackConfig(const std::filesystem::path& file);

// True when a name taken from the config stays inside its root: relative, no
// "." or ".." part, not empty.
bool IsSafeRelativePath(const std::string& name);

// Why a bundle may not have this name (it is one of the files the package
// writes itself: project.manifest, resources_config.json, <P>/<P>.bytes), or
// empty when it may.
std::string ControlFileClash(const std::string& bundleName, const std::vector<PackageSpec>& packages);

}  // namespace vdxpack
