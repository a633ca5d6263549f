// Skeletal animation and particles as scripts see them under `Engine`: a
// script queues a skeletal animation with completion and event callbacks and
// the calls arrive at the right frames; a particle system set up and played
// from Lua.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace {

std::string DocBlock(const std::string& marker) {
  std::ifstream in(std::string(VDX_SOURCE_DIR) + "/docs/animation.md");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str(), open = "```json " + marker + "\n";
  auto start = doc.find(open);
  if (start == std::string::npos) return {};
  start += open.size();
  return doc.substr(start, doc.find("\n```", start) - start);
}

class SkeletonBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);
    engine::PlayerOptions o;
    o.gameDir = std::filesystem::temp_directory_path();
    player = std::make_unique<engine::Player>(o);
    player->Start();
    state = std::make_unique<lua::State>(false);
    lua::RegisterEngineLua(*state);
  }
  void TearDown() override {
    state.reset();
    player.reset();
    engine::Debug::SetStderrEnabled(true);
  }
  void Run(const std::string& code) { state->DoString(code, "test"); }
  std::string Eval(const std::string& e) { return state->Eval<std::string>(e); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player->Step(0.25f);
  }

  std::unique_ptr<engine::Player> player;
  std::unique_ptr<lua::State> state;
};

TEST_F(SkeletonBindings, AQueuedAnimationCallsBackFromScript) {
  state->SetGlobal("heroJson", DocBlock("skeleton-example"));
  Run(R"(
    calls = {}
    local function log(s) calls[#calls + 1] = s end
    local obj = Engine.GameObject('Hero')
    skel = obj:AddComponent('SkeletonAnimation')
    skel.skeletonDataAsset = Engine.SkeletonData.Parse(heroJson, 'hero')
    local data = skel.skeletonData
    names = data:GetAnimationName(0) .. ',' .. data:GetAnimationName(1) .. ',' .. data.animationCount
    local st = skel.state
    local idle = st:SetAnimation(0, 'idle', true)
    idle:AddCompleteListener(function(e) log('complete:' .. e.animationName) end)
    wave = st:AddAnimation(0, 'wave', true, 1.5)
    wave:AddStartListener(function(e) log('start:' .. e.animationName) end)
    wave:AddCompleteListener(function(e) log('complete:' .. e.animationName .. ':' .. e.completedLoops) end)
    wave:AddEventListener(function(e, ev)
      log('event:' .. ev.name .. ':' .. ev.intValue .. ':' .. ev.stringValue .. ':' .. ev.time)
    end)
    function joined() return table.concat(calls, ' ') end
  )");
  EXPECT_EQ(Eval("names"), "idle,wave,2");
  Frames(5);  // idle 1.25 s: one loop
  EXPECT_EQ(Eval("joined()"), "complete:idle");
  Frames(1);  // 1.5 s: wave starts
  EXPECT_EQ(Eval("joined()"), "complete:idle start:wave");
  EXPECT_EQ(Eval("skel.currentAnimationName"), "wave");
  Frames(8);  // wave 2 s: two loops, two events
  EXPECT_EQ(Eval("joined()"),
            "complete:idle start:wave event:hit:7:boom:0.5 complete:wave:1 event:hit:7:boom:0.5 complete:wave:2");
  // The pose follows: at 2 s into wave the upper arm is back at its start.
  EXPECT_EQ(Eval("string.format('%.1f', skel.skeleton:GetBoneWorldRotation('upper'))"), "90.0");
  // A callback that fails is reported; the state goes on.
  Run("wave:AddCompleteListener(function() error('boom in script') end)");
  Frames(4);
  EXPECT_EQ(Eval("tostring(wave.completedLoops)"), "3");
}

TEST_F(SkeletonBindings, AUISkeletonQueuedFromScriptInsideACanvas) {
  state->SetGlobal("heroJson", DocBlock("skeleton-example"));
  Run(R"(
    done = {}
    local canvasObj = Engine.GameObject('Canvas')
    canvasObj:AddComponent('Canvas')
    local obj = Engine.GameObject('UIHero')
    obj:AddComponent('RectTransform'):SetParent(canvasObj.transform, false)
    ui = obj:AddComponent('SkeletonGraphic')
    ui.startingAnimation = 'idle'
    ui.startingLoop = true
    ui.skeletonDataAsset = Engine.SkeletonData.Parse(heroJson, 'hero')
    local q = ui.state:AddAnimation(0, 'wave', false, 0)
    q:AddCompleteListener(function(e) done[#done + 1] = e.animationName .. '@' .. e.trackIndex end)
  )");
  EXPECT_EQ(Eval("ui.state:GetCurrent(0).animationName"), "idle");
  // idle loops once (1 s, less the 0.25 s mix), then wave plays its second.
  Frames(3);
  EXPECT_EQ(Eval("ui.state:GetCurrent(0).animationName"), "wave");
  Frames(4);
  EXPECT_EQ(Eval("table.concat(done, ' ')"), "wave@0");
  EXPECT_EQ(Eval("tostring(ui.valid)"), "true");
}

TEST_F(SkeletonBindings, AParticleSystemFromScript) {
  state->SetGlobal("sparks", DocBlock("particles-example"));
  Run(R"(
    local obj = Engine.GameObject('Sparks')
    ps = obj:AddComponent('ParticleSystem')
    obj:AddComponent('ParticleSystemRenderer')
    ps:SetSettings(sparks)
    ps.maxParticles = 25
    ps:Play()
  )");
  Frames(1);
  EXPECT_EQ(Eval("tostring(ps.particleCount)"), "25");  // the burst of 40, capped
  EXPECT_EQ(Eval("tostring(ps.isEmitting)"), "true");
  EXPECT_EQ(Eval("tostring(ps.simulationSpace == Engine.ParticleSystemSimulationSpace.World)"), "true");
  Run("ps:Stop(true)");
  EXPECT_EQ(Eval("tostring(ps:IsAlive())"), "false");
  const std::string err = Eval("select(2, pcall(function() ps:SetSettings('{\"main\": {\"loop\": 3}}') end))");
  EXPECT_NE(err.find("particle settings: main.loop: not true or false"), std::string::npos) << err;
}

}  // namespace
