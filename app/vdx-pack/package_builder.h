#pragma once
// Builds a resource package from a source tree and a PackConfig, and checks an
// installed package against its manifest.
#include <filesystem>
#include <string>
#include <vector>

#include "pack_config.h"

namespace vdxpack {

enum class Layout {
    Candy,    // one directory: bundles, tables, resources_config.json, project.manifest
    Builtin,  // a game directory: bundles under StreamingAssets/, control files under Resources/
};

// Whole-file reads and writes for the tool; a write goes through a temporary
// file renamed into place. Both throw std::runtime_error naming the file.
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

struct BuildOptions {
    std::filesystem::path sourceRoot;
    std::filesystem::path outDir;
    Layout layout = Layout::Candy;
    bool quiet = false;
};

struct BuildResult {
    std::size_t bundles = 0;
    std::size_t assets = 0;
    std::size_t files = 0;  // files listed in the manifest
};

// Throws std::runtime_error with a message that names the file at fault.
BuildResult BuildPackage(const PackConfig& config, const BuildOptions& options);

struct VerifyProblem {
    std::string name;    // as listed in the manifest
    std::string reason;  // "missing", "md5 differs", "size differs"
};

// Checks every file of the manifest at `manifestPath` under `root` (a package
// directory, or a game directory for Layout::Builtin). Throws, naming the
// entry, when the manifest cannot be read, lists no file or has a malformed entry.
std::vector<VerifyProblem> VerifyPackage(const std::filesystem::path& root,
                                         const std::filesystem::path& manifestPath, bool quiet,
                                         std::size_t* checked = nullptr, Layout layout = Layout::Candy);

}  // namespace vdxpack
