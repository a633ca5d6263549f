// The GUI pass: the ImGui context, one GUI frame per engine frame (opened by
// the first GUI call, drawn by the renderer's overlay step), input from the
// engine, fonts, and the drawing of ImGui's lists with GL ES 3.0.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/time.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_state.h"
#include "engine/io/file_read.h"
#include "engine/render/gl.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"

namespace engine::gui {
namespace {

// The sizes the font atlas holds; a style's size takes the nearest.
constexpr std::array<int, 9> kFontSizes{10, 12, 13, 14, 16, 18, 20, 24, 28};
// Tried in order by LoadFonts; the first file that can be read is used for all the sizes.
constexpr const char* kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// GL names belong to the device generation they were made on. DrawLists rebuilds them when the
// generation differs, and Reset deletes them only when it still matches.
struct Gpu {
  int generation = -1;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fontTexture = 0;
  GLint projLoc = -1, texLoc = -1;
};

// The one state of the GUI pass. `player` and `frame` say which engine frame the open ImGui frame
// belongs to, and `open` holds from NewFrame until that frame is rendered or ended.
struct Pass {
  ImGuiContext* context = nullptr;
  std::array<ImFont*, kFontSizes.size()> fonts{};
  const Player* player = nullptr;
  int frame = -1;
  bool open = false;
  bool wantsPointer = false;
  int drawCalls = 0;
  int overlayId = 0;
  std::string pendingText;
  Gpu gpu;
};

Pass& P() {
  static Pass p;
  return p;
}

void LoadFonts(Pass& p) {
  ImGuiIO& io = ImGui::GetIO();
  std::vector<std::uint8_t> ttf;
  for (const char* path : kFontPaths) {
    if (ReadWholeFile(path, ttf)) break;
    // Drops whatever a failed read left behind, so that an empty buffer reliably means no font was
    // found.
    ttf.clear();
  }
  ImFontConfig cfg;
  cfg.OversampleH = 2;
  cfg.OversampleV = 1;
  for (size_t i = 0; i < kFontSizes.size(); ++i) {
    const float size = static_cast<float>(kFontSizes[i]);
    if (!ttf.empty()) {
      // The atlas owns (and frees) the copy it is given.
      void* copy = ImGui::MemAlloc(ttf.size());
      std::memcpy(copy, ttf.data(), ttf.size());
      p.fonts[i] = io.Fonts->AddFontFromMemoryTTF(copy, static_cast<int>(ttf.size()), size, &cfg);
    } else {
      ImFontConfig def;
      def.SizePixels = size;
      p.fonts[i] = io.Fonts->AddFontDefault(&def);
    }
  }
  if (ttf.empty()) Debug::LogWarning("GUI: no DejaVu Sans font found; using the built-in bitmap font");
  // An index into kFontSizes, whose first entries are 10, 12, 13 and 14; it must move if sizes are
  // added before 14.
  io.FontDefault = p.fonts[3];  // 14
  // Built now: a frame needs the atlas even when nothing is ever drawn.
  io.Fonts->Build();
}

void CreateContext(Pass& p) {
  p.context = ImGui::CreateContext();
  // ImGui::GetIO, GetStyle and LoadFonts below all work on the current context, so this comes
  // first.
  ImGui::SetCurrentContext(p.context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file written next to the game
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  // Tells ImGui which KeysDown slot holds each key. The slots are numbered by the engine's own
  // KeyCode values, and FeedInput fills them through this same map.
  io.KeyMap[ImGuiKey_Tab] = static_cast<int>(KeyCode::Tab);
  io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(KeyCode::LeftArrow);
  io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(KeyCode::RightArrow);
  io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(KeyCode::UpArrow);
  io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(KeyCode::DownArrow);
  io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(KeyCode::Backspace);
  io.KeyMap[ImGuiKey_Delete] = static_cast<int>(KeyCode::Delete);
  io.KeyMap[ImGuiKey_Enter] = static_cast<int>(KeyCode::Return);
  io.KeyMap[ImGuiKey_Escape] = static_cast<int>(KeyCode::Escape);
  io.KeyMap[ImGuiKey_Space] = static_cast<int>(KeyCode::Space);
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.FrameRounding = 2;
  style.AntiAliasedLines = false;  // crisp, reproducible pixels on the software rasterizer
  style.AntiAliasedFill = false;
  LoadFonts(p);
  // The id is kept so that Reset can take the pass out again. The hook may run in frames without
  // any GUI, where Render returns at once.
  p.overlayId = render::RenderSystem::AddOverlayPass([] { GuiPass::Render(); }, 100);
}

// Must run before NewFrame, which turns this raw state into clicks, drags and hovering for the
// frame.
void FeedInput(ImGuiIO& io) {
  const float h = static_cast<float>(Screen::height());
  io.DisplaySize = ImVec2(std::max(1.0f, static_cast<float>(Screen::width())), std::max(1.0f, h));
  // ImGui expects a positive time step, so a frame of zero length counts as 0.0001 seconds.
  io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
  // The pointer: the first touch when there is one, else the mouse (y flipped:
  // the engine's screen has y up from the bottom).
  if (Input::touchCount() > 0) {
    Touch t = Input::GetTouch(0);
    // On a screen 720 high, a touch at y = 700 from the bottom becomes 20 from the top.
    io.MousePos = ImVec2(t.position.x, h - t.position.y);
    // A touch is still listed in the frame in which it ends, so its phase decides whether it
    // counts as pressed.
    io.MouseDown[0] = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  } else {
    Vector3 m = Input::mousePosition();
    io.MousePos = ImVec2(m.x, h - m.y);
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = Input::GetMouseButton(b);
  }
  io.MouseWheel = Input::mouseScrollDelta().y;
  io.MouseWheelH = Input::mouseScrollDelta().x;
  for (int k = 0; k < ImGuiKey_COUNT; ++k) {
    int code = io.KeyMap[k];
    // Entries of the map that were not assigned hold -1, and a key code may lie beyond the array;
    // both are skipped.
    if (code >= 0 && code < static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[code] = Input::GetKey(KeyCode(code));
  }
  io.KeyShift = false;
  // Typed characters from the key codes scripts and tests press.
  for (int c = static_cast<int>(KeyCode::A); c <= static_cast<int>(KeyCode::Z); ++c)
    if (Input::GetKeyDown(KeyCode(c))) io.AddInputCharacter(static_cast<unsigned>(c));
  // The distance from Alpha0 is added to '0', so Alpha7 types '7'. GetKeyDown is used rather than
  // GetKey, so holding a key does not repeat the character.
  for (int c = static_cast<int>(KeyCode::Alpha0); c <= static_cast<int>(KeyCode::Alpha9); ++c)
    if (Input::GetKeyDown(KeyCode(c))) io.AddInputCharacter(static_cast<unsigned>('0' + c - static_cast<int>(KeyCode::Alpha0)));
  if (Input::GetKeyDown(KeyCode::Space)) io.AddInputCharacter(' ');
  Pass& p = P();
  // Text from AddInputText waits here until a GUI frame opens and is then cleared, so it is typed
  // once.
  if (!p.pendingText.empty()) {
    io.AddInputCharactersUTF8(p.pendingText.c_str());
    p.pendingText.clear();
  }
}

bool CompileGpu(Gpu& g) {
  static const char* vs = R"(#version 300 es
uniform mat4 u_proj;
in vec2 a_pos;
in vec2 a_uv;
in vec4 a_col;
out vec2 v_uv;
out vec4 v_col;
void main() { v_uv = a_uv; v_col = a_col; gl_Position = u_proj * vec4(a_pos, 0.0, 1.0); })";
  static const char* fs = R"(#version 300 es
precision mediump float;
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_col;
out vec4 o_col;
void main() { o_col = v_col * texture(u_tex, v_uv); })";
  // A shader that fails to compile is logged and still returned; the link check below then stops
  // the build.
  auto compile = [](GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[512] = {};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      Debug::LogError(std::string("GUI shader: ") + log);
    }
    return s;
  };
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  g.program = glCreateProgram();
  glAttachShader(g.program, v);
  glAttachShader(g.program, f);
  // Locations must be bound before linking to take effect, and they must agree with the attribute
  // numbers used for the vertex layout below.
  glBindAttribLocation(g.program, 0, "a_pos");
  glBindAttribLocation(g.program, 1, "a_uv");
  glBindAttribLocation(g.program, 2, "a_col");
  glLinkProgram(g.program);
  // GL keeps an attached shader alive until its program lets go of it, so both can be released
  // here already.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint linked = 0;
  glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    Debug::LogError("GUI: the GUI shader does not link");
    return false;
  }
  g.projLoc = glGetUniformLocation(g.program, "u_proj");
  g.texLoc = glGetUniformLocation(g.program, "u_tex");
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  // The index buffer binding is recorded in the vertex array, so it is made while that array is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // Normalized: the four colour bytes reach the shader as 0 to 1 instead of 0 to 255.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  glBindVertexArray(0);

  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // The pixels belong to the atlas and are not freed here.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  glGenTextures(1, &g.fontTexture);
  glBindTexture(GL_TEXTURE_2D, g.fontTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // Set last, so an early return leaves it at -1 and an unfinished build is not marked as
  // belonging to this device.
  g.generation = render::RenderDevice::generation();
  return true;
}

void DrawLists(Pass& p, ImDrawData* data) {
  Gpu& g = p.gpu;
  if (g.generation != render::RenderDevice::generation()) {
    g = Gpu{};  // a new device: the old names mean nothing there
    if (!CompileGpu(g)) return;
  }
  const float W = data->DisplaySize.x, H = data->DisplaySize.y;
  const int fbW = static_cast<int>(W), fbH = static_cast<int>(H);
  if (fbW <= 0 || fbH <= 0) return;
  glViewport(0, 0, fbW, fbH);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that coverage adds up: half transparent over an opaque target
  // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(g.program);
  // Top-left origin, y down, as ImGui lays out.
  const float proj[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
  // The matrix is stored by columns. At width 800, x = 0 maps to -1 and x = 800 to 1; y = 0 maps
  // to 1, the top, and y = H to -1.
  glUniformMatrix4fv(g.projLoc, 1, GL_FALSE, proj);
  glUniform1i(g.texLoc, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  int calls = 0;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    // Each list replaces the buffer contents, so its commands must be drawn before the next list
    // is uploaded.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                 list->VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                 list->IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;  // none are installed
      // ClipRect holds two corners, not a corner and a size: z and w are the right and bottom
      // edges. It is cut to the screen here.
      const float x0 = std::max(cmd.ClipRect.x, 0.0f), y0 = std::max(cmd.ClipRect.y, 0.0f);
      const float x1 = std::min(cmd.ClipRect.z, W), y1 = std::min(cmd.ClipRect.w, H);
      // Besides saving a draw, this keeps negative sizes away from glScissor, which rejects them.
      if (x1 <= x0 || y1 <= y0) continue;
      // GL counts scissor rows from the bottom: with H = 720, a rectangle whose lower edge is at
      // y1 = 100 starts at row 620.
      glScissor(static_cast<int>(x0), static_cast<int>(H - y1), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
      // The font atlas is the only texture panels draw with; a list recorded
      // before the atlas reached this context carries no name for it.
      glBindTexture(GL_TEXTURE_2D, g.fontTexture);
      // Lists are split at 64K vertices (no vertex offsets): plain index ranges.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                     sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
      render::Graphics::CountDrawCall();
      ++calls;
    }
  }
  glBindVertexArray(0);
  // Scissor and depth mask also limit glClear, so leaving them set would make later clears partial
  // or skip depth.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  p.drawCalls = calls;
}

}  // namespace

ImFont* detail::FontForSize(int size) {
  Pass& p = P();
  // Zero or less stands for "not set" and takes the skin's default size.
  if (size <= 0) size = GUI::skin().defaultFontSize;
  size_t best = 0;
  // The comparison is strict, so a tie keeps the smaller size: 22 is 2 away from both 20 and 24
  // and takes 20.
  for (size_t i = 1; i < kFontSizes.size(); ++i)
    if (std::abs(kFontSizes[i] - size) < std::abs(kFontSizes[best] - size)) best = i;
  return p.fonts[best];
}

// Called at the start of the layout operations and cheap to repeat: within one frame of the same
// player it returns early. A change of player opens a new ImGui frame even if the frame number is
// the same.
void GuiPass::EnsureFrame() {
  Pass& p = P();
  if (!p.context) CreateContext(p);
  ImGui::SetCurrentContext(p.context);
  const Player* player = Player::Current();
  const int frame = Time::frameCount();
  if (p.open && p.player == player && p.frame == frame) return;
  if (p.open) {
    // Last frame's GUI was never drawn (no rendering this run): drop it.
    detail::CloseAll();
    ImGui::EndFrame();
  }
  // Input, NewFrame and BeginFrameState must keep this order: ImGui reads the input in NewFrame,
  // and the container stack starts empty with the new frame.
  FeedInput(ImGui::GetIO());
  ImGui::NewFrame();
  p.open = true;
  p.player = player;
  p.frame = frame;
  detail::BeginFrameState();
}

void GuiPass::Render() {
  Pass& p = P();
  if (!p.open) return;
  ImGui::SetCurrentContext(p.context);
  // Closes what scripts left open, since ImGui::Render ends the frame and expects its windows to
  // be closed.
  detail::CloseAll();
  p.wantsPointer = ImGui::GetIO().WantCaptureMouse;
  ImGui::Render();
  // Cleared before the device test, so a frame that cannot be drawn still counts as finished and
  // the next GUI call opens a fresh one.
  p.open = false;
  if (!render::RenderDevice::Ready()) return;
  DrawLists(p, ImGui::GetDrawData());
}

void GuiPass::AddInputText(const std::string& utf8) { P().pendingText += utf8; }
bool GuiPass::WantsPointer() { return P().wantsPointer; }
int GuiPass::lastDrawCalls() { return P().drawCalls; }

// Returns the pass to its initial state; the next EnsureFrame builds a new context, fonts and
// overlay hook. Without a context there is nothing to undo.
void GuiPass::Reset() {
  Pass& p = P();
  if (!p.context) return;
  if (p.open) {
    ImGui::SetCurrentContext(p.context);
    detail::CloseAll();
    ImGui::EndFrame();
  }
  // On a newer device these numbers could belong to other objects, so they are deleted only on the
  // generation that made them.
  if (p.gpu.generation == render::RenderDevice::generation() && render::RenderDevice::Ready() && p.gpu.program) {
    glDeleteProgram(p.gpu.program);
    glDeleteVertexArrays(1, &p.gpu.vao);
    glDeleteBuffers(1, &p.gpu.vbo);
    glDeleteBuffers(1, &p.gpu.ibo);
    glDeleteTextures(1, &p.gpu.fontTexture);
  }
  // Needs the id stored in the pass, so it must happen before the state is overwritten below.
  render::RenderSystem::RemoveRenderHook(p.overlayId);
  ImGui::DestroyContext(p.context);
  p = Pass{};
}

}  // namespace engine::gui
