// Shaders: GLSL ES 3.0 in a small text format of named passes, declared
// properties with defaults and per-pass render state (docs/rendering.md has the
// format). Shaders are found by name; a pass that does not compile logs an error
// naming the shader, the pass and the line, and draws with the error shader.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/bundle_assets.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/gl.h"

namespace engine::render {

enum class ShaderPropertyType : int { Color = 0, Vector = 1, Float = 2, Range = 3, Texture = 4, Int = 5 };
enum class CompareFunction : int { Disabled = 0, Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5,
                                   NotEqual = 6, GreaterEqual = 7, Always = 8 };
enum class CullMode : int { Off = 0, Front = 1, Back = 2 };

namespace RenderQueue {
inline constexpr int Background = 1000, Geometry = 2000, AlphaTest = 2450, GeometryLast = 2500,
                     Transparent = 3000, Overlay = 4000;
}

struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  Vector4 defaultValue{};         // colours and vectors; floats and ints in x
  std::string defaultTexture = "white";  // "white", "black", "gray", "bump", "clear"
};

struct RenderState {
  bool blend = false;
  GLenum srcColor = GL_ONE, dstColor = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
  CompareFunction zTest = CompareFunction::LessEqual;
  bool zWrite = true;
  CullMode cull = CullMode::Back;
};

struct ShaderPass {
  std::string name;
  RenderState state;
  std::string vertexSource, fragmentSource;  // as written, without our prelude
  int vertexLine = 1, fragmentLine = 1;      // file line of each stage's first line
  // Filled when the pass is first used.
  GLuint program = 0;
  bool compiled = false;
  bool failed = false;
  std::string error;
  struct Uniform {
    std::string name;
    GLint location;
    GLenum type;
    int textureUnit;  // samplers only
  };
  std::vector<Uniform> uniforms;
  GLint mvpLocation = -1;
};

// Derives from the stored shader, so that loads of a bundle's or the built-in
// resources' shader asset give this one.
class Shader : public engine::Shader {
 public:
  VDX_OBJECT_TYPE(Shader, engine::Shader)
  // The name an @shader line declares stays: it is the name Find knows, and
  // loading the asset from a bundle names it after its file otherwise.
  void set_name(std::string n) override {
    if (!declaredName_) Object::set_name(std::move(n));
  }

  // Parses the text format. Null when the text is malformed; `error` then names
  // the shader (or `sourceName`) and the line.
  static std::shared_ptr<Shader> Parse(const std::string& text, const std::string& sourceName,
                                       std::string* error = nullptr);
  // Finds a shader by name: the built-in ones, those parsed or loaded from
  // bundles, then a shader file of that path in the built-in resources
  // (Resources/Game/Tint.shader for "Game/Tint"). A missing name logs an error
  // and answers null.
  static Shader* Find(const std::string& name);
  static std::shared_ptr<Shader> FindShared(const std::string& name);
  // Makes a shader findable by its name (replacing one of the same name).
  static void Register(std::shared_ptr<Shader> shader);
  static void Unregister(const std::string& name);
  // The magenta shader drawn in place of a pass that failed.
  static Shader* ErrorShader();
  // Numbers for property names, stable for the process.
  static int PropertyToID(const std::string& name);
  static const std::string& IDToProperty(int id);

  int renderQueue = RenderQueue::Geometry;
  bool isSupported() const;
  const std::vector<ShaderProperty>& properties() const { return properties_; }
  const ShaderProperty* FindProperty(const std::string& name) const;
  int passCount() const { return static_cast<int>(passes_.size()); }
  int FindPass(const std::string& passName) const;  // -1 when missing
  ShaderPass& pass(int index) { return passes_.at(index); }
  // Compiles (once) and gives the pass ready to draw: this shader's pass, or the
  // error shader's when it does not compile.
  ShaderPass& UsablePass(int index);
  // Drops compiled programs (the next use compiles again).
  void ReleaseGpu();

 protected:
  void OnDestroyNow() override;

 private:
  bool Compile(ShaderPass& pass);
  std::vector<ShaderProperty> properties_;
  std::vector<ShaderPass> passes_;
  bool declaredName_ = false;
};

// The built-in shaders' sources (registered the first time any shader is found).
void RegisterBuiltinShaders();

// Makes shader and material assets load as the renderer's own (installed when
// the renderer is linked; idempotent).
void InstallAssetRealizers();

}  // namespace engine::render
