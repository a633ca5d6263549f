// Materials: a shader and named properties. Values set on a material win over
// the shader's declared defaults; a value may be set before any shader declares
// it and applies once one does. A material made from another is an independent
// copy (its own values, the same shader).
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/assets/assets.h"
#include "engine/render/shader.h"

namespace engine::render {

class RenderTexture;

// Derives from the stored material, so that a bundle's material asset loads as
// one of these, its shader found by name.
class Material : public engine::Material {
 public:
  explicit Material(std::shared_ptr<Shader> shader = nullptr);
  // An independent copy of `other` (values and shader; the name gets no suffix).
  static std::shared_ptr<Material> CopyOf(const Material& other);
  VDX_OBJECT_TYPE(Material, engine::Material)

  Shader* shader() const { return shader_.get(); }
  const std::shared_ptr<Shader>& sharedShader() const { return shader_; }
  void set_shader(std::shared_ptr<Shader> s) { shader_ = std::move(s); }

  void SetFloat(const std::string& name, float v);
  void SetInt(const std::string& name, int v);
  void SetColor(const std::string& name, Color c);
  void SetVector(const std::string& name, Vector4 v);
  // `texture` is a Texture2D or a RenderTexture (or null).
  void SetTexture(const std::string& name, std::shared_ptr<Object> texture);
  void SetTextureOffset(const std::string& name, Vector2 offset);
  void SetTextureScale(const std::string& name, Vector2 scale);
  float GetFloat(const std::string& name) const;
  int GetInt(const std::string& name) const;
  Color GetColor(const std::string& name) const;
  Vector4 GetVector(const std::string& name) const;
  Object* GetTexture(const std::string& name) const;
  std::shared_ptr<Object> GetTextureShared(const std::string& name) const;
  Vector2 GetTextureOffset(const std::string& name) const;
  Vector2 GetTextureScale(const std::string& name) const;
  // The shader declares the property.
  bool HasProperty(const std::string& name) const;
  // By property id (Shader::PropertyToID).
  void SetFloat(int id, float v) { SetFloat(Shader::IDToProperty(id), v); }
  void SetColor(int id, Color c) { SetColor(Shader::IDToProperty(id), c); }
  bool HasProperty(int id) const { return HasProperty(Shader::IDToProperty(id)); }

  Object* mainTexture() const { return GetTexture("_MainTex"); }
  void set_mainTexture(std::shared_ptr<Object> t) { SetTexture("_MainTex", std::move(t)); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void set_mainTextureOffset(Vector2 v) { SetTextureOffset("_MainTex", v); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void set_mainTextureScale(Vector2 v) { SetTextureScale("_MainTex", v); }
  Color color() const { return GetColor("_Color"); }
  void set_color(Color c) { SetColor("_Color", c); }

  // -1 takes the shader's queue.
  int renderQueue() const;
  void set_renderQueue(int q) { renderQueue_ = q; }
  int passCount() const { return shader_ ? shader_->passCount() : 1; }

  // Binds the pass's program and uploads this material's values (or defaults)
  // for every uniform it uses. `overrideMainTex` replaces _MainTex (sprites and
  // Blit draw their own texture through a shared material).
  ShaderPass& Bind(int pass, Object* overrideMainTex = nullptr, float time = 0);

  // Bumped on every change; the batcher compares materials by pointer only.
  std::uint32_t version() const { return version_; }

 private:
  struct Value {
    enum Kind { kFloat, kInt, kVector, kTexture } kind = kFloat;
    Vector4 v{};
    int i = 0;
    std::shared_ptr<Object> texture;
  };
  struct TexTransform {
    Vector2 offset{0, 0};
    Vector2 scale{1, 1};
  };
  const Value* Find(const std::string& name) const;
  std::shared_ptr<Shader> shader_;
  std::map<std::string, Value> values_;
  std::map<std::string, TexTransform> texTransforms_;
  int renderQueue_ = -1;
  std::uint32_t version_ = 0;
};

}  // namespace engine::render
