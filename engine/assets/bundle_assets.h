// Asset kinds that only come from asset bundles: sprite atlases, sound clips,
// materials, shaders, meshes and scenes. Text, textures, sprites and object
// templates are the built-in resources' types (engine/assets/assets.h).
//
// These are data holders: the renderer and audio layers read them; nothing here
// draws or plays.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

// Named sprites cut from one texture.
class SpriteAtlas : public Object {
 public:
  VDX_OBJECT_TYPE(SpriteAtlas, Object)
  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  // The sprite of that name; null when the atlas has none.
  std::shared_ptr<Sprite> GetSprite(const std::string& name) const;
  std::vector<std::string> GetSpriteNames() const;
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }

  // ---- built by the bundle reader ----
  void SetTexture(std::shared_ptr<Texture2D> t) { texture_ = std::move(t); }
  void AddSprite(const std::string& name, std::shared_ptr<Sprite> sprite) { sprites_[name] = std::move(sprite); }

 protected:
  void OnDestroyNow() override;

 private:
  std::shared_ptr<Texture2D> texture_;
  std::map<std::string, std::shared_ptr<Sprite>> sprites_;
};

// Encoded audio exactly as stored. For RIFF/WAVE data the format fields are read
// from the header; otherwise they stay 0.
class AudioClip : public Object {
 public:
  VDX_OBJECT_TYPE(AudioClip, Object)
  const std::vector<std::uint8_t>& data() const { return data_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  int samples() const { return samples_; }
  float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0.0f; }

  void SetData(std::vector<std::uint8_t> bytes);

 protected:
  void OnDestroyNow() override;

 private:
  std::vector<std::uint8_t> data_;
  int channels_ = 0;
  int frequency_ = 0;
  int samples_ = 0;
};

// A shader: its name and its source or description as stored.
class Shader : public Object {
 public:
  VDX_OBJECT_TYPE(Shader, Object)
  const std::string& source() const { return source_; }
  void SetSource(std::string s) { source_ = std::move(s); }

  // The layer that draws installs this to turn a stored shader into the shader
  // it draws with (a class derived from this one), so that a shader loaded from
  // a bundle or the built-in resources is ready to use and findable by name.
  // Null (no drawing layer linked): loads give the stored text as is. A null
  // answer refuses the asset, with the reason in `error`.
  using Realizer = std::shared_ptr<Shader> (*)(std::string source, const std::string& assetName,
                                               std::string& error);
  static Realizer& realizer() {
    static Realizer r = nullptr;
    return r;
  }

 private:
  std::string source_;
};

// A material: the shader it names and its properties (the stored JSON object,
// e.g. {"shader": "Sprites/Default", "properties": {"_Color": [1,1,1,1]}}).
class Material : public Object {
 public:
  VDX_OBJECT_TYPE(Material, Object)
  const std::string& shaderName() const { return shaderName_; }
  const nlohmann::json& properties() const { return properties_; }
  bool HasProperty(const std::string& name) const { return properties_.is_object() && properties_.contains(name); }

  void Set(std::string shaderName, nlohmann::json properties) {
    shaderName_ = std::move(shaderName);
    properties_ = std::move(properties);
  }

  // As for shaders: the drawing layer's material made from the stored one
  // (its shader found by name, its values applied). Null: the stored data.
  using Realizer = std::shared_ptr<Material> (*)(const std::string& shaderName, const nlohmann::json& properties,
                                                 const std::string& assetName, std::string& error);
  static Realizer& realizer() {
    static Realizer r = nullptr;
    return r;
  }

 private:
  std::string shaderName_;
  nlohmann::json properties_ = nlohmann::json::object();
};

// A triangle mesh: {"vertices": [x,y,z, ...], "triangles": [i, ...], "uv": [u,v, ...]}.
class Mesh : public Object {
 public:
  VDX_OBJECT_TYPE(Mesh, Object)
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  std::vector<Vector2> uv;
};

// A scene carried by a bundle: its name and its scene file JSON.
class SceneAsset : public Object {
 public:
  VDX_OBJECT_TYPE(SceneAsset, Object)
  const std::shared_ptr<const nlohmann::json>& tree() const { return tree_; }
  void SetTree(std::shared_ptr<const nlohmann::json> t) { tree_ = std::move(t); }

 private:
  std::shared_ptr<const nlohmann::json> tree_;
};

}  // namespace engine
