// Game shaders and materials as assets: written as files of a source tree,
// packed by the packaging tool, loaded from the bundle it wrote (or from the
// built-in resources) and drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <fstream>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/io/resources.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/render/support/render_fixture.h"
#include "package_builder.h"
#include "pack_config.h"

namespace fs = std::filesystem;
namespace render = engine::render;
using rendertest::MatchesGolden;
using rendertest::Pixel;

namespace {

// Takes shader and material text through the whole asset path: it is written to a temporary source
// tree, packed into one bundle, loaded back, and used to draw into a 32x32 target whose pixels are
// compared. PackAndLoad does the first three steps and Quadrants supplies the picture to draw
// from. Shaders are found through a registry keyed by the name they declare, so a shader has to be
// loaded before a material that names it. That registry and the loaded bundles outlive a single
// test, which is why TearDown clears both. The last test skips the bundle and lets Find read a
// shader file from a game directory.
void Write(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// The fragment stage starts on line 13 of the file.
const char* kTint = R"(@shader Game/BundleTint
@queue Geometry
@property _MainTex texture white
@property _Tint color 1 1 1 1
@property _Amount float 0
@property _Bands int 1
@pass Tint
@cull off
@vertex
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = u_MVP * vec4(a_position, 1.0); }
@fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, v_uv);
  float band = floor(v_uv.x * float(_Bands)) / float(_Bands);
  fragColor = vec4(mix(c.rgb, _Tint.rgb, _Amount * band), 1.0);
}
)";

// Builds on the render fixture, which supplies the player, the captured logs and the Pattern,
// Errors and Logged helpers used below.
class ShaderBundleTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    std::string templ = (fs::temp_directory_path() / "shader_bundle_XXXXXX").string();
    // mkdtemp creates the directory and writes its final name over the XXXXXX, so it needs the
    // string's own buffer, and templ holds the real path only after this call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override {
    // Bundles and shaders are released while the base fixture is still up, and the files go last.
    // Both names are unregistered whichever test ran, so that a later Find cannot return a shader
    // left by an earlier test.
    engine::AssetBundle::UnloadAllAssetBundles(true);
    for (const char* n : {"Game/BundleTint", "Game/Broken"}) render::Shader::Unregister(n);
    RenderTest::TearDown();
    fs::remove_all(root_);
  }

  // Packs the files (relative path -> text) into one bundle, each of its type.
  engine::AssetBundle* PackAndLoad(const std::vector<std::tuple<std::string, std::string, std::string>>& files) {
    const fs::path src = root_ / "src";
    std::string assets;
    for (const auto& [path, type, text] : files) {
      Write(src / path, text);
      // Builds one JSON object for each file, with a comma before all but the first. Paths and
      // types go in unescaped, so they must not contain quotes or backslashes.
      assets += std::string(assets.empty() ? "" : ",") + R"({"path": ")" + path + R"(", "type": ")" + type + "\"}";
    }
    Write(src / "pack.json", R"({"packages": [{"name": "default_package", "bundles": [
        {"name": "fx/shaders.ab", "assets": [)" + assets + "]}]}]}");
    // Each call writes to the same output path, so a test that packs repeatedly unloads the
    // previous bundle first. Source files from earlier calls stay on disk but are not packed,
    // because pack.json lists its assets one by one.
    vdxpack::BuildOptions opt;
    opt.sourceRoot = src;
    opt.outDir = root_ / "out";
    opt.quiet = true;
    vdxpack::BuildPackage(vdxpack::LoadPackConfig(src / "pack.json"), opt);
    return engine::AssetBundle::LoadFromFile((root_ / "out/fx/shaders.ab").string());
  }

  // A 32x32 target holding the four-colour quadrant pattern.
  std::shared_ptr<render::RenderTexture> Quadrants() {
    auto rt = std::make_shared<render::RenderTexture>(32, 32, 0);
    // Each letter is one texel of a 4x4 pattern, so it covers 8x8 pixels of the target and each
    // colour fills a 16x16 quadrant.
    auto pattern = Pattern({"rrgg", "rrgg", "bbyy", "bbyy"});
    render::Graphics::Blit(pattern.get(), rt.get(), nullptr, -1);
    return rt;
  }

  fs::path root_;
};

