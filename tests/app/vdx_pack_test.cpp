// The packaging tool against real files: a small source tree is packed, the
// output read back through the bundle reader and the asset tables, and the
// verifier run on intact and damaged copies.
#include <gtest/gtest.h>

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

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

class VdxPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("vdx_pack_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        src = root / "src";
        Write(src / "scripts/Application.lua", "return { name = \"app\" }\n");
        Write(src / "scripts/ui/Main.lua", "-- 主界面\nreturn {}\n");
        Write(src / "data/levels.json", "{\"levels\":[1,2,3]}");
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
    void TearDown() override { fs::remove_all(root); }

    vdxpack::BuildResult Build(vdxpack::Layout layout = vdxpack::Layout::Candy) {
        vdxpack::BuildOptions opt;
        opt.sourceRoot = src;
        opt.outDir = out;
        opt.layout = layout;
        opt.quiet = true;
        return vdxpack::BuildPackage(vdxpack::LoadPackConfig(src / "pack.json"), opt);
    }

    fs::path root, src, out = fs::temp_directory_path() / "unused";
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
    const auto* main = data->Find("ui.main.lua");
    ASSERT_TRUE(app && main);
    std::string_view payload;
    ASSERT_TRUE(data->Payload(*main, payload));
    EXPECT_TRUE(VDX::XXTEA::IsVDXResEncrypt(payload));
    EXPECT_EQ(VDX::XXTEA::VDXResDecrypt(payload), "-- 主界面\nreturn {}\n");

    bytes = Read(out / "data/data.ab");
    data = engine::ParseBundle(engine::ByteBlock::Copy(bytes.data(), bytes.size()));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->dependencies, std::vector<std::string>{"lua/scripts.ab"});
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
    EXPECT_EQ(m["GroupList"][0]["Name"], "Default");
    EXPECT_EQ(m["GroupList"][1]["Name"], "Map1_1");
    EXPECT_EQ(m["GroupList"][1]["DataList"][0]["Name"], "data/data.ab");
    EXPECT_EQ(m["DataList"].size(), 4u);  // two bundles, the table, the config

    std::size_t checked = 0;
    EXPECT_TRUE(vdxpack::VerifyPackage(out, out / "project.manifest", true, &checked).empty());
    EXPECT_EQ(checked, 4u);
}

TEST_F(VdxPackTest, VerifyListsEveryBadFile) {
    out = root / "candy";
    Build();
    fs::remove(out / "lua/scripts.ab");
    Write(out / "resources_config.json", "{}");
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
    };
    out = root / "out";
    for (const auto& c : cases) {
        Write(src / "pack.json", c.json);
        try {
            Build();
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(out / "project.manifest"));
}

TEST_F(VdxPackTest, CommandLineEncryptDecryptAndHelp) {
    fs::path plain = src / "data/levels.json", enc = root / "enc.txt", dec = root / "dec.txt";
    std::string exe = VDX_PACK_EXE;
    ASSERT_EQ(std::system((exe + " --help > /dev/null").c_str()), 0);
    ASSERT_EQ(std::system((exe + " encrypt " + plain.string() + " " + enc.string()).c_str()), 0);
    EXPECT_TRUE(VDX::XXTEA::IsVDXResEncrypt(Read(enc)));
    ASSERT_EQ(std::system((exe + " decrypt " + enc.string() + " " + dec.string()).c_str()), 0);
    EXPECT_EQ(Read(dec), Read(plain));
    // A package with a damaged file fails verification with a non-zero status.
    out = root / "candy";
    Build();
    Write(out / "data/data.ab", "damaged");
    EXPECT_NE(std::system((exe + " verify -q " + out.string() + " > /dev/null").c_str()), 0);
}

}  // namespace
