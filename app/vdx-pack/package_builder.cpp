/*
 * Turns a PackConfig into bundles, asset tables, resources_config.json and a manifest, and later
 * checks files on disk against such a manifest. BuildPackage first expands the config into a plan
 * in memory, then packs the bundles, whose digests go into both the tables and the manifest
 * entries. Tables and resources_config.json follow, and project.manifest is written last because
 * it holds the digests and sizes of the files before it. VerifyPackage takes the reverse path: it
 * validates the entries, maps the names back to disk for the chosen layout and compares. The two
 * sides must agree on the entry format and on where control files lie.
 */
#include "package_builder.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_kind.h"
#include "engine/bundle/bundle_format.h"
#include "engine/io/file_read.h"
#include "engine/io/safe_write.h"
#include "foundation/md5.h"
#include "foundation/xxtea.h"
#include "progress.h"
#include "resources/asset_datas.h"

namespace vdxpack {
namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

struct Kind {
    engine::AssetKind kind;
    std::int16_t code;   // asset-table type code; 0 for kinds the table has no code for
    bool encrypts;       // the configuration's encryption list applies
};

// `where` only prefixes the message; BuildPackage adds the config's name in front of that when it
// rethrows.
Kind KindOf(const std::string& type, const std::string& where) {
    const engine::AssetKindInfo* k = engine::FindAssetKindByPackType(type);
    if (!k) throw std::runtime_error(where + ": unknown asset type \"" + type + "\"");
    return Kind{k->kind, k->tableCode, k->packEncrypts};
}

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name outside A-Z pass
// through unchanged.
std::string Lower(std::string s) {
    for (auto& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

std::string FileMd5(const fs::path& p) {
    auto md5 = VDX::MD5::BuildFileMd5(p.string());
    if (!md5) throw std::runtime_error(p.string() + ": cannot be read for its digest");
    return *md5;
}

// The fixed folder part of a glob ("scripts/ui" for "scripts/ui/*.lua").
std::string GlobBase(const std::string& glob) {
    std::size_t wild = glob.find_first_of("*?[");
    std::size_t slash = glob.rfind('/', wild == std::string::npos ? glob.size() : wild);
    return slash == std::string::npos ? std::string() : glob.substr(0, slash);
}

struct ResolvedAsset {
    std::string relPath;   // source-relative, "/" separated: the asset's full name
    std::string nickName;  // lower case: the table alias and the name inside the bundle
    Kind kind;
};

// A dot before the last slash belongs to a folder, so "a.b/c" comes back unchanged. Only the last
// extension goes: "x.lua.txt" becomes "x.lua".
std::string DropExtension(const std::string& rel) {
    std::size_t slash = rel.rfind('/');
    std::size_t dot = rel.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return rel;
    return rel.substr(0, dot);
}

// A non-empty path wins over the glob and yields exactly one asset; `naming` then has no effect. A
// glob yields one asset per match and ignores nickName. Either way the result is never empty,
// since finding no file throws.
std::vector<ResolvedAsset> Resolve(const AssetSpec& a, const fs::path& root, const std::string& where) {
    Kind kind = KindOf(a.type, where);
    std::vector<ResolvedAsset> out;
    if (!a.path.empty()) {
        if (!fs::is_regular_file(root / a.path))
            throw std::runtime_error(where + ": asset file " + (root / a.path).string() + " does not exist");
        std::string nick = a.nickName.empty() ? fs::path(a.path).stem().string() : a.nickName;
        out.push_back({a.path, Lower(nick), kind});
        return out;
    }
    std::string base = GlobBase(a.glob);
    std::vector<std::string> matches;
    // A missing base folder is not an error of its own: it leaves `matches` empty and ends in the
    // "no file matches" message below.
    if (fs::is_directory(root / base)) {
        for (const auto& e : fs::recursive_directory_iterator(root / base)) {
            if (!e.is_regular_file()) continue;
            // Relative to the source root, not to the base, because the glob is written over such
            // paths; generic_string gives '/' as the separator that the pattern and the slash
            // handling below expect.
            std::string rel = fs::relative(e.path(), root).generic_string();
            if (fnmatch(a.glob.c_str(), rel.c_str(), 0) == 0) matches.push_back(rel);
        }
    }
    if (matches.empty()) throw std::runtime_error(where + ": no file matches \"" + a.glob + "\"");
    // Directory iteration has no specified order; sorting keeps the order of assets in the bundle
    // and the table the same from run to run.
    std::sort(matches.begin(), matches.end());
    for (const auto& rel : matches) {
        std::string nick;
        // A match starts with the base and its '/', and the + 1 skips that slash:
        // "scripts/ui/a.lua" under "scripts/ui" leaves "a.lua".
        std::string inBase = base.empty() ? rel : rel.substr(base.size() + 1);
        if (a.naming == "name") {
            nick = fs::path(rel).stem().string();
        } else if (a.naming == "path") {
            nick = DropExtension(inBase);
        } else {  // module: what the script host asks for, the dotted module name + ".lua"
            nick = inBase;
            std::replace(nick.begin(), nick.end(), '/', '.');
        }
        out.push_back({rel, Lower(nick), kind});
    }
    return out;
}

ordered_json FileEntry(const std::string& name, const std::string& md5, double size) {
    ordered_json f;
    f["Name"] = name;
    f["Md5"] = md5;
    // A float holds whole numbers exactly only up to 16,777,216, so the size of a larger file may
    // be rounded: 20,000,001 is stored as 20,000,000. VerifyPackage allows for this by narrowing
    // the real size the same way.
    f["Size"] = static_cast<float>(size);
    return f;
}

}  // namespace

std::string ReadFile(const fs::path& p) {
    std::string bytes;
    if (!engine::ReadWholeFile(p, bytes)) throw std::runtime_error(p.string() + ": cannot be read");
    return bytes;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::string error;
    if (!engine::SafeWriteFile(p, bytes, &error, {.createParents = true})) throw std::runtime_error(error);
}

BuildResult BuildPackage(const PackConfig& config, const BuildOptions& options) {
    const fs::path bundleRoot =
        options.layout == Layout::Builtin ? options.outDir / "StreamingAssets" : options.outDir;
    const fs::path controlRoot = options.layout == Layout::Builtin ? options.outDir / "Resources" : options.outDir;

    // Resolve every asset first, so that a bad config fails before anything is written.
    struct Planned {
        // Points into the caller's config, which must stay unchanged while the plan is in use.
        const PackageSpec* pkg;
        const BundleSpec* bundle;
        std::vector<ResolvedAsset> assets;
    };
    std::vector<Planned> plan;
    // Covers all packages together, because their bundles are written under one root and would
    // overwrite each other.
    std::set<std::string> bundleNames;
    std::size_t assetTotal = 0;
    // Planning errors are the config's: they name it.
    const std::string configName = config.file.empty() ? std::string("config") : config.file.string();
    try {
    for (const auto& pkg : config.packages) {
        for (const auto& b : pkg.bundles) {
            if (!bundleNames.insert(b.name).second)
                throw std::runtime_error("bundle \"" + b.name + "\" is listed twice");
            Planned p{&pkg, &b, {}};
            // The key is the lower-case nickname plus the kind: "Hero.txt" and "hero.txt" of one
            // type clash, while assets of different kinds may share a name.
            std::set<std::pair<std::string, int>> inBundle;
            for (const auto& a : b.assets) {
                for (auto& r : Resolve(a, options.sourceRoot, "bundle " + b.name)) {
                    if (!inBundle.insert({r.nickName, static_cast<int>(r.kind.kind)}).second)
                        throw std::runtime_error("bundle " + b.name + ": two assets are both named \"" +
                                                 r.nickName + "\" (" + r.relPath + ")");
                    p.assets.push_back(std::move(r));
                }
            }
            assetTotal += p.assets.size();
            plan.push_back(std::move(p));
        }
    }
    // Runs after the whole plan is made, so a bundle may depend on one listed later or in another
    // package.
    for (const auto& p : plan)
        for (const auto& d : p.bundle->depends)
            if (!bundleNames.count(d))
                throw std::runtime_error("bundle " + p.bundle->name + " depends on unknown bundle \"" + d + "\"");
    // In the Candy layout bundles and control files share a root, where a control file written
    // later would replace a bundle of the same name.
    for (const auto& p : plan)
        if (auto clash = ControlFileClash(p.bundle->name, config.packages); !clash.empty())
            throw std::runtime_error("bundle name " + clash);
    } catch (const std::runtime_error& e) {
        // std::filesystem errors derive from std::runtime_error too, so a failed directory walk
        // also gets the config's name in front.
        throw std::runtime_error(configName + ": " + e.what());
    }

    BuildResult result;
    VDX::AssetDatas tables;
    std::map<std::string, std::vector<ordered_json>> groups;  // group -> manifest entries
    // The map sorts by name; this list keeps the order in which groups first receive a file, which
    // is the order used in the manifest.
    std::vector<std::string> groupOrder;
    auto addToGroup = [&](const std::string& group, ordered_json entry) {
        if (!groups.count(group)) groupOrder.push_back(group);
        groups[group].push_back(std::move(entry));
        ++result.files;
    };

    Progress progress("packing", assetTotal, options.quiet);
    {
        for (const auto& p : plan) {
            engine::BundleWriter writer(p.bundle->name);
            writer.SetDependencies(p.bundle->depends);
            auto pkgData = tables.GetPackageData(p.pkg->name, true);
            for (const auto& a : p.assets) {
                std::string bytes = ReadFile(options.sourceRoot / a.relPath);
                // Includes the dot and keeps the case found on disk, so ".lua" in the list does
                // not select a file ending in ".LUA".
                std::string ext = fs::path(a.relPath).extension().string();
                if (a.kind.encrypts &&
                    std::find(config.encrypt.begin(), config.encrypt.end(), ext) != config.encrypt.end()) {
                    // Encryption applies to the single asset before it enters the bundle; the
                    // digest and size taken below describe the finished bundle file.
                    bytes = VDX::XXTEA::VDXResEncrypt(bytes);
                }
                writer.AddAsset(a.nickName, a.kind.kind, std::string_view(bytes));
                progress.Advance(1, a.relPath);
            }
            fs::path bundleFile = bundleRoot / p.bundle->name;
            // A bundle name may contain folders, which have to exist before the writer opens the
            // file.
            fs::create_directories(bundleFile.parent_path());
            std::string error;
            if (!writer.WriteFile(bundleFile.string(), &error))
                throw std::runtime_error(bundleFile.string() + ": " + error);
            std::string md5 = FileMd5(bundleFile);
            // Stays unset, rather than set to an empty list, when the bundle depends on nothing.
            std::optional<std::vector<std::string>> deps;
            if (!p.bundle->depends.empty()) deps = p.bundle->depends;
            // The bundle gets a row of its own with its digest and the bundles it needs. The rows
            // of its assets, added next, name this bundle as their one dependency, which leads
            // from an asset to the file that holds it.
            pkgData->AddAssetUnit(p.bundle->name, Lower(p.bundle->name), 9, deps, md5);
            for (const auto& a : p.assets)
                pkgData->AddAssetUnit(a.relPath, a.nickName, a.kind.code,
                                      std::vector<std::string>{p.bundle->name}, "");
            addToGroup(p.bundle->group.empty() ? p.pkg->group : p.bundle->group,
                       FileEntry(p.bundle->name, md5, static_cast<double>(fs::file_size(bundleFile))));
            ++result.bundles;
        }
    }
    result.assets = assetTotal;

    // Asset tables: one per package. The manifest names them as they lie in an
    // installed package (<P>/<P>.bytes) whatever the layout.
    for (const auto& pkg : config.packages) {
        auto data = tables.GetPackageData(pkg.name, true);
        std::string bytes = data->GetSerializeData()->Serialize();
        std::string manifestName = pkg.name + "/" + pkg.name + ".bytes";
        // For a package "hall", Builtin writes Resources/hall.bytes while the manifest still says
        // "hall/hall.bytes". Located undoes this mapping when verifying, so change both together.
        fs::path file = options.layout == Layout::Builtin ? controlRoot / (pkg.name + ".bytes")
                                                          : controlRoot / manifestName;
        WriteFile(file, bytes);
        addToGroup(pkg.group, FileEntry(manifestName, FileMd5(file), static_cast<double>(bytes.size())));
    }

    ordered_json rc;
    rc["resVersion"] = config.resVersion;
    rc["packages"] = ordered_json::array();
    for (const auto& pkg : config.packages) rc["packages"].push_back(pkg.name);
    rc["p"] = config.p;
    rc["r"] = config.r;
    rc["c"] = config.c;
    std::string rcText = rc.dump(2);
    fs::path rcFile = controlRoot / "resources_config.json";
    WriteFile(rcFile, rcText);
    // This file belongs to no single package and goes to the first one's group. front() requires
    // at least one package in the config.
    addToGroup(config.packages.front().group,
               FileEntry("resources_config.json", FileMd5(rcFile), static_cast<double>(rcText.size())));

    ordered_json manifest;
    manifest["DataList"] = ordered_json::array();
    manifest["GroupList"] = ordered_json::array();
    for (const auto& g : groupOrder) {
        ordered_json gj;
        gj["Name"] = g;
        gj["DataList"] = groups[g];
        // The flat list repeats the grouped entries in the same order, so both lists of a fresh
        // manifest describe the same files.
        for (const auto& f : groups[g]) manifest["DataList"].push_back(f);
        manifest["GroupList"].push_back(std::move(gj));
    }
    // The manifest has no entry for itself, since it would have to contain its own digest. If an
    // earlier step throws, this line is not reached and no new manifest is written.
    WriteFile(controlRoot / "project.manifest", manifest.dump(2));
    progress.Finish();  // complete only once every file is written
    return result;
}

namespace {

// One manifest entry as verify needs it; a malformed one is refused by its
// place in the manifest, so that "0 files checked" never passes for a broken file.
std::tuple<std::string, std::string, double> Entry(const nlohmann::json& f, const std::string& where) {
    auto bad = [&](const std::string& what) { return std::runtime_error(where + ": " + what); };
    if (!f.is_object()) throw bad("is not an object");
    // The name is checked first because the later messages quote it.
    if (!f.contains("Name") || !f["Name"].is_string() || f["Name"].get<std::string>().empty())
        throw bad("has no \"Name\"");
    const std::string name = f["Name"].get<std::string>();
    if (!f.contains("Md5") || !f["Md5"].is_string()) throw bad("(" + name + ") has no \"Md5\"");
    const std::string md5 = f["Md5"].get<std::string>();
    // VerifyPackage compares digests as plain text, so upper-case digits would look like a changed
    // file; they are refused here instead.
    if (md5.size() != 32 || md5.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw bad("(" + name + ") \"Md5\" is not 32 lower-case hex digits");
    if (!f.contains("Size") || !f["Size"].is_number() || f["Size"].get<double>() < 0)
        throw bad("(" + name + ") \"Size\" is not a size");
    return {name, md5, f["Size"].get<double>()};
}

// Where a manifest name lies on disk: as named in a package directory; in a
// game directory the control files are under Resources/ (<P>/<P>.bytes as
// <P>.bytes) and the bundles under StreamingAssets/.
fs::path Located(const fs::path& root, const std::string& name, Layout layout) {
    if (layout == Layout::Candy) return root / name;
    if (name == "resources_config.json" || name == "project.manifest") return root / "Resources" / name;
    std::size_t slash = name.find('/');
    // Requires exactly one slash and a file named after its folder: "hall/hall.bytes" is a table,
    // while "hall/ui.bytes" and "hall/ui/hall.bytes" count as bundles.
    if (slash != std::string::npos && name.find('/', slash + 1) == std::string::npos &&
        name.substr(slash + 1) == name.substr(0, slash) + ".bytes")
        return root / "Resources" / name.substr(slash + 1);
    return root / "StreamingAssets" / name;
}

}  // namespace

// Faults in the manifest itself throw, while faults in the listed files are collected, at most one
// per file, so that one bad file does not hide the rest.
std::vector<VerifyProblem> VerifyPackage(const fs::path& root, const fs::path& manifestPath, bool quiet,
                                         std::size_t* checked, Layout layout) {
    nlohmann::json manifest;
    try {
        // JSON exceptions do not derive from std::runtime_error, so they are converted below to
        // the type the header promises; ReadFile's own error already names the file and passes
        // through.
        manifest = nlohmann::json::parse(ReadFile(manifestPath));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(manifestPath.string() + ": not a manifest: " + e.what());
    }
    const std::string where = manifestPath.string();
    if (!manifest.is_object()) throw std::runtime_error(where + ": not a manifest: not a JSON object");
    // Every group's files (the flat list may be stale); a name listed twice is checked once.
    std::vector<std::tuple<std::string, std::string, double>> files;
    std::set<std::string> seen;
    auto take = [&](const nlohmann::json& list, const std::string& listName) {
        if (!list.is_array()) throw std::runtime_error(where + ": " + listName + " is not a list");
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto entry = Entry(list[i], where + ": " + listName + " entry " + std::to_string(i));
            // Comes after Entry has validated the item, so a malformed repeat still throws. Of two
            // valid entries with one name, the first one's digest and size count.
            if (!seen.insert(std::get<0>(entry)).second) continue;
            files.push_back(std::move(entry));
        }
    };
    if (manifest.contains("GroupList") && !manifest["GroupList"].is_array())
        throw std::runtime_error(where + ": \"GroupList\" is not a list");
    // A missing or empty GroupList falls back to the flat DataList.
    if (manifest.contains("GroupList") && !manifest["GroupList"].empty()) {
        const auto& groups = manifest["GroupList"];
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto& group = groups[g];
            std::string label = "group " + std::to_string(g);
            if (!group.is_object()) throw std::runtime_error(where + ": " + label + " is not an object");
            if (group.contains("Name") && group["Name"].is_string()) label = "group " + group["Name"].get<std::string>();
            // A group without a DataList adds nothing, whereas one whose DataList is not an array
            // is refused by `take`.
            take(group.value("DataList", nlohmann::json::array()), label);
        }
    } else {
        take(manifest.value("DataList", nlohmann::json::array()), "DataList");
    }
    if (files.empty()) throw std::runtime_error(where + ": the manifest lists no files");

    std::vector<VerifyProblem> problems;
    Progress progress("verifying", files.size(), quiet);
    for (const auto& [name, md5, size] : files) {
        // Advances before the checks, so files that leave the loop early through `continue` are
        // counted too.
        progress.Advance(1, name);
        // Must come before the name is joined to the root: ".." parts would climb out of it, and
        // an absolute path on the right of operator/ replaces the root altogether.
        if (!IsSafeRelativePath(name)) {
            problems.push_back({name, "name leaves the package directory"});
            continue;
        }
        fs::path p = Located(root, name, layout);
        if (!fs::is_regular_file(p)) {
            problems.push_back({name, "missing"});
            continue;
        }
        if (FileMd5(p) != md5) {
            problems.push_back({name, "md5 differs"});
            continue;
        }
        // Reached only when the digest matches, so a difference here points at the manifest's Size
        // rather than at the file's content.
        if (static_cast<float>(fs::file_size(p)) != static_cast<float>(size))
            problems.push_back({name, "size differs"});
    }
    progress.Finish();
    // Counts distinct names, including those reported as problems.
    if (checked) *checked = files.size();
    return problems;
}

}  // namespace vdxpack
