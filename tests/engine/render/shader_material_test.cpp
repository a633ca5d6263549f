// Shader text format, compile errors and their fallback, built-in shaders, and
// material properties.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"
#include "engine/render/renderers.h"
#include "engine/render/support/render_fixture.h"

using namespace engine;
using namespace engine::render;
using rendertest::Pixel;

namespace {

// The renderer's classes over the stored-data classes of the same names.
using engine::render::Material;
using engine::render::Mesh;
using engine::render::Shader;

// Adds nothing of its own: each test gets from the render fixture a fresh player, a 64 by 64 pixel
// screen and the list of logged lines that Logged and Errors search.
class ShaderTest : public rendertest::RenderTest {};

// Both stages of a pass without the @pass line, so a test puts its own header in front and can
// append the text twice for two passes. u_MVP and a_position are used without a declaration here,
// so the engine has to supply them.
const char* kMinimalPass =
    "@vertex\nvoid main() { gl_Position = u_MVP * vec4(a_position, 1.0); }\n"
    "@fragment\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";

TEST_F(ShaderTest, MalformedTextIsRefusedNamingTheShaderAndLine) {
  struct Case {
    std::string text;
    std::string expected;  // part of the error
  };
  const Case cases[] = {
      {"@shader A\n", "Shader 'A' line 1: no @pass"},
      {"@shader A\n@property _X\n", "Shader 'A' line 2: @property needs a name and a type"},
      {"@shader A\n@property _X float abc\n", "line 2: bad default value for _X"},
      {"@shader A\n@property _X matrix\n", "unknown property type matrix"},
      {"@shader A\n@property _X float\n@property _X int\n", "_X declared twice"},
      {"@shader A\n@blend alpha\n", "line 2: @blend before the first @pass"},
      {"@shader A\n@pass P\n@blend sideways\n", "line 3: bad @blend: sideways"},
      {"@shader A\n@pass P\n@ztest maybe\n", "bad @ztest"},
      {"@shader A\n@pass P\n@cull left\n", "bad @cull"},
      {"@shader A\n@queue Soon\n", "bad @queue"},
      {"@shader A\n@pass P\n@vertex\nvoid main(){}\n", "pass 'P' needs both @vertex and @fragment"},
      {"@shader A\nvoid main() {}\n", "line 2: text outside a stage"},
      {"@shader A\n@pass P\n@colour red\n", "unknown directive @colour"},
      {"@shader A\n@pass P\n" + std::string(kMinimalPass) + "@property _Late float\n", "@property after the first @pass"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Shader::Parse(c.text, "file.shader", &error), nullptr) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
  }
}

TEST_F(ShaderTest, DirectivesSetQueuePropertiesAndPassState) {
  std::string error;
  // The second @pass has neither a name nor state lines, which makes it the probe for the
  // generated name and for the defaults that the Transparent queue brings.
  auto s = Shader::Parse("// comment\n@shader \"Game/Glow\"\n@queue Transparent+5\n"
                         "@property _MainTex texture black\n@property _Tint color 1 0.5 0 1\n"
                         "@property _Speed float 2.5\n@property _Steps int 3\n"
                         "@pass First\n@blend One OneMinusSrcAlpha\n@ztest always\n@zwrite on\n@cull front\n" +
                             std::string(kMinimalPass) + "@pass\n" + kMinimalPass,
                         "glow.shader", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->name(), "Game/Glow");
  // The offset is added to the number of the named queue: Transparent is 3000, so Transparent+5
  // gives 3005.
  EXPECT_EQ(s->renderQueue, 3005);
  ASSERT_EQ(s->passCount(), 2);
  EXPECT_EQ(s->FindPass("First"), 0);
  // A pass without a name is called Pass plus its zero-based index, so the second one is Pass1.
  EXPECT_EQ(s->FindPass("Pass1"), 1);
  EXPECT_EQ(s->FindPass("Missing"), -1);
  const RenderState& st = s->pass(0).state;
  EXPECT_TRUE(st.blend);
  EXPECT_EQ(st.srcColor, static_cast<GLenum>(GL_ONE));
  EXPECT_EQ(st.dstColor, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_EQ(st.zTest, CompareFunction::Always);
  // An explicit @zwrite on wins over the queue's default, which for a transparent shader is off.
  EXPECT_TRUE(st.zWrite);
  EXPECT_EQ(st.cull, CullMode::Front);
  // A transparent shader's passes blend and do not write depth unless they say so.
  EXPECT_TRUE(s->pass(1).state.blend);
  // Also shows that state does not carry over from one pass to the next, since the first pass
  // turned depth writing on.
  EXPECT_FALSE(s->pass(1).state.zWrite);
  ASSERT_TRUE(s->FindProperty("_Tint"));
  // A colour default is kept as a Vector4, while a texture default stays a name, as the check for
  // "black" shows.
  EXPECT_EQ(s->FindProperty("_Tint")->defaultValue, (Vector4{1, 0.5f, 0, 1}));
  EXPECT_EQ(s->FindProperty("_MainTex")->defaultTexture, "black");
  EXPECT_EQ(s->FindProperty("_Steps")->type, ShaderPropertyType::Int);
}

TEST_F(ShaderTest, CompileErrorNamesShaderPassAndLineAndDrawsTheErrorShader) {
  // Line 7 of the file holds the mistake.
  const std::string text =
      "@shader Broken/Glow\n"                                       // 1
      "@pass Main\n"                                                // 2
      "@vertex\n"                                                   // 3
      "void main() { gl_Position = u_MVP * vec4(a_position, 1.0); }\n"  // 4
      "@fragment\n"                                                 // 5
      "out vec4 o;\n"                                               // 6
      "void main() { o = vec4(undefinedThing); }\n";                // 7
  std::string error;
  // Parse checks the directives and not the GLSL, so text that uses undefinedThing still gives a
  // shader. The mistake is looked for in the log after a frame has been drawn.
  auto s = Shader::Parse(text, "broken.shader", &error);
  ASSERT_TRUE(s) << error;
  MakeCamera(4);
  auto* go = GameObject::Create("Quad");
  auto* r = go->AddComponent<SpriteRenderer>();
  // One texel at 0.25 pixels per unit is 4 units wide. The camera shows 8 units over 64 pixels, so
  // the quad covers pixels 16 to 48 and the sample at (32, 32) lies well inside it.
  r->sprite = Sprite::Create(Pattern({"w"}), {0, 0, 1, 1}, {0.5f, 0.5f}, 0.25f);
  r->sharedMaterial = std::make_shared<Material>(s);
  auto shot = RenderScreen();
  // The number counts from the top of the shader text. Within the fragment stage the mistake is on
  // the second line, so the compiler's position has to be mapped back to the whole text.
  EXPECT_TRUE(Logged("Shader 'Broken/Glow' pass 'Main' fragment line 7:")) << (logs.empty() ? "" : logs[0].text);
  EXPECT_FALSE(s->isSupported());
  // Opaque magenta is the error shader's colour; the white texel shows through nowhere.
  EXPECT_EQ(Pixel(*shot, 32, 32), (std::array<int, 4>{255, 0, 255, 255}));
  // The frame goes on: a second frame logs nothing new and draws the same.
  int errors = Errors();
  auto again = RenderScreen();
  EXPECT_EQ(Errors(), errors);
  EXPECT_EQ(Pixel(*again, 32, 32), (std::array<int, 4>{255, 0, 255, 255}));
}

TEST_F(ShaderTest, FindKnowsTheBuiltinsAndRegisteredShadersAndLogsMissingNames) {
  for (const char* n : {"Sprites/Default", "Unlit/Texture", "Unlit/Transparent", "Unlit/Color", "Unlit/VertexColor",
                        "Hidden/BlitCopy"}) {
    Shader* s = Shader::Find(n);
    ASSERT_TRUE(s) << n;
    // Program 0 is GL's name for no program. The left side of && runs first, so isSupported is
    // read after UsablePass has returned.
    EXPECT_TRUE(s->UsablePass(0).program != 0 && s->isSupported()) << n;
  }
  EXPECT_EQ(Shader::Find("MyShader/ImageEffect"), nullptr);
  EXPECT_TRUE(Logged("Shader 'MyShader/ImageEffect' not found"));
  std::string error;
  auto mine = Shader::Parse("@shader MyShader/ImageEffect\n@pass P\n" + std::string(kMinimalPass), "x", &error);
  Shader::Register(mine);
  // The registry key is the name on the @shader line, not the "x" passed to Parse, and Find hands
  // back the registered object itself.
  EXPECT_EQ(Shader::Find("MyShader/ImageEffect"), mine.get());
  Shader::Unregister("MyShader/ImageEffect");
  // Only three things are promised about IDs: the same name gives the same ID, different names
  // give different IDs, and an ID leads back to its name. No test should rely on a particular
  // number.
  EXPECT_EQ(Shader::PropertyToID("_Grey"), Shader::PropertyToID("_Grey"));
  EXPECT_NE(Shader::PropertyToID("_Grey"), Shader::PropertyToID("_Dark"));
  EXPECT_EQ(Shader::IDToProperty(Shader::PropertyToID("_Bright")), "_Bright");
}

TEST_F(ShaderTest, MaterialValuesDefaultsAndIndependentCopies) {
  std::string error;
  auto s = Shader::Parse("@shader T\n@property _MainTex texture white\n@property _Color color 0.5 0.5 0.5 1\n"
                         "@property _Grey float 0.25\n@property _Steps int 4\n@property _Dir vector 1 2 3 4\n"
                         "@pass P\n" + std::string(kMinimalPass),
                         "t", &error);
  ASSERT_TRUE(s) << error;
  Material m(s);
  // Defaults come from the shader until set.
  EXPECT_EQ(m.color(), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_FLOAT_EQ(m.GetFloat("_Grey"), 0.25f);
  EXPECT_EQ(m.GetInt("_Steps"), 4);
  EXPECT_EQ(m.GetVector("_Dir"), (Vector4{1, 2, 3, 4}));
  // The declared default "white" is not reported as a texture of the material; mainTexture tells
  // only what was set.
  EXPECT_EQ(m.mainTexture(), nullptr);
  EXPECT_EQ(m.GetTextureScale("_MainTex"), (Vector2{1, 1}));
  EXPECT_TRUE(m.HasProperty("_Grey"));
  EXPECT_TRUE(m.HasProperty(Shader::PropertyToID("_Grey")));
  EXPECT_FALSE(m.HasProperty("_TextureAdd"));
  auto tex = Pattern({"r"});
  m.SetFloat("_Grey", 1);
  m.SetInt("_Steps", 7);
  m.SetColor("_Color", {1, 0, 0, 1});
  m.SetVector("_Dir", {0, 0, 1, 0});
  m.set_mainTexture(tex);
  m.SetTextureOffset("_MainTex", {0.5f, 0});
  m.SetTextureScale("_MainTex", {2, 2});
  m.SetFloat("_NotDeclared", 3);  // kept for a shader that declares it
  EXPECT_FLOAT_EQ(m.GetFloat("_NotDeclared"), 3);
  // The copy is made after all the setters above, so it starts from the set values. The writes
  // that follow go to the copy alone, and the checks on m would catch any state shared between the
  // two.
  auto copy = Material::CopyOf(m);
  copy->SetFloat("_Grey", 0);
  copy->set_color({0, 1, 0, 1});
  copy->SetTextureOffset("_MainTex", {0, 0});
  EXPECT_FLOAT_EQ(m.GetFloat("_Grey"), 1);
  EXPECT_EQ(m.color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(m.mainTextureOffset(), (Vector2{0.5f, 0}));
  // The copy carries the set value 7 and not the shader's default of 4.
  EXPECT_EQ(copy->GetInt("_Steps"), 7);
  // Textures are shared by pointer, not duplicated with the material.
  EXPECT_EQ(copy->mainTexture(), tex.get());
  EXPECT_EQ(copy->shader(), m.shader());
  // A destroyed texture reads as none.
  Object::DestroyImmediate(tex.get());
  // tex still holds the C++ object here, so the null comes from noticing its destroyed state and
  // not from a last reference going away.
  EXPECT_EQ(m.mainTexture(), nullptr);
}

TEST_F(ShaderTest, MaterialPropertiesReachTheShaderByName) {
  std::string error;
  // The GLSL uses _MainTex, _Tint and _Grey without declaring them, relying on the @property
  // lines. _MainTex_ST comes with the texture property: xy is its scale and zw its offset.
  auto s = Shader::Parse("@shader T\n@queue Transparent\n@property _MainTex texture white\n"
                         "@property _Grey float 0\n@property _Tint color 1 1 1 1\n@pass P\n@vertex\nout vec2 uv;\n"
                         "void main() { uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;"
                         " gl_Position = u_MVP * vec4(a_position, 1.0); }\n"
                         "@fragment\nin vec2 uv;\nout vec4 o;\nvoid main() {\n"
                         "  vec4 c = texture(_MainTex, uv) * _Tint;\n"
                         "  float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
                         "  o = vec4(mix(c.rgb, vec3(g), _Grey), c.a);\n}\n",
                         "t", &error);
  ASSERT_TRUE(s) << error;
  MakeCamera(4);
  auto* go = GameObject::Create("Quad");
  auto* r = go->AddComponent<SpriteRenderer>();
  // Two texels at 0.25 pixels per unit are 8 units, the full 64 pixels of the screen, so red fills
  // x from 0 to 31.
  r->sprite = Sprite::Create(Pattern({"rg"}), {0, 0, 2, 1}, {0.5f, 0.5f}, 0.25f);
  r->sharedMaterial = std::make_shared<Material>(s);
  Material* own = r->material();  // this renderer's copy
  EXPECT_NE(own, nullptr);
  own->SetFloat("_Grey", 1);
  auto shot = RenderScreen();
  auto p = Pixel(*shot, 20, 32);  // the red half, fully grey
  // Pure red has a grey value of 0.299, and 0.299 * 255 is about 76. Green must reach 76 as well,
  // although the texel has none, which shows that the mix took place.
  EXPECT_NEAR(p[0], 76, 2);
  EXPECT_NEAR(p[1], 76, 2);
  own->SetFloat("_Grey", 0);
  own->SetColor("_Tint", {0, 0, 0, 1});
  // With _Grey at 0 the mix returns the tinted colour: red times a black tint is 0, and alpha 1 *
  // 1 stays 255.
  EXPECT_EQ(Pixel(*RenderScreen(), 20, 32), (std::array<int, 4>{0, 0, 0, 255}));
}

}  // namespace
