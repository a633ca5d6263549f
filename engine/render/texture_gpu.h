// The GPU side of textures: each Texture2D gets one GL texture, uploaded on first
// use and again after Apply() (or a new image). The cache holds the textures
// weakly; once a texture's object is destroyed or freed (the resource registry
// released it) its GL texture is deleted at the next sweep.
#pragma once
#include <cstdint>

#include "engine/assets/assets.h"
#include "engine/render/gl.h"

namespace engine::render {

struct GpuTextureStats {
  int live = 0;      // GL textures held for Texture2D objects
  int uploads = 0;   // uploads since the start (first uploads and re-uploads)
  int freed = 0;     // GL textures deleted because their texture went away
  int rejected = 0;  // uploads refused (larger than the device allows)
};

class TextureCache {
 public:
  // The GL texture holding `tex`'s current pixels (uploading them if needed), with
  // its filter and wrap modes applied. A texture the device cannot hold logs an
  // error once and gives the error texture instead, so the draw goes on.
  static GLuint Get(Texture2D* tex);
  // Deletes the GL textures of textures that are gone; the renderer calls it
  // every frame.
  static void Sweep();
  // Deletes every GL texture (device shutdown).
  static void Clear();
  static GpuTextureStats Stats();

  // Small built-in textures for properties without a texture ("white", "black",
  // "gray", "bump") and the magenta error texture.
  static GLuint Builtin(const std::string& name);
  static GLuint ErrorTexture();
  // Applies a filter and wrap mode to the texture bound at GL_TEXTURE_2D.
  static void ApplySampling(FilterMode filter, TextureWrapMode wrap, bool hasMips);
};

}  // namespace engine::render
