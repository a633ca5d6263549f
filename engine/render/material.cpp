/*
 * Stores shader parameters by name and turns them into GL state for a draw. Setters write into a
 * map of values, getters fall back from that map to the shader's declared default, and Bind walks
 * the uniforms of a pass and uploads what the getters return. Texture scale and offset live in a
 * map of their own and reach the shader through uniforms ending in _ST. Bind also sets blending,
 * depth and culling, so a caller that wants other state must change it after Bind.
 */
#include "engine/render/material.h"

#include "engine/assets/assets.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_gpu.h"

namespace engine::render {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  if (shader_) set_name(shader_->name());
}

// The maps are copied, but the textures in them are shared pointers, so both materials refer to
// the same texture objects. The copy's version counter starts at 0.
std::shared_ptr<Material> Material::CopyOf(const Material& other) {
  auto m = std::make_shared<Material>(other.shader_);
  m->set_name(other.name());
  m->values_ = other.values_;
  m->texTransforms_ = other.texTransforms_;
  m->renderQueue_ = other.renderQueue_;
  return m;
}

void Material::SetFloat(const std::string& n, float v) {
  Value& x = values_[n];
  x.kind = Value::kFloat;
  x.v = {v, 0, 0, 0};
  ++version_;
}
// Keeps the number twice: exact in i for GetInt, and as a float in v so that GetFloat and float
// uniforms work too. A float alone would turn 16777217 into 16777216.
void Material::SetInt(const std::string& n, int v) {
  Value& x = values_[n];
  x.kind = Value::kInt;
  x.i = v;
  x.v = {static_cast<float>(v), 0, 0, 0};
  ++version_;
}
void Material::SetColor(const std::string& n, Color c) { SetVector(n, {c.r, c.g, c.b, c.a}); }
void Material::SetVector(const std::string& n, Vector4 v) {
  Value& x = values_[n];
  x.kind = Value::kVector;
  x.v = v;
  ++version_;
}
void Material::SetTexture(const std::string& n, std::shared_ptr<Object> t) {
  Value& x = values_[n];
  x.kind = Value::kTexture;
  x.texture = std::move(t);
  ++version_;
}
void Material::SetTextureOffset(const std::string& n, Vector2 o) { texTransforms_[n].offset = o; ++version_; }
void Material::SetTextureScale(const std::string& n, Vector2 s) { texTransforms_[n].scale = s; ++version_; }

const Material::Value* Material::Find(const std::string& n) const {
  auto it = values_.find(n);
  return it == values_.end() ? nullptr : &it->second;
}

// A value set here wins even if the shader does not declare the name. Without a value or a
// declared default the result is a default Vector4.
Vector4 Material::GetVector(const std::string& n) const {
  if (const Value* v = Find(n)) return v->v;
  if (shader_)
    if (const ShaderProperty* p = shader_->FindProperty(n)) return p->defaultValue;
  return {};
}
float Material::GetFloat(const std::string& n) const { return GetVector(n).x; }
// Only a value set through SetInt comes back exact. Others, shader defaults included, go through
// float and lose their fraction: 2.7 gives 2.
int Material::GetInt(const std::string& n) const {
  if (const Value* v = Find(n); v && v->kind == Value::kInt) return v->i;
  return static_cast<int>(GetFloat(n));
}
Color Material::GetColor(const std::string& n) const {
  Vector4 v = GetVector(n);
  return {v.x, v.y, v.z, v.w};
}
// A destroyed texture counts as not set, so Bind falls back to the shader's default texture
// instead of using it.
std::shared_ptr<Object> Material::GetTextureShared(const std::string& n) const {
  const Value* v = Find(n);
  if (!v || !v->texture || v->texture->IsDestroyed()) return nullptr;
  return v->texture;
}
// The raw pointer stays valid only while this material or another owner holds the texture.
Object* Material::GetTexture(const std::string& n) const { return GetTextureShared(n).get(); }
Vector2 Material::GetTextureOffset(const std::string& n) const {
  auto it = texTransforms_.find(n);
  return it == texTransforms_.end() ? Vector2{0, 0} : it->second.offset;
}
Vector2 Material::GetTextureScale(const std::string& n) const {
  auto it = texTransforms_.find(n);
  return it == texTransforms_.end() ? Vector2{1, 1} : it->second.scale;
}
bool Material::HasProperty(const std::string& n) const { return shader_ && shader_->FindProperty(n); }

int Material::renderQueue() const {
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_ ? shader_->renderQueue : RenderQueue::Geometry;
}

namespace {

// GL name and size of a texture-like object, or of a built-in default.
GLuint TextureName(Object* t, const std::string& fallback, int& w, int& h) {
  // Built-in defaults are reported as 1x1, which also keeps Bind's division by the size well
  // defined.
  w = h = 1;
  if (auto* tex = dynamic_cast<Texture2D*>(t); tex && !tex->IsDestroyed()) {
    w = tex->width();
    h = tex->height();
    return TextureCache::Get(tex);
  }
  if (auto* rt = dynamic_cast<RenderTexture*>(t); rt && !rt->IsDestroyed()) {
    rt->Create();
    w = rt->width();
    h = rt->height();
    // Binds to the active texture unit, so the caller must select the unit before calling.
    glBindTexture(GL_TEXTURE_2D, rt->colorTexture());
    return rt->colorTexture();
  }
  return TextureCache::Builtin(fallback);
}

}  // namespace

