// The packaging tool against real files: a small source tree is packed, the
// output read back through the bundle reader and the asset tables, and the
// verifier run on intact and damaged copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/bundle/bundle_format.h"
#include "foundation/md5.h"
#include "foundation/xxtea.h"
#include "package_builder.h"
#include "pack_config.h"
#include "resources/asset_datas.h"
#include "support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Packs a small source tree with the packaging library or its command-line tool, then reads the
// result back and checks bundles, asset table, configuration and manifest against the sources.
// SetUp writes the tree and a valid pack.json; a test sets out, may replace pack.json, and calls
// Build, which loads the configuration and writes the package. Refused input shows up as a
// runtime_error from the library and as exit code 2 from the tool. Damaged package files are not
// errors in that sense: the verifier returns them as a list, and the tool exits with 1.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// Holds one source tree and one output folder for each test. Both lie in a temporary directory, so
// damage done by one test cannot reach another.
class VdxPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        src = root / "src";
        Write(src / "scripts/Application.lua", "return { name = \"app\" }\n");
        Write(src / "scripts/ui/Main.lua", "-- 主界面\nreturn {}\n");
        Write(src / "data/levels.json", "{\"levels\":[1,2,3]}");
        // The two bundles differ on purpose: the first takes its files by glob with module names
        // and has no group, the second names one file, gives it a nickname, sets a group and
        // depends on the first. Only Lua is listed for encryption, so the JSON has to come out as
        // plain text.
        Write(src / "pack.json", R"({
          "resVersion": "1.16.5",
          "encrypt": ["lua"],
          "packages": [
            {"name": "default_package", "bundles": [
              {"name": "lua/scripts.ab",
               "assets": [{"glob": "scripts/*.lua", "naming": "module"}]},
              {"name": "data/data.ab", "group": "Map1_1", "depends": ["lua/scripts.ab"],
               "assets": [{"path": "data/levels.json", "nickName": "Levels"}]}
            ]}
          ]})");
    }

    // Reads pack.json again on each call, so a test can rewrite the file and build once more.
    // Errors from loading and from building both reach the caller as exceptions. The out member
    // has to be set beforehand.
    vdxpack::BuildResult Build(vdxpack::Layout layout = vdxpack::Layout::Candy) {
        vdxpack::BuildOptions opt;
        opt.sourceRoot = src;
        opt.outDir = out;
        opt.layout = layout;
        opt.quiet = true;
        return vdxpack::BuildPackage(vdxpack::LoadPackConfig(src / "pack.json"), opt);
    }

    // A space and a quote in the path: the tool is run without a shell.
    vdxtest::TempDir tempDir_{"pack 'test'"};
    // Members are initialized in declaration order: root needs tempDir_, and out needs root.
    const fs::path root = tempDir_.path();
    // The default for out is only a placeholder; tests that build point it at a folder of their
    // own.
    fs::path src, out = root / "unused";
};

