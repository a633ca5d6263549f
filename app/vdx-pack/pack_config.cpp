/*
 * Turns a JSON package config into a PackConfig, refusing it at the first thing found wrong.
 * LoadPackConfig reads the file, Parse walks packages, bundles and assets from the outside in, and
 * small typed getters supply a default for an absent key and fail on a value of the wrong kind.
 * Failures leave as runtime_error with the file's path in front. Names are checked as they are
 * read, but clashes with the package's own files wait until all packages are known.
 */
#include "pack_config.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace vdxpack {
namespace {

using nlohmann::json;

// Throws a runtime_error, which the json::exception handlers of LoadPackConfig let pass, so the
// path is put in front just once.
[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
    throw std::runtime_error(file.string() + ": " + what);
}

std::string Str(const json& j, const char* key, const std::string& def, const std::filesystem::path& f,
                const std::string& where) {
    // Absent is different from null: a missing key takes the default, a null value is refused. If
    // `j` is not an object, contains gives false, so the default applies and the caller's own
    // checks have to reject it.
    if (!j.contains(key)) return def;
    if (!j[key].is_string()) Fail(f, where + "\"" + key + "\" must be a string");
    return j[key].get<std::string>();
}

std::vector<std::string> StrList(const json& j, const char* key, const std::filesystem::path& f,
                                 const std::string& where) {
    std::vector<std::string> out;
    if (!j.contains(key)) return out;
    if (!j[key].is_array()) Fail(f, where + "\"" + key + "\" must be an array of strings");
    for (const auto& e : j[key]) {
        if (!e.is_string()) Fail(f, where + "\"" + key + "\" must be an array of strings");
        out.push_back(e.get<std::string>());
    }
    return out;
}

// An integer that fits an int; a wrapped value would reach the game unnoticed.
int Int(const json& j, const char* key, int def, const std::filesystem::path& f) {
    if (!j.contains(key)) return def;
    const json& v = j[key];
    if (!v.is_number_integer()) Fail(f, std::string("\"") + key + "\" must be an integer");
    // Unsigned values are compared as unsigned, since reading 18446744073709551615 as a signed
    // 64-bit number would give -1 and pass. 3000000000 is refused here, and 1.0 already above
    // because it is a float.
    const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= std::uint64_t(INT32_MAX)
                                             : v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
    if (!fits) Fail(f, std::string("\"") + key + "\" is out of range (" + v.dump() + ")");
    return v.get<int>();
}

PackConfig Parse(const json& j, const std::filesystem::path& file);

}  // namespace

// Returns the reason, or an empty string when there is no clash. A package `base` reserves
// base/base.bytes, whichever package the bundle is in.
std::string ControlFileClash(const std::string& bundleName, const std::vector<PackageSpec>& packages) {
    if (bundleName == "project.manifest" || bundleName == "resources_config.json")
        return "\"" + bundleName + "\" is the name of a file the package writes itself";
    for (const auto& pkg : packages)
        if (bundleName == pkg.name + "/" + pkg.name + ".bytes")
            return "\"" + bundleName + "\" is the asset table of package " + pkg.name;
    return {};
}

// Works on the text alone, without looking at the disk. The parts between slashes are tested one
// by one, so a/../b, ./a and a//b are refused while a/..b passes.
bool IsSafeRelativePath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    std::stringstream ss(name);
    std::string part;
    while (std::getline(ss, part, '/')) {
        if (part.empty() || part == "." || part == "..") return false;
    }
    return true;
}

PackConfig LoadPackConfig(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file, "cannot be read");
    json j;
    try {
        j = json::parse(in);
    } catch (const json::exception& e) {
        // Not only syntax errors: a number too large for a double is an
        // out-of-range error of the parser.
        Fail(file, std::string("is not valid JSON: ") + e.what());
    }
    if (!j.is_object()) Fail(file, "must hold a JSON object");
    try {
        PackConfig cfg = Parse(j, file);
        cfg.file = file;
        return cfg;
    } catch (const json::exception& e) {
        Fail(file, e.what());  // a value of the wrong kind somewhere deeper
    }
}