TEST_F(ShaderBundleTest, APackedGameShaderAndItsMaterialDrawThroughBlit) {
  auto* bundle = PackAndLoad({
      {"fx/tint.shader", "Shader", kTint},
      {"fx/warm.json", "Material",
       R"({"shader": "Game/BundleTint", "properties": {"_Tint": [1, 1, 0], "_Amount": 1, "_Bands": 2}})"},
  });
  ASSERT_NE(bundle, nullptr);
  // The material's shader is found by the name it declares, once loaded.
  ASSERT_TRUE(bundle->LoadAsset("tint", engine::TypeOf<engine::Shader>()));
  render::Shader* found = render::Shader::Find("Game/BundleTint");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->FindProperty("_Bands"));
  auto mat = std::dynamic_pointer_cast<render::Material>(bundle->LoadAsset("warm", engine::TypeOf<engine::Material>()));
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->shader(), found);
  // The material gives three components; the missing alpha becomes 1.
  EXPECT_EQ(mat->GetColor("_Tint"), (engine::Color{1, 1, 0, 1}));
  EXPECT_EQ(mat->GetInt("_Bands"), 2);
  EXPECT_TRUE(mat->HasProperty("_Amount"));

  auto src = Quadrants();
  auto dst = render::RenderTexture::GetTemporary(32, 32);
  render::Graphics::Blit(src.get(), dst.get(), mat.get(), mat->shader()->FindPass("Tint"));
  // Read back before the target is released, because a temporary target may be handed out again
  // afterwards.
  auto out = render::ReadTarget(dst.get());
  render::RenderTexture::ReleaseTemporary(dst);
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(MatchesGolden(*out, "bundle_tint"));
  // Left half as drawn; right half fully tinted yellow.
  EXPECT_EQ(Pixel(*out, 4, 28), (std::array<int, 4>{255, 0, 0, 255}));
  // At x = 28, v_uv.x is 28.5 / 32 = 0.89, so band is floor(1.78) / 2 = 0.5 and the colour is an
  // even mix of source and tint. The source quadrant here is yellow as well, so the mix stays
  // yellow. At x = 4 band is floor(0.28) / 2 = 0, which leaves the source red.
  EXPECT_EQ(Pixel(*out, 28, 4), (std::array<int, 4>{255, 255, 0, 255}));
}

TEST_F(ShaderBundleTest, ABundledShaderThatDoesNotCompileNamesItsPassAndLineAndDrawsMagenta) {
  std::string broken = kTint;
  // 15 and 16 are the lengths of the replaced texts. The shader gets its own name so that it is
  // registered apart from the intact one, and TearDown unregisters that name too.
  broken.replace(broken.find("Game/BundleTint"), 15, "Game/Broken");
  broken.replace(broken.find("vec4 c = texture"), 16, "vec4 c = texturez");
  auto* bundle = PackAndLoad({{"fx/broken.shader", "Shader", broken}});
  ASSERT_NE(bundle, nullptr);
  // Loading succeeds although the GLSL is wrong; the compile error is looked for in the log only
  // after the draw.
  ASSERT_TRUE(bundle->LoadAsset("broken", nullptr));
  render::Material mat(render::Shader::FindShared("Game/Broken"));
  auto src = Quadrants();
  auto dst = render::RenderTexture::GetTemporary(32, 32);
  render::Graphics::Blit(src.get(), dst.get(), &mat, 0);
  auto out = render::ReadTarget(dst.get());
  render::RenderTexture::ReleaseTemporary(dst);
  EXPECT_TRUE(Logged("Shader 'Game/Broken' pass 'Tint' fragment line 16:")) << (logs.empty() ? "" : logs.back().text);
  EXPECT_EQ(Pixel(*out, 16, 16), (std::array<int, 4>{255, 0, 255, 255}));
}