TEST_F(VdxPackTest, BuildsBundlesTablesConfigAndManifest) {
    out = root / "candy";
    auto r = Build();
    EXPECT_EQ(r.bundles, 2u);
    EXPECT_EQ(r.assets, 3u);

    // Bundles: module-named, lower-cased entries; Lua in the envelope, JSON not.
    auto bytes = Read(out / "lua/scripts.ab");
    auto data = engine::ParseBundle(engine::ByteBlock::Copy(bytes.data(), bytes.size()));
    ASSERT_TRUE(data);
    const auto* app = data->Find("application.lua");
    // Module naming drops the folder before the star, turns slashes into dots and lower-cases the
    // rest: scripts/ui/Main.lua becomes ui.main.lua.
    const auto* main = data->Find("ui.main.lua");
    ASSERT_TRUE(app && main);
    std::string_view payload;
    ASSERT_TRUE(data->Payload(*main, payload));
    EXPECT_TRUE(VDX::XXTEA::IsVDXResEncrypt(payload));
    // The decrypted text has to match the source byte for byte, including its non-ASCII
    // characters.
    EXPECT_EQ(VDX::XXTEA::VDXResDecrypt(payload), "-- 主界面\nreturn {}\n");

    bytes = Read(out / "data/data.ab");
    // Replaces the parsed scripts bundle. The payload is a string_view and owns no bytes, so it is
    // filled again from the new bundle before it is next compared.
    data = engine::ParseBundle(engine::ByteBlock::Copy(bytes.data(), bytes.size()));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->dependencies, std::vector<std::string>{"lua/scripts.ab"});
    // The entry is named after the nickname and lower-cased, not after the path data/levels.json.
    ASSERT_TRUE(data->Find("levels"));
    ASSERT_TRUE(data->Payload(*data->Find("levels"), payload));
    EXPECT_EQ(payload, "{\"levels\":[1,2,3]}");

    // Asset table: the bundle rows carry the bundle file's digest, asset rows
    // name their bundle first.
    VDX::AssetDatas tables;
    ASSERT_TRUE(tables.LoadPackageDataFile((out / "default_package/default_package.bytes").string()));
    auto bundleRow = tables.GetFullNameAssetData("data/data.ab");
    ASSERT_TRUE(bundleRow);
    EXPECT_EQ(bundleRow->AssetType, 9);
    EXPECT_EQ(bundleRow->Md5, *VDX::MD5::BuildFileMd5((out / "data/data.ab").string()));
    // The table is searched with the nickname as written in pack.json, capital letter included,
    // while the row itself carries the source path as its name.
    auto levels = tables.GetAssetData("Levels");
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->AssetName, "data/levels.json");
    EXPECT_EQ(levels->AssetType, 8);
    ASSERT_TRUE(levels->Depends);
    EXPECT_EQ(levels->Depends->front(), "data/data.ab");

    auto rc = nlohmann::json::parse(Read(out / "resources_config.json"));
    EXPECT_EQ(rc["resVersion"], "1.16.5");
    EXPECT_EQ(rc["packages"], nlohmann::json::array({"default_package"}));

    // Manifest: groups in first-use order, every file with its digest and size.
    auto m = nlohmann::json::parse(Read(out / "project.manifest"));
    ASSERT_EQ(m["GroupList"].size(), 2u);
    // The scripts bundle names no group and so falls into "Default"; it comes first in pack.json,
    // hence index 0.
    EXPECT_EQ(m["GroupList"][0]["Name"], "Default");
    EXPECT_EQ(m["GroupList"][1]["Name"], "Map1_1");
    EXPECT_EQ(m["GroupList"][1]["DataList"][0]["Name"], "data/data.ab");
    EXPECT_EQ(m["DataList"].size(), 4u);  // two bundles, the table, the config

    std::size_t checked = 0;
    // An empty list means no bad file was found. The count is checked as well, because a verifier
    // that looked at nothing would also return an empty list.
    EXPECT_TRUE(vdxpack::VerifyPackage(out, out / "project.manifest", true, &checked).empty());
    EXPECT_EQ(checked, 4u);
}

TEST_F(VdxPackTest, VerifyListsEveryBadFile) {
    out = root / "candy";
    Build();
    fs::remove(out / "lua/scripts.ab");
    // The new content changes the file's size as well as its digest, yet the reason expected below
    // is the digest.
    Write(out / "resources_config.json", "{}");
    // Damaged files do not stop the verifier: it goes on after the missing bundle and reports the
    // second problem too.
    auto problems = vdxpack::VerifyPackage(out, out / "project.manifest", true);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].name, "lua/scripts.ab");
    EXPECT_EQ(problems[0].reason, "missing");
    EXPECT_EQ(problems[1].name, "resources_config.json");
    EXPECT_EQ(problems[1].reason, "md5 differs");
}

