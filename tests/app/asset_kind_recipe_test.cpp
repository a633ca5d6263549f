// Adding an asset kind, done once as docs/architecture.md describes: a kind of
// our own (a palette: named colours read from its texture, which it loads from
// its bundle), registered, packed by the packaging tool from a real source tree,
// and loaded from the bundle the tool wrote.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_kind.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/log.h"
#include "package_builder.h"
#include "pack_config.h"
#include "resources/asset_datas.h"

namespace fs = std::filesystem;

// ---- the kind's own file ----

namespace recipe {

// {"texture": "<texture asset>", "colours": {"<name>": [x, y], ...}}: each
// colour is the texture's pixel at (x, y).
class Palette : public engine::Object {
 public:
  VDX_OBJECT_TYPE(Palette, engine::Object)
  std::shared_ptr<engine::Texture2D> texture;
  std::map<std::string, engine::Color> colours;
};

}  // namespace recipe

namespace recipe {

constexpr auto kPaletteKind = static_cast<engine::AssetKind>(200);
constexpr std::int16_t kPaletteTableCode = 40;

std::shared_ptr<engine::Object> DecodePalette(std::string_view payload, const std::string&,
                                              engine::AssetDecodeContext& context, std::string& error) {
  auto j = nlohmann::json::parse(payload);
  auto tex = std::dynamic_pointer_cast<engine::Texture2D>(
      context.LoadDependency(j.at("texture").get<std::string>(), engine::TypeOf<engine::Texture2D>()));
  if (!tex) {
    error = "palette texture not in bundle";
    return nullptr;
  }
  auto p = std::make_shared<Palette>();
  p->texture = tex;
  for (auto it = j.at("colours").begin(); it != j.at("colours").end(); ++it)
    p->colours[it.key()] = tex->GetPixel(it.value()[0].get<int>(), it.value()[1].get<int>());
  return p;
}

const engine::AssetKindInfo kPalette{
    .kind = kPaletteKind,
    .name = "Palette",
    .type = &engine::TypeOf<Palette>,
    .decode = &DecodePalette,
    .packType = "Palette",
    .tableCode = kPaletteTableCode,
};

}  // namespace recipe

namespace {

void Write(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

std::string Png2x1(engine::Color left, engine::Color right) {
  engine::Texture2D t(2, 1);
  t.SetPixel(0, 0, left);
  t.SetPixel(1, 0, right);
  auto bytes = t.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

class AssetKindRecipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);
    std::string templ = (fs::temp_directory_path() / "asset_kind_recipe_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    // ---- the registration line ----
    ASSERT_TRUE(engine::RegisterAssetKind(recipe::kPalette));
    errors_ = engine::Debug::AddLogHandler([this](const std::string& m, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error) logged_.push_back(m);
    });
  }
  void TearDown() override {
    engine::Debug::RemoveLogHandler(errors_);
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::UnregisterAssetKind(recipe::kPaletteKind);
    engine::Debug::SetStderrEnabled(true);
    fs::remove_all(root_);
  }

  // Packs the source tree with the palette and its texture in one bundle.
  void Pack(const std::string& paletteJson) {
    const fs::path src = root_ / "src";
    Write(src / "art/swatch.png", Png2x1(engine::Color{1, 0, 0, 1}, engine::Color{0, 0, 1, 1}));
    Write(src / "art/warm.json", paletteJson);
    Write(src / "pack.json", R"({
      "packages": [{"name": "default_package", "bundles": [
        {"name": "art/palettes.ab", "assets": [
          {"path": "art/swatch.png", "type": "Texture2D"},
          {"path": "art/warm.json", "type": "Palette"}]}]}]})");
    vdxpack::BuildOptions opt;
    opt.sourceRoot = src;
    opt.outDir = root_ / "out";
    opt.quiet = true;
    vdxpack::BuildPackage(vdxpack::LoadPackConfig(src / "pack.json"), opt);
  }

  fs::path root_;
  int errors_ = 0;
  std::vector<std::string> logged_;
};

TEST_F(AssetKindRecipeTest, APackedKindOfOurOwnLoadsFromItsBundleWithItsDependency) {
  Pack(R"({"texture": "swatch", "colours": {"hot": [0, 0], "cold": [1, 0]}})");

  // What the packer wrote: the kind's byte in the bundle, its code in the table.
  VDX::AssetDatas tables;
  ASSERT_TRUE(tables.LoadPackageDataFile((root_ / "out/default_package/default_package.bytes").string()));
  auto row = tables.GetAssetData("warm");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->AssetType, recipe::kPaletteTableCode);
  EXPECT_EQ(VDX::ObjectAssetTypeCode::ToType(row->AssetType), engine::TypeOf<recipe::Palette>());

  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile((root_ / "out/art/palettes.ab").string());
  ASSERT_NE(bundle, nullptr);
  auto palette = std::dynamic_pointer_cast<recipe::Palette>(bundle->LoadAsset("warm", engine::TypeOf<recipe::Palette>()));
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->name(), "warm");
  EXPECT_EQ(palette->colours.at("hot"), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(palette->colours.at("cold"), (engine::Color{0, 0, 1, 1}));
  // The texture came through the bundle: the same object a direct load returns.
  EXPECT_EQ(palette->texture, bundle->LoadAsset("swatch", engine::TypeOf<engine::Texture2D>()));
  // A load asking for another type does not decode it.
  EXPECT_EQ(bundle->LoadAsset("warm", engine::TypeOf<engine::TextAsset>()), nullptr);
  EXPECT_TRUE(logged_.empty());
}

TEST_F(AssetKindRecipeTest, ItsDecodeFailuresAreReportedAsTheKindsOwn) {
  Pack(R"({"texture": "nothing", "colours": {}})");
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile((root_ / "out/art/palettes.ab").string());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset("warm", nullptr), nullptr);
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_EQ(logged_[0], "AssetBundle 'art/palettes.ab': cannot decode Palette 'warm': palette texture not in bundle");
}

// Without its registration the packer refuses the type and the bundle reader
// refuses the byte, as for any unknown kind.
TEST_F(AssetKindRecipeTest, UnregisteredTheKindIsUnknownEverywhere) {
  Pack(R"({"texture": "swatch", "colours": {}})");
  engine::UnregisterAssetKind(recipe::kPaletteKind);
  EXPECT_THROW(Pack(R"({"texture": "swatch", "colours": {}})"), std::runtime_error);
  EXPECT_EQ(engine::AssetBundle::LoadFromFile((root_ / "out/art/palettes.ab").string()), nullptr);
  EXPECT_FALSE(engine::IsValidAssetKind(200));
}

}  // namespace