TEST_F(ShaderBundleTest, BadShaderAndMaterialAssetsAreRefusedWithTheReason) {
  struct Case {
    const char* path;
    const char* type;
    std::string text;
    std::string logged;  // part of the error
  } cases[] = {
      {"fx/a.shader", "Shader", "@shader Game/Bad\n@pass P\n@blend sideways\n", "Shader 'Game/Bad' line 3: bad @blend"},
      {"fx/b.json", "Material", R"({"properties": {}})", "cannot decode Material 'b': names no shader"},
      {"fx/c.json", "Material", R"({"shader": "Unlit/Color", "properties": {"_Color": "red"}})",
       "property _Color: a number or a list"},
      {"fx/d.json", "Material", R"({"shader": "Unlit/Color", "properties": {"_Color": 1}})",
       "a colour is [r, g, b]"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that Logged cannot match a message from the previous one.
    logs.clear();
    auto* bundle = PackAndLoad({{c.path, c.type, c.text}});
    ASSERT_NE(bundle, nullptr);
    // A bundled asset is asked for by its file name without folder or extension: fx/a.shader is
    // loaded as "a".
    EXPECT_EQ(bundle->LoadAsset(fs::path(c.path).stem().string(), nullptr), nullptr) << c.text;
    EXPECT_TRUE(Logged(c.logged)) << c.text << (logs.empty() ? "" : "\nlogged: " + logs.back().text);
    // The next case writes and loads a bundle at the same path.
    engine::AssetBundle::UnloadAllAssetBundles(true);
  }
  // A material naming a shader nobody has loads, says so, and draws magenta.
  logs.clear();
  auto* bundle = PackAndLoad({{"fx/e.json", "Material", R"({"shader": "Game/Nowhere"})"}});
  auto mat = std::dynamic_pointer_cast<render::Material>(bundle->LoadAsset("e", nullptr));
  ASSERT_TRUE(mat);
  // Unlike a material that names no shader at all, one with an unknown name still loads and simply
  // has no shader.
  EXPECT_EQ(mat->shader(), nullptr);
  EXPECT_TRUE(Logged("Shader 'Game/Nowhere' not found"));
}

// An int property's stored value must fit an int (a cast from beyond its
// range is undefined); the range's ends load.
TEST_F(ShaderBundleTest, AnIntPropertyBeyondAnIntsRangeIsRefused) {
  auto* bundle = PackAndLoad({
      {"fx/tint.shader", "Shader", kTint},
      {"fx/huge.json", "Material", R"({"shader": "Game/BundleTint", "properties": {"_Bands": 1e20}})"},
      {"fx/low.json", "Material", R"({"shader": "Game/BundleTint", "properties": {"_Bands": -3e9}})"},
      {"fx/edge.json", "Material", R"({"shader": "Game/BundleTint", "properties": {"_Bands": -2147483648}})"},
  });
  ASSERT_NE(bundle, nullptr);
  // The shader must be loaded first, since its @property line is what declares _Bands as an int.
  ASSERT_TRUE(bundle->LoadAsset("tint", engine::TypeOf<engine::Shader>()));
  // 1e20 lies above the largest int and -3e9 below the smallest, -2147483648, so each end of the
  // range is crossed once.
  for (const char* name : {"huge", "low"}) {
    logs.clear();
    EXPECT_EQ(bundle->LoadAsset(name, nullptr), nullptr) << name;
    EXPECT_TRUE(Logged("property _Bands: an int property takes a number within an int's range"))
        << name << (logs.empty() ? "" : "\nlogged: " + logs.back().text);
  }
  auto edge = std::dynamic_pointer_cast<render::Material>(bundle->LoadAsset("edge", nullptr));
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->GetInt("_Bands"), std::numeric_limits<int>::min());
}

TEST_F(ShaderBundleTest, FindLoadsAShaderFileOfTheBuiltinResources) {
  // A player of a game directory of our own, whose Resources/ holds the file.
  player.reset();
  engine::PlayerOptions o;
  o.gameDir = root_ / "game";
  o.screenWidth = o.screenHeight = 64;
  player = std::make_unique<engine::Player>(o);
  // Written only after the new player exists, so that RootPath points into its game directory and
  // not the one of the fixture's former player.
  Write(engine::Resources::RootPath() / "Game/BundleTint.shader", kTint);
  render::Shader* s = render::Shader::Find("Game/BundleTint");
  // With the file gone, the second Find below can succeed only from the registry.
  fs::remove_all(root_ / "game");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->passCount(), 1);
  EXPECT_EQ(render::Shader::Find("Game/BundleTint"), s);  // registered: no second read
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
