// Asset objects loaded from the game's built-in resources and from asset
// bundles: text and binary data, RGBA textures, sprites and object
// templates. Assets are engine objects: a destroyed (unloaded) asset reads as
// null through Ref<>.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

// Text or binary data. `text()` is the bytes read as UTF-8 (a leading byte-order
// mark is dropped); `bytes()` is the data exactly as stored.
class TextAsset : public Object {
 public:
  TextAsset() = default;
  explicit TextAsset(std::vector<std::uint8_t> data, std::string name = {});
  VDX_OBJECT_TYPE(TextAsset, Object)
  std::string text() const;
  const std::vector<std::uint8_t>& bytes() const { return data_; }
  std::size_t dataSize() const { return data_.size(); }

 protected:
  void OnDestroyNow() override;

 private:
  std::vector<std::uint8_t> data_;
};

enum class TextureFormat : int { RGBA32 = 4 };
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };
constexpr auto EnumNames(FilterMode) {
  using enum FilterMode;
  return engine::MakeEnumNames<FilterMode>({{"Point", Point}, {"Bilinear", Bilinear}, {"Trilinear", Trilinear}});
}
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1, Mirror = 2 };
constexpr auto EnumNames(TextureWrapMode) {
  using enum TextureWrapMode;
  return engine::MakeEnumNames<TextureWrapMode>({{"Repeat", Repeat}, {"Clamp", Clamp}, {"Mirror", Mirror}});
}

// An 8-bit RGBA image. Pixel rows are stored top row first (as in the PNG file);
// GetPixel/SetPixel use the engine's convention of y = 0 at the bottom.
class Texture2D : public Object {
 public:
  Texture2D() = default;
  Texture2D(int width, int height);
  VDX_OBJECT_TYPE(Texture2D, Object)

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return TextureFormat::RGBA32; }
  // width * height * 4 bytes, top row first.
  const std::vector<std::uint8_t>& rawData() const { return pixels_; }
  std::vector<std::uint8_t>& mutableRawData() { return pixels_; }

  Color GetPixel(int x, int y) const;  // out of range: clamped to the edge
  void SetPixel(int x, int y, Color c);
  void Reinitialize(int width, int height);
  // Marks the pixels changed: the renderer uploads them again before the next draw.
  void Apply() { ++imageVersion_; }
  std::uint32_t imageVersion() const { return imageVersion_; }
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;

  // Replaces the image with a decoded PNG. False (image unchanged) on any
  // decoding error; `error` receives the reason when given.
  bool LoadImage(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);
  bool LoadImage(const std::vector<std::uint8_t>& data, std::string* error = nullptr) {
    return LoadImage(data.data(), data.size(), error);
  }
  // The image as an 8-bit RGBA PNG file.
  std::vector<std::uint8_t> EncodeToPNG() const;

 protected:
  void OnDestroyNow() override;

 private:
  int width_ = 0;
  int height_ = 0;
  std::uint32_t imageVersion_ = 1;
  std::vector<std::uint8_t> pixels_;
};

// A rectangle of a texture with a pivot, drawn at pixelsPerUnit.
class Sprite : public Object {
 public:
  VDX_OBJECT_TYPE(Sprite, Object)
  // rect in pixels (y from the bottom), pivot normalised within the rect.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                        Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }  // in pixels from the rect's corner, as usual
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // Nine-slice border in pixels: left, bottom, right, top (x, y, z, w).
  Vector4 border{};

 protected:
  void OnDestroyNow() override;

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_{};
  Vector2 pivot_{};
  float pixelsPerUnit_ = 100.0f;
};

class GameObject;
class SceneAssets;
class Transform;

// An object template (".prefab.json"): one object tree in the scene file format,
// instantiated with engine::Instantiate(tmpl) below.
class GameObjectTemplate : public Object {
 public:
  explicit GameObjectTemplate(std::shared_ptr<const nlohmann::json> tree, std::string name = {});
  VDX_OBJECT_TYPE(GameObjectTemplate, Object)
  const std::shared_ptr<const nlohmann::json>& tree() const { return tree_; }
  // The assets its fields name (clips, controllers), found in its bundle when
  // it was decoded; null when it names none.
  const std::shared_ptr<const SceneAssets>& assets() const { return assets_; }
  void SetAssets(std::shared_ptr<const SceneAssets> a) { assets_ = std::move(a); }

 protected:
  void OnDestroyNow() override;

 private:
  std::shared_ptr<const nlohmann::json> tree_;
  std::shared_ptr<const SceneAssets> assets_;
};

// A live copy of the template under `parent` (or as a root of the active
// scene), its asset fields given the assets its bundle holds.
GameObject* Instantiate(const GameObjectTemplate& tmpl, Transform* parent = nullptr);

// Asset kinds a load may ask for.
enum class AssetType : int {
  Any = 0,         // the first file of the name, in the order below
  Template = 1,    // "<path>.prefab.json"
  Texture2D = 2,   // "<path>.png"
  Sprite = 3,      // "<path>.png", the whole image, pivot at its centre
  TextAsset = 4,   // any other extension (".txt", ".json", ".bytes", ".lua", ...)
  Shader = 5,      // "<path>.shader", the shader text format
};
constexpr auto EnumNames(AssetType) {
  using enum AssetType;
  return engine::MakeEnumNames<AssetType>({{"Any", Any}, {"Template", Template}, {"Texture2D", Texture2D},
      {"Sprite", Sprite}, {"TextAsset", TextAsset}, {"Shader", Shader}});
}

const char* AssetTypeName(AssetType type);
// The type of an asset object (Any for unknown objects).
AssetType AssetTypeOf(const Object* asset);

}  // namespace engine
