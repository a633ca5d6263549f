// The renderer side by side with a bare OpenGL ES loop, in one run on the same
// headless device:
//   1. 10,000 sprites cut from one atlas, one frame each round, against a loop
//      that streams the same 40,000 vertices into one vertex buffer and draws
//      them with one call (target: within 1.5 times, at most 10 draw calls);
//   2. the CPU cost of submission per sprite (collecting, sorting, batching;
//      the renderer's own FrameStats::submitMs, without the driver's vertex
//      work) at 1,000, 10,000 and 100,000 sprites (target: the cost per sprite
//      at 100,000 within 2 times the cost at 1,000).
// Times are medians of interleaved rounds, with glFinish so the GPU work is
// counted. The last line is the ratio line; the exit code is 1 when a target
// is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderers.h"
#include "engine/render/vertex.h"
#include "bench/common/verdict.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::render;
namespace {

// The renderer's classes over the stored-data classes of the same names.
using engine::render::Material;
using engine::render::Mesh;
using engine::render::Shader;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct SpriteScene {
  std::shared_ptr<Texture2D> atlas;
  std::vector<std::shared_ptr<Sprite>> cells;
  std::vector<GameObject*> objects;
};

// Sprites of 8x8 screen pixels spread over the screen, 16 atlas cells.
void Populate(SpriteScene& s, int count) {
  for (auto* go : s.objects) Object::DestroyImmediate(go);
  s.objects.clear();
  for (int i = 0; i < count; ++i) {
    auto* go = GameObject::Create("s");
    go->transform()->set_position({static_cast<float>(i % 90) * 0.08f - 3.6f,
                                   static_cast<float>((i / 90) % 160) * 0.08f - 6.4f, 0});
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = s.cells[i % s.cells.size()];
    s.objects.push_back(go);
  }
}

// The same quads as the sprites, built once.
std::vector<Vertex> Quads(int count) {
  std::vector<Vertex> v;
  v.reserve(static_cast<size_t>(count) * 4);
  for (int i = 0; i < count; ++i) {
    float x = static_cast<float>(i % 90) * 0.08f - 3.6f, y = static_cast<float>((i / 90) % 160) * 0.08f - 6.4f;
    float u = static_cast<float>(i % 4) * 0.25f, w = static_cast<float>((i / 4) % 4) * 0.25f;
    v.push_back({x - 0.04f, y - 0.04f, 0, u, w, 255, 255, 255, 255});
    v.push_back({x + 0.04f, y - 0.04f, 0, u + 0.25f, w, 255, 255, 255, 255});
    v.push_back({x + 0.04f, y + 0.04f, 0, u + 0.25f, w + 0.25f, 255, 255, 255, 255});
    v.push_back({x - 0.04f, y + 0.04f, 0, u, w + 0.25f, 255, 255, 255, 255});
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  // --smoke: one round per measurement, the ratios printed without a verdict (the CI run).
  const bool smoke = vdxbench::TakeSmokeFlag(argc, argv);
  const int frameRounds = smoke ? 1 : 31, sizeRounds = smoke ? 1 : 11;
  Debug::SetStderrEnabled(false);
  // A game directory of its own: without one the player makes "Persistent" in
  // the working directory.
  vdxtest::TempDir game("render-sprites-bench");
  PlayerOptions o;
  o.gameDir = game.path();
  o.screenWidth = 720;
  o.screenHeight = 1280;
  Player player(o);
  RenderDevice::Ensure();
  SpriteScene scene;
  scene.atlas = std::make_shared<Texture2D>(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) scene.atlas->SetPixel(x, y, {x / 63.0f, y / 63.0f, 0.5f, 1});
  scene.atlas->Apply();
  for (int i = 0; i < 16; ++i)
    scene.cells.push_back(Sprite::Create(scene.atlas, {static_cast<float>(i % 4) * 16, static_cast<float>(i / 4) * 16, 16, 16},
                                         {0.5f, 0.5f}, 200));
  auto* camObj = GameObject::Create("Camera");
  camObj->transform()->set_position({0, 0, -10});
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 6.4f;

  // The bare loop: the same shader and texture, one buffer, one draw call.
  const int kSprites = 10000;
  std::vector<Vertex> quads = Quads(kSprites);
  std::vector<std::uint32_t> indices;
  for (std::uint32_t q = 0; q < kSprites; ++q)
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
  GLuint vao, vbo, ibo;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ibo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  SetVertexLayout();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  engine::render::Material bareMat(engine::render::Shader::FindShared("Sprites/Default"));
  const Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
  auto bareFrame = [&] {
    Graphics::SetRenderTarget(nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ShaderPass& pass = bareMat.Bind(0, scene.atlas.get());
    glUniformMatrix4fv(pass.mvpLocation, 1, GL_FALSE, viewProj.m);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(Vertex)), quads.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glFinish();
  };
  auto engineFrame = [&] {
    RenderSystem::RenderFrame();
    glFinish();
  };

  Populate(scene, kSprites);
  engineFrame();
  bareFrame();
  std::vector<double> engineMs, bareMs;
  for (int round = 0; round < frameRounds; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    engineFrame();
    auto t1 = std::chrono::steady_clock::now();
    bareFrame();
    auto t2 = std::chrono::steady_clock::now();
    engineMs.push_back(Ms(t1 - t0));
    bareMs.push_back(Ms(t2 - t1));
  }
  engineFrame();
  const int drawCalls = RenderSystem::lastFrame().drawCalls;
  const double engineMedian = Median(engineMs), bareMedian = Median(bareMs);
  const double frameRatio = engineMedian / bareMedian;
  std::printf("10000 sprites: renderer %.3f ms, bare GL loop %.3f ms (medians of %d), %d draw calls\n", engineMedian,
              bareMedian, frameRounds, drawCalls);

  // Submission cost per sprite at three sizes.
  const int sizes[] = {1000, 10000, 100000};
  double perSprite[3] = {};
  for (int k = 0; k < 3; ++k) {
    Populate(scene, sizes[k]);
    RenderSystem::RenderFrame();
    glFinish();
    std::vector<double> cost;
    for (int round = 0; round < sizeRounds; ++round) {
      RenderSystem::RenderFrame();
      glFinish();
      cost.push_back(RenderSystem::lastFrame().submitMs * 1e6 / sizes[k]);  // nanoseconds per sprite
    }
    perSprite[k] = Median(cost);
    std::printf("%d sprites: submission %.1f ns per sprite (median of %d)\n", sizes[k], perSprite[k], sizeRounds);
  }
  const double flatRatio = perSprite[2] / perSprite[0];
  const bool ok = frameRatio <= 1.5 && drawCalls <= 10 && flatRatio <= 2.0;
  std::printf("ratio: renderer/bare %.2f (target <= 1.50), draw calls %d (<= 10), per-sprite 100k/1k %.2f (<= 2.00): %s\n",
              frameRatio, drawCalls, flatRatio, smoke ? "smoke run, no verdict" : ok ? "met" : "MISSED");
  return smoke || ok ? 0 : 1;
}
