// Skeletal animation and particles as scripts see them under `Engine`: a
// script queues a skeletal animation with completion and event callbacks and
// the calls arrive at the right frames; a particle system set up and played
// from Lua.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lua/lua.h"
#include "tests/lua/engine/engine_script_fixture.h"
#include "tests/engine/anim/support/skeleton_example.h"

namespace {

using skeltest::DocBlock;

class SkeletonBindings : public vdxtest::EngineScriptTest {
 protected:
  void Frames(int n) { Step(n, 0.25f); }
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