TEST_F(VdxPackTest, BuiltinLayoutPutsControlFilesUnderResources) {
    out = root / "game";
    Build(vdxpack::Layout::Builtin);
    EXPECT_TRUE(fs::is_regular_file(out / "StreamingAssets/lua/scripts.ab"));
    // Here the table lies directly in Resources; the default layout puts it in a folder named
    // after the package.
    EXPECT_TRUE(fs::is_regular_file(out / "Resources/default_package.bytes"));
    EXPECT_TRUE(fs::is_regular_file(out / "Resources/resources_config.json"));
    EXPECT_TRUE(fs::is_regular_file(out / "Resources/project.manifest"));
}

TEST_F(VdxPackTest, BadConfigsAreRefusedWithTheReason) {
    struct Case {
        const char* json;
        const char* expect;
    } cases[] = {
        {R"({"packages": []})", "\"packages\" must be a non-empty array"},
        {R"({"packages": [{"name": "p", "bundles": [{"name": "../x.ab", "assets": []}]}]})",
         "must be a relative path inside the package"},
        {R"({"packages": [{"name": "p", "bundles": [{"name": "x.ab", "assets": [{"path": "/etc/passwd"}]}]}]})",
         "must stay inside the source tree"},
        {R"({"packages": [{"name": "p", "bundles": [{"name": "x.ab", "assets": [{"path": "nope.lua"}]}]}]})",
         "does not exist"},
        {R"({"packages": [{"name": "p", "bundles": [{"name": "x.ab", "depends": ["y.ab"], "assets": []}]}]})",
         "depends on unknown bundle \"y.ab\""},
        {R"({"packages": [{"name": "p", "bundles": [{"name": "x.ab", "assets": [{"path": "data/levels.json", "type": "Banana"}]}]}]})",
         "unknown asset type \"Banana\""},
        {"{not json", "is not valid JSON"},
        // A number past the range of a double is the parser's out-of-range error.
        {R"({"resVersion": 61111111111e12220})", "is not valid JSON"},
    };
    out = root / "out";
    // Each case leaves its own broken pack.json in place, and the valid one from SetUp is not
    // restored. The texts are fragments of the expected message, so the wording around them may
    // change.
    for (const auto& c : cases) {
        Write(src / "pack.json", c.json);
        try {
            Build();
            // Reached only if no exception was thrown. ADD_FAILURE records the failure and lets
            // the remaining cases run.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
    // The folder is shared by all the cases, so one check at the end covers them: none got as far
    // as writing a manifest.
    EXPECT_FALSE(fs::exists(out / "project.manifest"));
}

// Runs the packaging tool as a separate process, so that its exit code, messages and command-line
// parsing are tested along with the library. The program's path is put in front of the given
// arguments.
testsupport::ProgramResult Tool(std::vector<std::string> args, testsupport::ProgramOptions options = {}) {
    args.insert(args.begin(), VDX_PACK_EXE);
    return testsupport::RunProgram(args, options);
}

TEST_F(VdxPackTest, CommandLineEncryptDecryptAndHelp) {
    fs::path plain = src / "data/levels.json", enc = root / "enc.txt", dec = root / "dec.txt";
    ASSERT_EQ(Tool({"--help"}).exitCode, 0);
    ASSERT_EQ(Tool({"encrypt", plain.string(), enc.string()}).exitCode, 0);
    EXPECT_TRUE(VDX::XXTEA::IsVDXResEncrypt(Read(enc)));
    ASSERT_EQ(Tool({"decrypt", enc.string(), dec.string()}).exitCode, 0);
    // A round trip: what decrypt writes has to equal the file that encrypt was given.
    EXPECT_EQ(Read(dec), Read(plain));
    // A package with a damaged file fails verification with a non-zero status.
    out = root / "candy";
    Build();
    Write(out / "data/data.ab", "damaged");
    // 1 means that verification found bad files; usage errors and failed writes give 2.
    EXPECT_EQ(Tool({"verify", "-q", out.string()}).exitCode, 1);
}

// Every file under dir whose name marks it as a leftover temporary file.
std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> found;
    // A build that failed early may not have created the folder, and the directory iterator throws
    // on a missing one.
    if (!fs::exists(dir)) return found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos) found.push_back(e.path().string());
    return found;
}

