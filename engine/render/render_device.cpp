/*
 * Brings up one OpenGL ES context for the process and keeps it, with what the driver reports about
 * itself, in a single static state object. Ensure builds a headless EGL context on first need,
 * while AdoptCurrentContext records a context the caller already made current; both read the
 * driver info, set ready and raise the generation number. Shutdown puts the state back to its
 * defaults, after which Ensure builds a new context.
 */
#include "engine/render/render_device.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>

#include "engine/render/gl.h"

namespace engine::render {
namespace {

struct DeviceState {
  bool ready = false;
  bool adopted = false;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  RenderDeviceInfo info;
};

DeviceState& State() {
  static DeviceState s;
  return s;
}

std::string GlString(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "";
}

void ReadInfo(DeviceState& s) {
  s.info.vendor = GlString(GL_VENDOR);
  s.info.renderer = GlString(GL_RENDERER);
  s.info.version = GlString(GL_VERSION);
  // Starts at 0 because glGetIntegerv leaves it untouched on an error; a limit of 0 then makes
  // RenderTexture::Create refuse every size.
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  s.info.maxTextureSize = max;
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("render device: " + what + " (EGL error 0x" + [] {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(eglGetError()));
    return std::string(buf);
  }() + ")");
}

void CreateHeadless(DeviceState& s) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) Fail("eglGetPlatformDisplayEXT is missing");
  s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (s.display == EGL_NO_DISPLAY) Fail("no surfaceless display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(s.display, &major, &minor)) Fail("eglInitialize failed");
  if (!eglBindAPI(EGL_OPENGL_ES_API)) Fail("OpenGL ES is not available");
  // EGL_SURFACE_TYPE is 0 because it otherwise defaults to window support, which a configuration
  // without a display need not offer.
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig also succeeds when nothing matches, so the count is checked too.
  if (!eglChooseConfig(s.display, configAttribs, &config, 1, &count) || count == 0)
    Fail("no OpenGL ES 3 configuration");
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttribs);
  if (s.context == EGL_NO_CONTEXT) Fail("eglCreateContext failed");
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) Fail("eglMakeCurrent failed");
}

}  // namespace

namespace {
// Kept outside DeviceState so that Shutdown does not reset it: Ensure, Shutdown, Ensure gives 1,
// 1, 2, and the two contexts have different numbers.
int gGeneration = 0;
}  // namespace

int RenderDevice::generation() { return gGeneration; }

void RenderDevice::Ensure() {
  DeviceState& s = State();
  if (s.ready) return;
  CreateHeadless(s);
  ReadInfo(s);
  // Reached only when nothing above threw, so a failed attempt leaves ready false and the next
  // Ensure tries again.
  s.ready = true;
  ++gGeneration;
}

bool RenderDevice::Ready() { return State().ready; }

void RenderDevice::AdoptCurrentContext() {
  DeviceState& s = State();
  if (s.ready && !s.adopted) Shutdown();
  s.adopted = true;
  ReadInfo(s);
  s.ready = true;
  ++gGeneration;
}

const RenderDeviceInfo& RenderDevice::Info() {
  Ensure();
  return State().info;
}

void RenderDevice::Shutdown() {
  DeviceState& s = State();
  if (s.display != EGL_NO_DISPLAY) {
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s.context != EGL_NO_CONTEXT) eglDestroyContext(s.display, s.context);
    eglTerminate(s.display);
  }
  s = DeviceState{};
}

}  // namespace engine::render
