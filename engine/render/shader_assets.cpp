// Shader and material assets as the renderer's objects: a bundle's or the
// built-in resources' shader text is parsed here and made findable by the name
// it declares; a material asset names its shader and carries its values.
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"

namespace engine::render {
namespace {

std::shared_ptr<engine::Shader> RealizeShader(std::string source, const std::string& assetName, std::string& error) {
  auto shader = Shader::Parse(source, assetName, &error);
  if (!shader) return nullptr;
  shader->SetSource(std::move(source));
  Shader::Register(shader);
  return shader;
}

bool Floats(const nlohmann::json& v, float* out, std::size_t most, std::size_t& count) {
  count = 0;
  if (v.is_number()) {
    out[count++] = v.get<float>();
    return true;
  }
  if (!v.is_array() || v.empty() || v.size() > most) return false;
  for (const auto& x : v) {
    if (!x.is_number()) return false;
    out[count++] = x.get<float>();
  }
  return true;
}

// Applies one stored value by the type the shader declares for it. Values the
// shader does not declare are kept as floats or vectors, as scripts may set them.
bool Apply(Material& m, const std::string& name, const nlohmann::json& v, std::string& why) {
  const ShaderProperty* p = m.shader() ? m.shader()->FindProperty(name) : nullptr;
  if (p && p->type == ShaderPropertyType::Texture) {
    why = "texture properties are set by scripts, not stored";
    return false;
  }
  float f[4] = {0, 0, 0, 0};
  std::size_t n = 0;
  if (!Floats(v, f, 4, n)) {
    why = "a number or a list of up to 4 numbers";
    return false;
  }
  const bool one = n == 1 && v.is_number();
  if (p && p->type == ShaderPropertyType::Int) {
    if (!one) { why = "an int property takes a number"; return false; }
    // The cast from a float beyond an int's range is undefined.
    if (!(f[0] >= -2147483648.0f && f[0] < 2147483648.0f)) {
      why = "an int property takes a number within an int's range";
      return false;
    }
    m.SetInt(name, static_cast<int>(f[0]));
  } else if (p && (p->type == ShaderPropertyType::Float || p->type == ShaderPropertyType::Range)) {
    if (!one) { why = "a float property takes a number"; return false; }
    m.SetFloat(name, f[0]);
  } else if (p && p->type == ShaderPropertyType::Color) {
    if (n < 3 || one) { why = "a colour is [r, g, b] or [r, g, b, a]"; return false; }
    m.SetColor(name, Color{f[0], f[1], f[2], n == 4 ? f[3] : 1.0f});
  } else if (one) {
    m.SetFloat(name, f[0]);
  } else {
    m.SetVector(name, Vector4{f[0], f[1], f[2], f[3]});
  }
  return true;
}

std::shared_ptr<engine::Material> RealizeMaterial(const std::string& shaderName, const nlohmann::json& properties,
                                                  const std::string& assetName, std::string& error) {
  if (shaderName.empty()) {
    error = "names no shader";
    return nullptr;
  }
  if (!properties.is_object()) {
    error = "\"properties\" is not an object";
    return nullptr;
  }
  // A missing shader is logged by Find; the material draws with the error
  // shader, as one whose shader does not compile does.
  auto m = std::make_shared<Material>(Shader::FindShared(shaderName));
  m->set_name(assetName);
  m->Set(shaderName, properties);
  for (auto it = properties.begin(); it != properties.end(); ++it) {
    std::string why;
    if (!Apply(*m, it.key(), it.value(), why)) {
      error = "property " + it.key() + ": " + why;
      return nullptr;
    }
  }
  return m;
}

}  // namespace

void InstallAssetRealizers() {
  engine::Shader::realizer() = &RealizeShader;
  engine::Material::realizer() = &RealizeMaterial;
}

}  // namespace engine::render
