// Render textures (a colour texture with an optional depth buffer, drawn into
// through a framebuffer object), the pool of temporary ones, Blit, and reading
// pixels back into a Texture2D.
#pragma once
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/assets/assets.h"
#include "engine/render/gl.h"

namespace engine::render {

class Material;

enum class RenderTextureFormat : int { ARGB32 = 0, Depth = 1, Default = 7 };

class RenderTexture : public Object {
 public:
  RenderTexture(int width, int height, int depth = 0, RenderTextureFormat format = RenderTextureFormat::ARGB32);
  ~RenderTexture() override;
  VDX_OBJECT_TYPE(RenderTexture, Object)

  int width() const { return width_; }
  int height() const { return height_; }
  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;

  // Makes the GL objects (done on first use); false when the size is not one the
  // device can hold (logged).
  bool Create();
  bool IsCreated() const { return fbo_ != 0; }
  void Release();
  GLuint framebuffer() { Create(); return fbo_; }
  GLuint colorTexture() { Create(); return color_; }

  // The target that draws and ReadPixels use when no camera says otherwise; null
  // is the screen.
  static RenderTexture* active();
  static void set_active(RenderTexture* rt);

  // Pool of temporary targets: a released one is handed out again for the same
  // size, depth and format, and freed when unused for a few frames.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                     RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);
  static void ReleaseTemporary(RenderTexture* rt);
  // Frees pooled targets unused for `frames` frames; the renderer calls it once a frame.
  static void AgeTemporaryPool(int frames = 3);
  static int TemporaryPoolSize();   // free ones waiting in the pool
  static int TemporaryInUse();      // handed out and not yet released
  static int LiveCount();           // render textures with GL objects

 protected:
  void OnDestroyNow() override;

 private:
  int width_, height_, depth_;
  RenderTextureFormat format_;
  GLuint fbo_ = 0, color_ = 0, depthRb_ = 0;
  FilterMode appliedFilter_ = FilterMode(-1);
  TextureWrapMode appliedWrap_ = TextureWrapMode(-1);
  friend class Graphics;
};

class Graphics {
 public:
  // Draws `source` (a Texture2D or RenderTexture) over all of `destination` (null:
  // the screen) through `material` (null: a plain copy). pass -1 draws every pass
  // of the material in order.
  static void Blit(Object* source, RenderTexture* destination, Material* material = nullptr, int pass = -1);
  // Binds `target` (null: the screen) as the framebuffer with its full viewport.
  static void SetRenderTarget(RenderTexture* target);
  // The screen's framebuffer target, sized to the screen; the renderer owns it.
  static RenderTexture* ScreenTarget();
  // Draw calls issued since the counter was last reset (the renderer resets it
  // at the start of each frame).
  static int drawCalls();
  static void ResetDrawCalls();
  static void CountDrawCall();
};

// Copies a rectangle of the active render target (bottom-left origin, as the
// target's pixels) into `dest` at (destX, destY) in the texture's bottom-up
// coordinates. Call Apply() afterwards for the texture to be drawn with them.
void ReadPixels(Texture2D& dest, Rect source, int destX, int destY);
// The whole of a target (null: the screen) as a new texture.
std::shared_ptr<Texture2D> ReadTarget(RenderTexture* target);

}  // namespace engine::render
