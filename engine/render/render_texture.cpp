/*
 * Creates, pools and reads back off-screen colour targets, and keeps the screen itself as one of
 * them. A RenderTexture's size is fixed at construction and its GL objects are made by Create,
 * which the binding and reading functions call first, so a released one can come back on its next
 * use. GetTemporary and ReleaseTemporary lend targets from a pool that AgeTemporaryPool trims. The
 * active target, the pool, the screen target and the draw counter share one static RtState;
 * ReadPixels reads from the active target, which Blit also changes.
 */
#include "engine/render/render_texture.h"

#include <algorithm>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/matrix.h"
#include "engine/render/render_device.h"
#include "engine/render/texture_gpu.h"
#include "engine/render/vertex.h"

namespace engine::render {
namespace {

struct PoolEntry {
  std::shared_ptr<RenderTexture> rt;
  bool inUse = false;
  int idleFrames = 0;
};

struct RtState {
  RenderTexture* active = nullptr;
  std::vector<PoolEntry> pool;
  std::shared_ptr<RenderTexture> screen;
  int live = 0;
  int drawCalls = 0;
  GLuint quadVao = 0, quadVbo = 0;
};

RtState& State() {
  static RtState s;
  return s;
}

// The corners sit at -1 and 1, the edges of clip space, so the quad fills the viewport when the
// vertex shader passes them through unchanged.
void DrawFullQuad() {
  RtState& s = State();
  if (!s.quadVao) {
    // Clockwise, the engine's front face, so that shaders which cull back faces still draw it.
    const Vertex q[4] = {{-1, -1, 0, 0, 0, 255, 255, 255, 255}, {-1, 1, 0, 0, 1, 255, 255, 255, 255},
                         {1, -1, 0, 1, 0, 255, 255, 255, 255}, {1, 1, 0, 1, 1, 255, 255, 255, 255}};
    glGenVertexArrays(1, &s.quadVao);
    glGenBuffers(1, &s.quadVbo);
    glBindVertexArray(s.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof q, q, GL_STATIC_DRAW);
    SetVertexLayout();
  }
  glBindVertexArray(s.quadVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  Graphics::CountDrawCall();
  glBindVertexArray(0);
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : width_(width), height_(height), depth_(depth), format_(format) {}

RenderTexture::~RenderTexture() { Release(); }

bool RenderTexture::Create() {
  if (fbo_) {
    // Sampling is part of the GL texture, so a filter or wrap mode changed after creation takes
    // effect here, on the next Create, and only when it differs from what was last applied.
    if (appliedFilter_ != filterMode || appliedWrap_ != wrapMode) {
      glBindTexture(GL_TEXTURE_2D, color_);
      TextureCache::ApplySampling(filterMode, wrapMode, false);
      appliedFilter_ = filterMode;
      appliedWrap_ = wrapMode;
    }
    return true;
  }
  RenderDevice::Ensure();
  const int max = RenderDevice::Info().maxTextureSize;
  if (width_ <= 0 || height_ <= 0 || width_ > max || height_ > max) {
    Debug::LogError("RenderTexture '" + name() + "' of " + std::to_string(width_) + "x" + std::to_string(height_) +
                    " is outside what the device holds (1 to " + std::to_string(max) + " pixels a side)");
    return false;
  }
  glGenTextures(1, &color_);
  glBindTexture(GL_TEXTURE_2D, color_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  TextureCache::ApplySampling(filterMode, wrapMode, false);
  appliedFilter_ = filterMode;
  appliedWrap_ = wrapMode;
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  if (depth_ > 0) {
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    // A depth of 24 gives a combined depth and stencil buffer, 16 gives depth alone; the
    // attachment point in the next call has to follow the same test.
    glRenderbufferStorage(GL_RENDERBUFFER, depth_ > 16 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth_ > 16 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depthRb_);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Debug::LogError("RenderTexture '" + name() + "': framebuffer incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Release();
    return false;
  }
  // The first Create leaves framebuffer 0 bound, whatever was bound before, so a caller has to
  // bind its target after it, as SetRenderTarget does.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ++State().live;
  return true;
}

void RenderTexture::Release() {
  if (!fbo_ && !color_) return;
  if (RenderDevice::Ready()) {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
  }
  if (fbo_) --State().live;
  fbo_ = color_ = depthRb_ = 0;
  if (State().active == this) State().active = nullptr;
}

void RenderTexture::OnDestroyNow() {
  Release();
  Object::OnDestroyNow();
}

RenderTexture* RenderTexture::active() { return State().active; }
void RenderTexture::set_active(RenderTexture* rt) { State().active = rt; }

// Returns a free entry only on an exact match of size, depth and format, else makes a new one
// without GL objects. A reused target can still hold its earlier pixels, so the caller must clear
// or cover it.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int w, int h, int depth, RenderTextureFormat format) {
  auto& pool = State().pool;
  for (auto& e : pool) {
    if (!e.inUse && e.rt->width_ == w && e.rt->height_ == h && e.rt->depth_ == depth && e.rt->format_ == format) {
      e.inUse = true;
      e.idleFrames = 0;
      // The last borrower may have changed these; the next Create applies the defaults to the GL
      // texture.
      e.rt->filterMode = FilterMode::Bilinear;
      e.rt->wrapMode = TextureWrapMode::Clamp;
      return e.rt;
    }
  }
  auto rt = std::make_shared<RenderTexture>(w, h, depth, format);
  rt->set_name("TempBuffer " + std::to_string(w) + "x" + std::to_string(h));
  pool.push_back({rt, true, 0});
  return rt;
}

void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
  for (auto& e : State().pool)
    if (e.rt.get() == rt) {
      e.inUse = false;
      e.idleFrames = 0;
      return;
    }
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) { ReleaseTemporary(rt.get()); }

// With the default of 3, a released target survives three calls with counts 1, 2 and 3 and is
// dropped on the fourth. Dropping gives up only the pool's reference, so the texture lives on if
// someone else still holds it.
void RenderTexture::AgeTemporaryPool(int frames) {
  auto& pool = State().pool;
  for (auto& e : pool)
    if (!e.inUse) ++e.idleFrames;
  pool.erase(std::remove_if(pool.begin(), pool.end(), [&](const PoolEntry& e) {
               return !e.inUse && e.idleFrames > frames;
             }),
             pool.end());
}

int RenderTexture::TemporaryPoolSize() {
  int n = 0;
  for (auto& e : State().pool) n += e.inUse ? 0 : 1;
  return n;
}

int RenderTexture::TemporaryInUse() {
  int n = 0;
  for (auto& e : State().pool) n += e.inUse ? 1 : 0;
  return n;
}

int RenderTexture::LiveCount() { return State().live; }

RenderTexture* Graphics::ScreenTarget() {
  RtState& s = State();
  // A screen size of 0 still gets a 1-pixel target, since Create refuses 0.
  int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
  if (!s.screen || s.screen->width() != w || s.screen->height() != h) {
    // A size change replaces the object, so a pointer from ScreenTarget must not be kept past a
    // resize.
    s.screen = std::make_shared<RenderTexture>(w, h, 24);
    s.screen->set_name("Screen");
    s.screen->filterMode = FilterMode::Point;
  }
  s.screen->Create();
  return s.screen.get();
}

void Graphics::SetRenderTarget(RenderTexture* target) {
  RenderTexture* t = target ? target : ScreenTarget();
  if (!t->Create()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer());
  glViewport(0, 0, t->width(), t->height());
}

void Graphics::Blit(Object* source, RenderTexture* destination, Material* material, int pass) {
  RenderDevice::Ensure();
  static std::shared_ptr<Material> copy;
  if (!copy) copy = std::make_shared<Material>(Shader::FindShared("Hidden/BlitCopy"));
  Material* m = material ? material : copy.get();
  SetRenderTarget(destination);
  glDisable(GL_SCISSOR_TEST);
  glFrontFace(GL_CW);
  // The source goes in as _MainTex.
  int first = pass < 0 ? 0 : pass, last = pass < 0 ? m->passCount() - 1 : pass;
  // A pass of -1 on a three-pass material runs 0, 1 and 2, each drawn over the same destination; a
  // pass of 1 runs that one alone.
  for (int p = first; p <= last; ++p) {
    ShaderPass& sp = m->Bind(p, source);
    if (sp.mvpLocation >= 0) {
      Matrix4x4 id;
      glUniformMatrix4fv(sp.mvpLocation, 1, GL_FALSE, id.m);
    }
    DrawFullQuad();
  }
  RenderTexture::set_active(destination);
}

int Graphics::drawCalls() { return State().drawCalls; }
void Graphics::ResetDrawCalls() { State().drawCalls = 0; }
void Graphics::CountDrawCall() { ++State().drawCalls; }

void ReadPixels(Texture2D& dest, Rect source, int destX, int destY) {
  RenderTexture* src = RenderTexture::active();
  RenderTexture* t = src ? src : Graphics::ScreenTarget();
  if (!t->Create()) return;
  int x0 = static_cast<int>(source.x), y0 = static_cast<int>(source.y);
  int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
  // Clip to both the target and the texture.
  if (x0 < 0) { w += x0; destX -= x0; x0 = 0; }
  // Cutting the low edge moves the destination by the same amount: a source at y -10 of height 100
  // becomes 90 rows from 0, written from destY + 10.
  if (y0 < 0) { h += y0; destY -= y0; y0 = 0; }
  w = std::min({w, t->width() - x0, dest.width() - destX});
  h = std::min({h, t->height() - y0, dest.height() - destY});
  if (w <= 0 || h <= 0 || destX < 0 || destY < 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer());
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
  auto& px = dest.mutableRawData();
  const int dw = dest.width(), dh = dest.height();
  for (int row = 0; row < h; ++row) {
    int ty = destY + row;  // bottom-up row in the texture
    // GL returns the bottom row first while the texture's memory starts with the top row. In a 4x4
    // texture with destX 1 and ty 0, to is (3 * 4 + 1) * 4 = 52, in the last stored row.
    std::size_t to = (static_cast<std::size_t>(dh - 1 - ty) * dw + destX) * 4;
    std::copy_n(buf.data() + static_cast<std::size_t>(row) * w * 4, static_cast<std::size_t>(w) * 4, px.data() + to);
  }
}

std::shared_ptr<Texture2D> ReadTarget(RenderTexture* target) {
  RenderTexture* t = target ? target : Graphics::ScreenTarget();
  auto tex = std::make_shared<Texture2D>(t->width(), t->height());
  // ReadPixels takes its source only from the active target, so t is made active for the call and
  // the caller's choice is put back.
  RenderTexture* previous = RenderTexture::active();
  RenderTexture::set_active(t);
  ReadPixels(*tex, Rect{0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())}, 0, 0);
  RenderTexture::set_active(previous);
  tex->Apply();
  return tex;
}

}  // namespace engine::render