// A full disk (a file-size limit on the tool's process) at each size the
// build needs: the tool never says "built" or exits 0, and leaves no temporary file.
TEST_F(VdxPackTest, FullDiskFailsTheBuildAndLeavesNoPartialFiles) {
    out = root / "candy";
    // An unlimited build only measures the largest output file. The result is then deleted, so the
    // limited runs start without earlier output.
    Build();
    std::uintmax_t largest = 0;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) largest = std::max(largest, e.file_size());
    fs::remove_all(out);
    // The limits run from one that stops almost any write to one that cuts the largest file just
    // one byte short, so failure is tried both early and late in the build.
    for (std::uintmax_t limit : {std::uintmax_t{1}, std::uintmax_t{64}, largest / 2, largest - 1}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        auto r = Tool({"build", (src / "pack.json").string(), "-o", out.string()}, {.input = {}, .fileSizeLimit = limit, .workDir = {}});
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_EQ(r.out.find("built"), std::string::npos) << r.out;
        // The system's text for EFBIG, the error a write gets beyond the file-size limit; it shows
        // that the build failed for this reason and not another.
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("100%"), std::string::npos) << "progress shown complete: " << r.err;
        EXPECT_FALSE(fs::exists(out / "project.manifest"));
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Leftovers(out).empty()) << Leftovers(out).front();
        // Whatever was written completely is whole: never a 0-byte or cut file.
        if (fs::exists(out))
            for (const auto& e : fs::recursive_directory_iterator(out))
                if (e.is_regular_file()) {
                    EXPECT_GT(e.file_size(), 0u) << e.path();
                }
    }
    // The same command without a limit succeeds in the same folder, so the failures above came
    // from the limit and left nothing that blocks a later build.
    auto ok = Tool({"build", (src / "pack.json").string(), "-o", out.string()});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ok.err.find("100%"), std::string::npos) << ok.err;
}

TEST_F(VdxPackTest, FullDiskFailsEncryptAndDecrypt) {
    const fs::path plain = src / "data/levels.json", enc = root / "enc.txt";
    for (const char* command : {"encrypt", "decrypt"}) {
        SCOPED_TRACE(command);
        // Writing to /dev/full fails with "No space left on device". Decrypt is given plain text
        // here and is still expected to reach the write, so both commands report the same error.
        auto r = Tool({command, plain.string(), "/dev/full"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("No space left"), std::string::npos) << r.err;
        // levels.json has 18 bytes, so a limit of 8 stops the output partway. The target must not
        // exist afterwards, not even cut short.
        r = Tool({command, plain.string(), enc.string()}, {.input = {}, .fileSizeLimit = 8, .workDir = {}});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(fs::exists(enc));
        EXPECT_TRUE(Leftovers(root).empty());
    }
}

TEST_F(VdxPackTest, UsageErrorsExitWithTwo) {
    // From top to bottom: no command, an unknown command, a missing output folder, a missing
    // configuration, an unknown layout, a missing package and a missing output file.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"build", (src / "pack.json").string()},  // no -o
        {"build", (root / "no such.json").string(), "-o", (root / "o").string()},
        {"build", (src / "pack.json").string(), "-o", (root / "o").string(), "--layout", "sideways"},
        {"verify", (root / "no such dir").string()},
        {"encrypt", (src / "data/levels.json").string()},
    };
    for (const auto& args : cases) {
        auto r = Tool(args);
        // Joins the arguments only to label a failure; the tool gets them as separate strings.
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(r.exitCode, 2) << line << r.err;
        // Exit code 2 alone is not enough: the user has to be told something on the error stream.
        EXPECT_FALSE(r.err.empty()) << line;
    }
    auto help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    EXPECT_EQ(Tool({"build", "--help"}).exitCode, 0);
}