// The program is made current first because the glUniform calls act on the current program.
// Samplers upload their unit number, other uniforms their value by GL type. The pass is returned
// so that the caller can set per-draw uniforms, as DrawForCamera does through mvpLocation.
ShaderPass& Material::Bind(int passIndex, Object* overrideMainTex, float time) {
  Shader* sh = shader_ && !shader_->IsDestroyed() ? shader_.get() : Shader::ErrorShader();
  ShaderPass& pass = sh->UsablePass(passIndex);
  glUseProgram(pass.program);
  // Filled while samplers are bound and read in a second loop, since a _TexelSize uniform may be
  // listed before its sampler.
  std::map<std::string, Vector4> texelSizes;
  for (const auto& u : pass.uniforms) {
    if (u.type == GL_SAMPLER_2D) {
      const ShaderProperty* p = sh->FindProperty(u.name);
      // The override replaces the texture and therefore its texel size, but _MainTex_ST still
      // comes from this material.
      Object* t = (overrideMainTex && u.name == "_MainTex") ? overrideMainTex : GetTexture(u.name);
      int w, h;
      glActiveTexture(GL_TEXTURE0 + u.textureUnit);
      GLuint name = TextureName(t, p ? p->defaultTexture : "white", w, h);
      glBindTexture(GL_TEXTURE_2D, name);
      glUniform1i(u.location, u.textureUnit);
      // A 256x128 texture gives (1/256, 1/128, 256, 128).
      texelSizes[u.name] = {1.0f / w, 1.0f / h, static_cast<float>(w), static_cast<float>(h)};
      continue;
    }
    if (u.name == "_Time") {
      glUniform4f(u.location, time / 20, time, time * 2, time * 3);
      continue;
    }
    // Returns the name without the suffix, or an empty string if it does not end in it or is
    // nothing more: "_MainTex_ST" with "_ST" gives "_MainTex".
    auto suffix = [&](const char* sfx) {
      size_t n = std::char_traits<char>::length(sfx);
      return u.name.size() > n && u.name.compare(u.name.size() - n, n, sfx) == 0 ? u.name.substr(0, u.name.size() - n)
                                                                                : std::string();
    };
    if (std::string base = suffix("_ST"); !base.empty() && sh->FindProperty(base)) {
      Vector2 s = GetTextureScale(base), o = GetTextureOffset(base);
      glUniform4f(u.location, s.x, s.y, o.x, o.y);
      continue;
    }
    if (std::string base = suffix("_TexelSize"); !base.empty() && sh->FindProperty(base)) {
      continue;  // set after the samplers, below
    }
    Vector4 v = GetVector(u.name);
    switch (u.type) {
      case GL_FLOAT: glUniform1f(u.location, v.x); break;
      case GL_FLOAT_VEC2: glUniform2f(u.location, v.x, v.y); break;
      case GL_FLOAT_VEC3: glUniform3f(u.location, v.x, v.y, v.z); break;
      case GL_FLOAT_VEC4: glUniform4f(u.location, v.x, v.y, v.z, v.w); break;
      case GL_INT: glUniform1i(u.location, GetInt(u.name)); break;
      default: break;
    }
  }
  for (const auto& u : pass.uniforms) {
    if (u.name.size() > 10 && u.name.compare(u.name.size() - 10, 10, "_TexelSize") == 0) {
      auto it = texelSizes.find(u.name.substr(0, u.name.size() - 10));
      // Without a sampler of that base name in the pass, the size counts as 1x1.
      Vector4 v = it == texelSizes.end() ? Vector4{1, 1, 1, 1} : it->second;
      glUniform4f(u.location, v.x, v.y, v.z, v.w);
    }
  }
  // Later texture calls that do not select a unit then act on unit 0, not on the last sampler's.
  glActiveTexture(GL_TEXTURE0);
  const RenderState& st = pass.state;
  if (st.blend) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(st.srcColor, st.dstColor, st.srcAlpha, st.dstAlpha);
  } else {
    glDisable(GL_BLEND);
  }
  // Indexed by the numeric value of CompareFunction, so the entries must keep the order of that
  // enum.
  static const GLenum kCompare[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
                                    GL_GEQUAL, GL_ALWAYS};
  // GL writes no depth while its test is off, so "always" with writes keeps it on.
  if ((st.zTest == CompareFunction::Always || st.zTest == CompareFunction::Disabled) && !st.zWrite) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(kCompare[static_cast<int>(st.zTest)]);
  }
  glDepthMask(st.zWrite ? GL_TRUE : GL_FALSE);
  if (st.cull == CullMode::Off) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(st.cull == CullMode::Back ? GL_BACK : GL_FRONT);
  }
  return pass;
}

}  // namespace engine::render
