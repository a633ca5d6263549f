/*
 * Implements the basic asset objects: text data, RGBA textures with PNG reading and writing
 * through libpng, sprites that share a texture, and object templates that can be instantiated.
 * Each asset drops its data or references when destroyed and then calls the base class. Texture
 * changes that replace the whole image raise a version number, which tells the renderer to upload
 * again. Two functions at the end map between asset objects, type values and names.
 */
#include "engine/assets/assets.h"
#include "engine/assets/bundle_assets.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_assets.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace engine {

// ---- TextAsset ----

TextAsset::TextAsset(std::vector<std::uint8_t> data, std::string name) : data_(std::move(data)) {
  set_name(std::move(name));
}

std::string TextAsset::text() const {
  std::size_t skip = 0;
  // EF BB BF is the UTF-8 byte-order mark. The size check keeps data shorter than three bytes from
  // being read past its end.
  if (data_.size() >= 3 && data_[0] == 0xEF && data_[1] == 0xBB && data_[2] == 0xBF) skip = 3;
  return std::string(data_.begin() + static_cast<std::ptrdiff_t>(skip), data_.end());
}

void TextAsset::OnDestroyNow() {
  data_.clear();
  data_.shrink_to_fit();
  Object::OnDestroyNow();
}

// ---- Texture2D ----

Texture2D::Texture2D(int width, int height) { Reinitialize(width, height); }

void Texture2D::Reinitialize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Every pixel becomes transparent black; nothing of the old image is kept. Negative sizes were
  // raised to 0 above, so they give an empty image.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
  ++imageVersion_;
}

Color Texture2D::GetPixel(int x, int y) const {
  // An empty image has no edge to clamp to, and the clamps below need an upper bound of at least
  // 0.
  if (width_ == 0 || height_ == 0) return Color::clear();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // Flips y, since rows are stored top first. In a 4 by 3 image, (1, 0) lies in stored row 2, so
  // its bytes start at (2 * 4 + 1) * 4 = 36.
  std::size_t i = (static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4;
  return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

// Ignores positions outside the image, unlike GetPixel. The version is not raised here, so call
// Apply once after a batch of changes to have them uploaded.
void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Adding 0.5 rounds to the nearest byte: 0.5 becomes 127.5, then 128.
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  std::size_t i = (static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4;
  pixels_[i] = byte(c.r);
  pixels_[i + 1] = byte(c.g);
  pixels_[i + 2] = byte(c.b);
  pixels_[i + 3] = byte(c.a);
}

bool Texture2D::LoadImage(const std::uint8_t* data, std::size_t size, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!data || size == 0 || !png_image_begin_read_from_memory(&image, data, size)) {
    // The struct was zeroed, so an empty message means libpng reported nothing, as when the input
    // is null or empty.
    if (error) *error = image.message[0] ? image.message : "not a PNG image";
    png_image_free(&image);
    return false;
  }
  // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it; libpng converts
  // other colour layouts to RGBA while reading.
  image.format = PNG_FORMAT_RGBA;
  // Refuse absurd dimensions before allocating (a hostile header could ask for gigabytes).
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    if (error) *error = "unsupported image size";
    png_image_free(&image);
    return false;
  }
  // Decodes into a local buffer, so a failure below leaves the current image untouched. At the
  // largest accepted size this is 16384 * 16384 * 4 bytes, or 1 GiB.
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  width_ = static_cast<int>(image.width);
  height_ = static_cast<int>(image.height);
  pixels_ = std::move(pixels);
  ++imageVersion_;
  png_image_free(&image);
  return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  if (width_ == 0 || height_ == 0) return {};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the space needed; the second call writes the file and sets
  // `size` to the bytes used.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), 0, nullptr)) return {};
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

void Texture2D::OnDestroyNow() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = height_ = 0;
  Object::OnDestroyNow();
}

// ---- Sprite ----

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  if (texture) s->set_name(texture->name());
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  // Turns the normalised pivot into pixels: (0.5, 0.5) in a 64 by 32 rect becomes (32, 16).
  s->pivot_ = {pivot.x * rect.width, pivot.y * rect.height};
  // Zero or negative values fall back to 100, so the stored scale is always positive.
  s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  return s;
}

void Sprite::OnDestroyNow() {
  texture_.reset();
  Object::OnDestroyNow();
}

// ---- GameObjectTemplate ----

GameObjectTemplate::GameObjectTemplate(std::shared_ptr<const nlohmann::json> tree, std::string name)
    : tree_(std::move(tree)) {
  set_name(std::move(name));
}

void GameObjectTemplate::OnDestroyNow() {
  tree_.reset();
  assets_.reset();
  Object::OnDestroyNow();
}

GameObject* Instantiate(const GameObjectTemplate& tmpl, Transform* parent) {
  // A destroyed template has released its tree and ends here too.
  if (!tmpl.tree()) {
    Debug::LogError("Instantiate: the template '" + tmpl.name() + "' holds no object");
    return nullptr;
  }
  // A named local, so the scope lasts until the Instantiate call below has returned.
  SceneAssetScope scope(tmpl.assets());
  return Instantiate(*tmpl.tree(), parent);
}

// ---- types ----

const char* AssetTypeName(AssetType type) {
  switch (type) {
    case AssetType::Any: return "Object";
    case AssetType::Template: return "GameObjectTemplate";
    case AssetType::Texture2D: return "Texture2D";
    case AssetType::Sprite: return "Sprite";
    case AssetType::TextAsset: return "TextAsset";
    case AssetType::Shader: return "Shader";
  }
  return "Object";
}

AssetType AssetTypeOf(const Object* asset) {
  // A null asset fails each cast and ends as Any.
  if (dynamic_cast<const TextAsset*>(asset)) return AssetType::TextAsset;
  if (dynamic_cast<const Texture2D*>(asset)) return AssetType::Texture2D;
  if (dynamic_cast<const Sprite*>(asset)) return AssetType::Sprite;
  if (dynamic_cast<const GameObjectTemplate*>(asset)) return AssetType::Template;
  if (dynamic_cast<const Shader*>(asset)) return AssetType::Shader;
  return AssetType::Any;
}

}  // namespace engine
