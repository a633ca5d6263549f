/*
 * Gives each Texture2D object one GL texture, found by the object's address in a single
 * process-wide cache. Get creates the GL name, uploads when the image version differs from the
 * uploaded one, and sets sampling again when the modes change. Null textures and images of an
 * impossible size get a one-pixel solid texture instead. Sweep and Clear delete GL names, so they
 * and Get need the GL context. Whether the returned texture is left bound depends on the path
 * taken, so callers should bind it themselves.
 */
#include "engine/render/texture_gpu.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/render_device.h"

namespace engine::render {
namespace {

struct Entry {
  std::weak_ptr<Object> owner;
  GLuint name = 0;
  // Version of the pixels last uploaded or refused. A new entry uploads when the image's version
  // differs from this 0.
  std::uint32_t version = 0;
  FilterMode filter = FilterMode::Bilinear;
  TextureWrapMode wrap = TextureWrapMode::Clamp;
  bool mips = false;
  bool rejected = false;
};

struct CacheState {
  std::unordered_map<const Texture2D*, Entry> entries;
  std::unordered_map<std::string, GLuint> builtins;
  GpuTextureStats stats;
};

CacheState& State() {
  static CacheState s;
  return s;
}

// True once the object is freed, or destroyed while something still holds a reference to it.
bool Gone(const Entry& e) {
  auto p = e.owner.lock();
  return !p || p->IsDestroyed();
}

void Upload(Texture2D& tex, Entry& e) {
  const int w = tex.width(), h = tex.height();
  glBindTexture(GL_TEXTURE_2D, e.name);
  // Rows are stored top first; GL's first row is the bottom one (v = 0).
  const auto& src = tex.rawData();
  // Copies the rows in reverse: with h = 4, output row 0 comes from source row 3. The pixel data
  // must hold w * h * 4 bytes.
  std::vector<std::uint8_t> flipped(src.size());
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(src.data() + static_cast<std::size_t>(h - 1 - y) * row, row, flipped.data() + y * row);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  // Set on every upload, because mip levels made from the old pixels no longer match. False makes
  // Get generate them again if the filter later becomes trilinear.
  e.mips = tex.filterMode == FilterMode::Trilinear;
  if (e.mips) glGenerateMipmap(GL_TEXTURE_2D);
  e.version = tex.imageVersion();
  ++State().stats.uploads;
}

GLuint MakeSolid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  const std::uint8_t px[4] = {r, g, b, a};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  TextureCache::ApplySampling(FilterMode::Point, TextureWrapMode::Repeat, false);
  return t;
}

}  // namespace

void TextureCache::ApplySampling(FilterMode filter, TextureWrapMode wrap, bool hasMips) {
  GLint mag = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  // Without mip levels the minifying filter must be a plain one; GL treats a texture with a mipmap
  // filter and missing levels as incomplete.
  GLint min = mag;
  if (hasMips) min = filter == FilterMode::Point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
  GLint w = wrap == TextureWrapMode::Repeat ? GL_REPEAT : wrap == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                                                          : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
}

GLuint TextureCache::Get(Texture2D* tex) {
  if (IsNull(tex)) return Builtin("white");
  RenderDevice::Ensure();
  CacheState& s = State();
  auto [it, fresh] = s.entries.try_emplace(tex);
  Entry& e = it->second;
  // The key is a bare address, so a match may belong to a dead object. Its GL name goes and the
  // entry starts afresh, or the new texture would show the old one's pixels.
  if (!fresh && Gone(e)) {  // a new texture at a freed one's address
    if (e.name) glDeleteTextures(1, &e.name);
    e = Entry{};
    fresh = true;
  }
  if (fresh) {
    // Needs a texture owned by a shared_ptr. The weak reference lets the cache notice the object's
    // end without prolonging its life.
    e.owner = tex->shared_from_this();
    glGenTextures(1, &e.name);
    ++s.stats.live;
  }
  if (e.version != tex->imageVersion()) {
    const int max = RenderDevice::Info().maxTextureSize;
    if (tex->width() <= 0 || tex->height() <= 0 || tex->width() > max || tex->height() > max) {
      // Logged on the first refusal; further versions that are also refused stay quiet until an
      // upload succeeds.
      if (!e.rejected) {
        Debug::LogError("Texture '" + tex->name() + "' is " + std::to_string(tex->width()) + "x" +
                        std::to_string(tex->height()) + ", outside what the device holds (1 to " +
                        std::to_string(max) + " pixels a side); drawn as the error texture");
        ++s.stats.rejected;
      }
      e.rejected = true;
      // Recording the refused version stops the size check from running again until the image
      // changes.
      e.version = tex->imageVersion();
    } else {
      e.rejected = false;
      Upload(*tex, e);
      // No real mode equals -1, so the block below runs even when the texture's modes match the
      // entry's defaults. Otherwise GL's own default, a mipmap filter, would stay on a texture
      // without mips.
      e.filter = FilterMode(-1);  // sampling set below
    }
  }
  if (e.rejected) return ErrorTexture();
  glBindTexture(GL_TEXTURE_2D, e.name);
  if (e.filter != tex->filterMode || e.wrap != tex->wrapMode) {
    bool wantMips = tex->filterMode == FilterMode::Trilinear;
    // The filter became trilinear without a new upload, so the levels are built from the pixels GL
    // already has.
    if (wantMips && !e.mips) {
      glGenerateMipmap(GL_TEXTURE_2D);
      e.mips = true;
    }
    ApplySampling(tex->filterMode, tex->wrapMode, e.mips && wantMips);
    e.filter = tex->filterMode;
    e.wrap = tex->wrapMode;
  }
  return e.name;
}

void TextureCache::Sweep() {
  CacheState& s = State();
  for (auto it = s.entries.begin(); it != s.entries.end();) {
    if (Gone(it->second)) {
      if (it->second.name) glDeleteTextures(1, &it->second.name);
      --s.stats.live;
      ++s.stats.freed;
      it = s.entries.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::Clear() {
  CacheState& s = State();
  // Without a ready device the names are dropped with no GL calls. The maps are emptied either
  // way, so later lookups create new textures.
  if (RenderDevice::Ready()) {
    for (auto& [k, e] : s.entries)
      if (e.name) glDeleteTextures(1, &e.name);
    for (auto& [k, t] : s.builtins) glDeleteTextures(1, &t);
  }
  s.entries.clear();
  s.builtins.clear();
  s.stats.live = 0;
}

GpuTextureStats TextureCache::Stats() { return State().stats; }

GLuint TextureCache::Builtin(const std::string& name) {
  RenderDevice::Ensure();
  auto& b = State().builtins;
  auto it = b.find(name);
  if (it != b.end()) return it->second;
  GLuint t;
  if (name == "black") t = MakeSolid(0, 0, 0, 255);
  else if (name == "gray" || name == "grey") t = MakeSolid(128, 128, 128, 255);
  else if (name == "bump") t = MakeSolid(128, 128, 255, 255);
  else if (name == "clear") t = MakeSolid(0, 0, 0, 0);
  else if (name == "error") t = MakeSolid(255, 0, 255, 255);
  else t = MakeSolid(255, 255, 255, 255);
  // Stored under the name as asked for, so an unknown name gets its own white texture, made once.
  b.emplace(name, t);
  return t;
}

GLuint TextureCache::ErrorTexture() { return Builtin("error"); }

}  // namespace engine::render