// Bundle names that would overwrite a file the package writes itself, or that
// name the output folder, are refused before anything is written.
TEST_F(VdxPackTest, BundleNamesOfControlFilesAreRefused) {
    out = root / "out";
    // The first three names collide with files the package writes itself. The others contain a dot
    // component: "lua/.." leads back to the output folder, and "lua/./x.ab" is refused although it
    // would stay inside.
    const std::pair<const char*, const char*> cases[] = {
        {"project.manifest", "a file the package writes itself"},
        {"resources_config.json", "a file the package writes itself"},
        {"default_package/default_package.bytes", "asset table of package default_package"},
        {".", "relative path inside the package"},
        {"lua/./x.ab", "relative path inside the package"},
        {"lua/..", "relative path inside the package"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        Write(src / "pack.json", std::string(R"({"packages": [{"name": "default_package", "bundles": [{"name": ")") +
                                     name + R"(", "assets": [{"path": "data/levels.json"}]}]}]})");
        try {
            Build();
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
            // The message has to name the configuration file as well as the reason.
            EXPECT_NE(std::string(e.what()).find("pack.json"), std::string::npos) << e.what();
        }
        // Checked after each case: the output folder must not even have been created.
        EXPECT_FALSE(fs::exists(out));
    }
    // Package names are held to a similar rule, and here an empty bundle list does not hide the
    // bad name.
    Write(src / "pack.json", R"({"packages": [{"name": ".", "bundles": []}]})");
    EXPECT_THROW(Build(), std::runtime_error);
}

