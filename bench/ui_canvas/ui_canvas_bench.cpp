// A canvas of UI graphics rebuilt and drawn, on the headless device:
//   1. 2,000 graphics (images from one atlas, sliced frames, labels) made
//      dirty, rebuilt and drawn each round, against a bare loop that writes
//      the same number of quads into one vertex buffer and draws them with one
//      call (reported, no target: the UI does the layout and mesh work the
//      bare loop skips);
//   2. the cost per graphic at 100, 1,000, 2,000 and 10,000 graphics
//      (target: at 10,000 within 2 times the cost at 100), and the heap bytes
//      each graphic takes, printed per size.
// Times are medians of interleaved rounds, with glFinish so the GPU work is
// counted. The last line is the ratio line; exit code 1 when a target is missed.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/assets/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/gl.h"
#include "engine/render/material.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/vertex.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::ui;

namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct UiScene {
  std::shared_ptr<Texture2D> atlas;
  std::vector<std::shared_ptr<Sprite>> sprites;
  GameObject* canvas = nullptr;
  std::vector<Graphic*> graphics;
};

std::size_t HeapBytes() { return mallinfo2().uordblks; }

// `count` graphics in rows under one canvas: every tenth a label, every
// fifth a sliced frame, the rest simple images from the atlas.
std::size_t Populate(UiScene& s, int count) {
  if (s.canvas) Object::DestroyImmediate(s.canvas);
  s.graphics.clear();
  const std::size_t before = HeapBytes();
  s.canvas = GameObject::Create("Canvas");
  auto* canvas = s.canvas->AddComponent<Canvas>();
  RectTransform* root = canvas->rectTransform();
  for (int i = 0; i < count; ++i) {
    auto* go = GameObject::Create("g");
    auto* rt = RectTransform::Ensure(go);
    rt->SetParent(root, false);
    rt->SetLayout({0, 0}, {0, 0}, {0, 0}, {static_cast<float>((i * 13) % 700), static_cast<float>((i * 7) % 1200)},
                  {24, 16});
    if (i % 10 == 9) {
      auto* t = go->AddComponent<Text>();
      t->set_text("x" + std::to_string(i % 100));
      t->set_fontSize(12);
      s.graphics.push_back(t);
    } else {
      auto* img = go->AddComponent<Image>();
      img->set_sprite(s.sprites[static_cast<size_t>(i) % s.sprites.size()]);
      if (i % 5 == 4) img->set_type(Image::Type::Sliced);
      s.graphics.push_back(img);
    }
  }
  Canvas::ForceUpdateCanvases();
  return HeapBytes() - before;
}

// One round: every graphic dirty, the frame rebuilt and drawn.
double UiRound(Player& p, UiScene& s) {
  for (Graphic* g : s.graphics) g->SetVerticesDirty();
  auto t0 = std::chrono::steady_clock::now();
  p.Step(1.0f / 60);
  glFinish();
  return Ms(std::chrono::steady_clock::now() - t0);
}

struct Bare {
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::shared_ptr<render::Material> material;
};

