// Skeletons of 30 bones, each with a region per bone, playing a looping
// animation that turns every bone: a whole frame (the animation state, the
// pose, world transforms, the mesh and its draw on the headless device, with
// glFinish) of 100 skeletons against a frame of 1,000, side by side in
// interleaved rounds. The verdict line compares the cost per skeleton at 1,000
// with that at 100 (target: within 1.5 times, i.e. flat as the count grows
// tenfold). --smoke: 10 against 100, one round, no verdict.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/anim/skeleton/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::anim;

namespace {

constexpr int kBones = 30;

// A tree of 30 bones (each bone's parent is bone (i - 1) / 2), a region on
// every bone, and "sway" turning each bone back and forth over a second.
std::string SkeletonJson() {
  std::string bones = R"({"name": "b0"})", slots, skins, tl;
  for (int i = 1; i < kBones; ++i)
    bones += ",{\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string((i - 1) / 2) +
             "\", \"x\": 0.3, \"rotation\": " + std::to_string(i % 2 ? 30 : -30) + "}";
  for (int i = 0; i < kBones; ++i) {
    const std::string n = std::to_string(i);
    slots += std::string(i ? "," : "") + "{\"name\": \"s" + n + "\", \"bone\": \"b" + n + "\", \"attachment\": \"r\"}";
    skins += std::string(i ? "," : "") + "\"s" + n + "\": {\"r\": {\"path\": \"cell\", \"width\": 0.3, \"height\": 0.1}}";
    tl += std::string(i ? "," : "") + "\"b" + n +
          "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.5, \"angle\": 20}, {\"time\": 1, \"angle\": 0}]}";
  }
  return "{\"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": {\"default\": {" + skins +
         "}}, \"animations\": {\"sway\": {\"bones\": {" + tl + "}}}}";
}

struct Group {
  std::vector<GameObject*> objects;
  void SetActive(bool on) {
    for (auto* go : objects) go->SetActive(on);
  }
};

Group MakeGroup(int count, const std::shared_ptr<SkeletonData>& data, const std::shared_ptr<SpriteAtlas>& atlas) {
  Group g;
  for (int i = 0; i < count; ++i) {
    auto* go = GameObject::Create("skeleton");
    go->transform()->set_position({static_cast<float>(i % 20) * 0.35f - 3.5f, static_cast<float>((i / 20) % 30) * 0.4f - 6, 0});
    auto* s = go->AddComponent<SkeletonAnimation>();
    s->skeletonDataAsset = data;
    s->atlas = atlas;
    s->AnimationName = "sway";
    s->loop = true;
    s->Initialize(true);
    s->state()->GetCurrent(0)->set_trackTime(static_cast<float>(i % 10) * 0.1f);  // out of step
    go->SetActive(false);
    g.objects.push_back(go);
  }
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = vdxbench::TakeSmokeFlag(argc, argv);
  const int small = smoke ? 10 : 100, large = small * 10;
  Debug::SetStderrEnabled(false);
  // A game directory of its own: without one the player makes "Persistent" in
  // the working directory.
  vdxtest::TempDir game("anim-skeleton-bench");
  PlayerOptions o;
  o.gameDir = game.path();
  o.screenWidth = 360;
  o.screenHeight = 640;
  Player player(o);
  render::RenderDevice::Ensure();
  player.GetSystem<render::RenderSystem>();
  auto* camObj = GameObject::Create("Camera");
  camObj->transform()->set_position({0, 0, -10});
  camObj->AddComponent<render::Camera>()->orthographicSize = 6.4f;

  std::string error;
  auto data = SkeletonData::Parse(SkeletonJson(), "bench", error);
  if (!data) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  auto tex = std::make_shared<Texture2D>(8, 8);
  tex->Apply();
  auto atlas = std::make_shared<SpriteAtlas>();
  atlas->SetTexture(tex);
  atlas->AddSprite("cell", Sprite::Create(tex, {0, 0, 8, 8}));
  Group a = MakeGroup(small, data, atlas), b = MakeGroup(large, data, atlas);

  // One frame of a group, per skeleton; the group is switched on outside the timing.
  auto perSkeleton = [&](Group& g, int count) {
    g.SetActive(true);
    player.Step(1.0f / 60);  // warm: meshes made, buffers sized
    glFinish();
    double t = vdxbench::Time(3, [&] {
      player.Step(1.0f / 60);
      glFinish();
    });
    g.SetActive(false);
    return t / 3 / count;
  };
  auto stats = [&] {
    a.SetActive(true);
    player.Step(1.0f / 60);
    auto f = render::RenderSystem::lastFrame();
    a.SetActive(false);
    std::printf("%d skeletons of %d bones: %d draw items, %d draw calls a frame\n", small, kBones, f.items, f.drawCalls);
  };
  stats();
  vdxbench::Comparison c;
  c.what = "per skeleton, " + std::to_string(large) + " / " + std::to_string(small) +
           " skeletons of 30 bones updated and drawn";
  c.peer = std::to_string(small) + " skeletons";
  c.ours = [&] { return perSkeleton(b, large); };
  c.theirs = [&] { return perSkeleton(a, small); };
  c.target = 1.5;
  c.rounds = 9;
  return vdxbench::Compare(c, smoke);
}