// Configuration errors name the file and the key; numbers never wrap.
TEST_F(VdxPackTest, ConfigValueErrorsNameTheFileAndKey) {
    out = root / "out";
    // The numbers are chosen to look valid if cut to 32 bits: 4294967297 is 2^32 + 1 and would
    // become 1, -2147483649 would become 2147483647, and 18446744073709551615 is 2^64 - 1 and
    // would become -1.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"r": 4294967297, "packages": [{"name": "p", "bundles": []}]})", "\"r\" is out of range"},
        {R"({"c": -2147483649, "packages": [{"name": "p", "bundles": []}]})", "\"c\" is out of range"},
        {R"({"r": 18446744073709551615, "packages": [{"name": "p", "bundles": []}]})", "\"r\" is out of range"},
        {R"({"r": "7", "packages": [{"name": "p", "bundles": []}]})", "\"r\" must be an integer"},
        {R"({"c": 1.5, "packages": [{"name": "p", "bundles": []}]})", "\"c\" must be an integer"},
        {R"({"packages": [{"name": "p", "bundles": [{"name": "x.ab", "assets": [{"path": 5}]}]}]})",
         "\"path\" must be a string"},
        {R"({"packages": [{"name": "p", "bundles": [{"name": "x.ab", "assets": [{"path": "nope.lua"}]}]}]})",
         "does not exist"},
        {R"({"packages": [{"name": "p", "bundles": [{"name": "x.ab", "assets": [{"glob": "none/*.x"}]}]}]})",
         "no file matches"},
    };
    for (const auto& [json, expect] : cases) {
        Write(src / "pack.json", json);
        try {
            Build();
            ADD_FAILURE() << "accepted: " << json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(expect), std::string::npos) << e.what();
            // rfind with position 0 can match only at the start, so this requires the message to
            // begin with the full path of pack.json.
            EXPECT_EQ(std::string(e.what()).rfind((src / "pack.json").string(), 0), 0u) << e.what();
        }
    }
    // The two ends of the 32-bit range must still load unchanged, so the range check may not be
    // off by one. The file is only loaded here, not built.
    Write(src / "pack.json", R"({"r": -2147483648, "c": 2147483647, "packages": [{"name": "p", "bundles": []}]})");
    auto cfg = vdxpack::LoadPackConfig(src / "pack.json");
    EXPECT_EQ(cfg.r, INT32_MIN);
    EXPECT_EQ(cfg.c, INT32_MAX);
}

// A manifest that lists nothing or holds malformed entries is an error naming
// the entry, never "0 files checked".
TEST_F(VdxPackTest, VerifyRefusesEmptyAndMalformedManifests) {
    out = root / "candy";
    Build();
    // Has the form of a valid digest, so the entries that use it are refused for the fault under
    // test and not for their Md5.
    const std::string md5(32, 'a');
    // The expected texts show how an entry is located: by its group or the top-level DataList, by
    // an index counted from 0, and by its name where it has one.
    const std::pair<std::string, const char*> cases[] = {
        {"{}", "lists no files"},
        {"[]", "not a JSON object"},
        {R"({"GroupList": [], "DataList": []})", "lists no files"},
        {R"({"GroupList": {"Name": "Default"}})", "\"GroupList\" is not a list"},
        {R"({"GroupList": [{"Name": "Default", "DataList": [5]}]})", "group Default entry 0: is not an object"},
        {R"({"GroupList": [{"Name": "Default", "DataList": [{"Md5": ")" + md5 + R"(", "Size": 1}]}]})",
         "group Default entry 0: has no \"Name\""},
        {R"({"GroupList": [{"Name": "Map1_1", "DataList": [{"Name": "a.ab", "Size": 1}]}]})",
         "group Map1_1 entry 0: (a.ab) has no \"Md5\""},
        {R"({"GroupList": [{"Name": "D", "DataList": [{"Name": "a.ab", "Md5": "XYZ", "Size": 1}]}]})",
         "\"Md5\" is not 32 lower-case hex digits"},
        {R"({"DataList": [{"Name": "a.ab", "Md5": ")" + md5 + R"(", "Size": "big"}]})",
         "DataList entry 0: (a.ab) \"Size\" is not a size"},
    };
    for (const auto& [text, expect] : cases) {
        Write(out / "bad.manifest", text);
        try {
            // These manifests make the verifier throw. The returned list is kept for files that
            // are bad, not for a manifest that cannot be read.
            vdxpack::VerifyPackage(out, out / "bad.manifest", true);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(expect), std::string::npos) << e.what();
        }
        // The -m option points the tool at the bad manifest, since the intact project.manifest is
        // still in the folder. The code is 2 and not 1, because nothing could be verified.
        auto r = Tool({"verify", "-q", out.string(), "-m", (out / "bad.manifest").string()});
        EXPECT_EQ(r.exitCode, 2) << text;
        EXPECT_EQ(r.out.find("0 file(s) checked"), std::string::npos);
    }
}

TEST_F(VdxPackTest, VerifyChecksTheBuiltinLayout) {
    out = root / "game";
    Build(vdxpack::Layout::Builtin);
    std::size_t checked = 0;
    // The layout has to match the one used for the build: it tells the verifier where on disk a
    // file named in the manifest lies.
    auto problems = vdxpack::VerifyPackage(out, out / "Resources/project.manifest", true, &checked,
                                           vdxpack::Layout::Builtin);
    EXPECT_TRUE(problems.empty()) << problems.front().name << ": " << problems.front().reason;
    EXPECT_EQ(checked, 4u);
    // Without -m the tool has to find the manifest under Resources by itself, from the layout
    // alone.
    auto r = Tool({"verify", "-q", "--layout", "builtin", out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    Write(out / "Resources/default_package.bytes", "damaged");
    fs::remove(out / "StreamingAssets/data/data.ab");
    r = Tool({"verify", "-q", "--layout", "builtin", out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("BAD  data/data.ab: missing"), std::string::npos) << r.out;
    // Problems are printed under the manifest's names, which do not depend on the layout: the
    // damaged file is Resources/default_package.bytes on disk but is listed under its package
    // folder.
    EXPECT_NE(r.out.find("BAD  default_package/default_package.bytes: md5 differs"), std::string::npos) << r.out;
}

}  // namespace