namespace {

PackConfig Parse(const json& j, const std::filesystem::path& file) {
    PackConfig cfg;
    cfg.resVersion = Str(j, "resVersion", cfg.resVersion, file, "");
    cfg.p = Str(j, "p", cfg.p, file, "");
    cfg.r = Int(j, "r", cfg.r, file);
    cfg.c = Int(j, "c", cfg.c, file);
    cfg.encrypt = StrList(j, "encrypt", file, "");
    // Extensions may be written with or without the dot: lua becomes .lua, and .lua stays. The
    // empty test comes first because front() needs a character.
    for (auto& ext : cfg.encrypt)
        if (!ext.empty() && ext.front() != '.') ext.insert(ext.begin(), '.');

    if (!j.contains("packages") || !j["packages"].is_array() || j["packages"].empty())
        Fail(file, "\"packages\" must be a non-empty array");
    for (const auto& pj : j["packages"]) {
        PackageSpec pkg;
        pkg.name = Str(pj, "name", "", file, "package: ");
        // Bundle names may contain slashes but a package name may not: ControlFileClash uses it
        // both as a folder and as the stem of a file.
        if (pkg.name.empty() || !IsSafeRelativePath(pkg.name) || pkg.name.find('/') != std::string::npos)
            Fail(file, "package name \"" + pkg.name + "\" must be a plain, non-empty name");
        pkg.group = Str(pj, "group", pkg.group, file, "package " + pkg.name + ": ");
        if (!pj.contains("bundles") || !pj["bundles"].is_array())
            Fail(file, "package " + pkg.name + ": \"bundles\" must be an array");
        for (const auto& bj : pj["bundles"]) {
            BundleSpec b;
            b.name = Str(bj, "name", "", file, "bundle: ");
            if (!IsSafeRelativePath(b.name))
                Fail(file, "bundle name \"" + b.name + "\" must be a relative path inside the package");
            std::string where = "bundle " + b.name + ": ";
            b.group = Str(bj, "group", "", file, where);
            b.depends = StrList(bj, "depends", file, where);
            if (!bj.contains("assets") || !bj["assets"].is_array())
                Fail(file, where + "\"assets\" must be an array");
            for (const auto& aj : bj["assets"]) {
                AssetSpec a;
                a.path = Str(aj, "path", "", file, where);
                a.glob = Str(aj, "glob", "", file, where);
                a.type = Str(aj, "type", a.type, file, where);
                a.nickName = Str(aj, "nickName", "", file, where);
                a.naming = Str(aj, "naming", a.naming, file, where);
                // Equal emptiness means that both or neither were given, and either case is
                // refused.
                if (a.path.empty() == a.glob.empty())
                    Fail(file, where + "each asset needs exactly one of \"path\" and \"glob\"");
                if (!a.path.empty() && !IsSafeRelativePath(a.path))
                    Fail(file, where + "asset path \"" + a.path + "\" must stay inside the source tree");
                if (!a.glob.empty() && !IsSafeRelativePath(a.glob))
                    Fail(file, where + "asset glob \"" + a.glob + "\" must stay inside the source tree");
                if (a.naming != "name" && a.naming != "module" && a.naming != "path")
                    Fail(file, where + "\"naming\" must be name, module or path");
                b.assets.push_back(std::move(a));
            }
            pkg.bundles.push_back(std::move(b));
        }
        cfg.packages.push_back(std::move(pkg));
    }
    // Runs after the loop because a bundle of the first package can collide with the asset table
    // of the last one.
    for (const auto& pkg : cfg.packages)
        for (const auto& b : pkg.bundles)
            if (auto clash = ControlFileClash(b.name, cfg.packages); !clash.empty())
                Fail(file, "bundle name " + clash);
    return cfg;
}

}  // namespace

}  // namespace vdxpack