double BareRound(Bare& b, UiScene& s, int count) {
  auto t0 = std::chrono::steady_clock::now();
  std::vector<render::Vertex> v;
  std::vector<std::uint32_t> idx;
  v.reserve(static_cast<size_t>(count) * 4);
  idx.reserve(static_cast<size_t>(count) * 6);
  for (int i = 0; i < count; ++i) {
    float x = static_cast<float>((i * 13) % 700), y = static_cast<float>((i * 7) % 1200);
    auto base = static_cast<std::uint32_t>(v.size());
    v.push_back({x, y, 0, 0, 0, 255, 255, 255, 255});
    v.push_back({x, y + 16, 0, 0, 1, 255, 255, 255, 255});
    v.push_back({x + 24, y + 16, 0, 1, 1, 255, 255, 255, 255});
    v.push_back({x + 24, y, 0, 1, 0, 255, 255, 255, 255});
    for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) idx.push_back(base + k);
  }
  render::Graphics::SetRenderTarget(nullptr);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!b.vao) {
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    render::SetVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
  }
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(render::Vertex)), v.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STREAM_DRAW);
  render::ShaderPass& sp = b.material->Bind(0, s.atlas.get(), 0);
  render::Matrix4x4 mvp = render::Matrix4x4::Ortho(0, 720, 0, 1280, -100, 100);
  if (sp.mvpLocation >= 0) glUniformMatrix4fv(sp.mvpLocation, 1, GL_FALSE, mvp.m);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
  glFinish();
  glBindVertexArray(0);
  return Ms(std::chrono::steady_clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = vdxbench::TakeSmokeFlag(argc, argv);
  Debug::SetStderrEnabled(false);
  // A game directory of its own: without one the player makes "Persistent" in
  // the working directory.
  vdxtest::TempDir game("ui-canvas-bench");
  PlayerOptions o;
  o.gameDir = game.path();
  o.screenWidth = 720;
  o.screenHeight = 1280;
  Player player(o);
  player.GetSystem<render::RenderSystem>();
  render::RenderDevice::Ensure();
  if (!render::RenderDevice::Ready()) {
    std::fprintf(stderr, "ui_canvas_bench: no GL device\n");
    return 2;
  }
  UiScene s;
  s.atlas = std::make_shared<Texture2D>(64, 64);
  for (int i = 0; i < 16; ++i) {
    auto sp = Sprite::Create(s.atlas, {static_cast<float>(i % 4) * 16, static_cast<float>(i / 4) * 16, 16, 16});
    sp->border = {4, 4, 4, 4};
    s.sprites.push_back(sp);
  }
  Bare bare;
  bare.material = Graphic::DefaultUIMaterial();

  const int rounds = smoke ? 1 : 15;
  // 1. 2,000 graphics against the bare loop.
  const int main = smoke ? 200 : 2000;
  Populate(s, main);
  UiRound(player, s);  // warm: glyphs, shaders
  std::vector<double> ours, theirs;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2) {
      ours.push_back(UiRound(player, s));
      theirs.push_back(BareRound(bare, s, main));
    } else {
      theirs.push_back(BareRound(bare, s, main));
      ours.push_back(UiRound(player, s));
    }
  }
  const double uiMs = vdxbench::Median(ours), bareMs = vdxbench::Median(theirs);
  const int drawCalls = render::RenderSystem::lastFrame().drawCalls;
  std::printf("%d graphics rebuilt and drawn: UI %.3f ms, bare loop %.3f ms, %d draw calls\n", main, uiMs, bareMs,
              drawCalls);

  // 2. Cost and bytes per graphic across sizes.
  const std::vector<int> sizes = smoke ? std::vector<int>{100, 400} : std::vector<int>{100, 1000, 2000, 10000};
  std::vector<double> perGraphic;
  for (int n : sizes) {
    std::size_t bytes = Populate(s, n);
    UiRound(player, s);
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) t.push_back(UiRound(player, s));
    double per = vdxbench::Median(t) / n * 1000.0;
    perGraphic.push_back(per);
    std::printf("%6d graphics: %.3f us and %zu bytes per graphic\n", n, per, bytes / static_cast<std::size_t>(n));
  }
  const double flat = perGraphic.back() / perGraphic.front();
  const bool ok = flat <= 2.0;
  std::printf("ratio: UI/bare at %d %.2f (reported), per-graphic %d/%d %.2f (target <= 2.00)%s\n", main,
              uiMs / bareMs, sizes.back(), sizes.front(), flat, smoke ? ": smoke run, no verdict" : ok ? ": ok" : ": MISSED");
  if (s.canvas) Object::DestroyImmediate(s.canvas);
  return smoke || ok ? 0 : 1;
}
