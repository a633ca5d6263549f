// Animation from scripts against a real player: a clip played with start and
// completion callbacks, events added at run time, curves, and an animator
// driven by a trigger.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "tests/support/temp_dir.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace {

// Runs scripts against a live engine player and checks what animation does frame by frame. Each
// test builds its objects in Lua, steps the player by a fixed time, and then runs another script
// that checks the results. What has to last from one script to the next is kept in globals, since
// locals end with their chunk. The player starts before the engine is bound into the Lua state,
// and the state goes first at the end, so script references are dropped while the player still
// exists.
class AnimBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setting is global to the process, so TearDown has to turn it back on for the tests that
    // follow.
    engine::Debug::SetStderrEnabled(false);
    player = std::make_unique<engine::Player>();
    player->Start();
    state = std::make_unique<lua::State>(false);
    lua::RegisterEngineLua(*state);
    Run("frame = 0");
  }
  void TearDown() override {
    state.reset();
    player.reset();
    engine::Debug::SetStderrEnabled(true);
  }
  void Run(const std::string& code) { state->DoString(code, "test"); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Raised before the step, so a callback that fires during the first step records frame 1,
      // not 0.
      Run("frame = frame + 1");
      player->Step(0.1f);
    }
  }
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<lua::State> state;
};

TEST_F(AnimBindings, ClipPlaysWithStartAndCompleteCallbacks) {
  Run(R"(
    local clip = Engine.AnimationClip.FromJson([=[{"name": "pop", "length": 0.5,
      "curves": [{"type": "Transform", "property": "localScale.x",
                  "curve": {"keys": [[0, 0, 2, 2], [0.5, 1, 2, 2]]}}],
      "events": [{"time": 0.2, "functionName": "onFrameEvent", "stringParameter": "peak"}]}]=])
    assert(clip.length == 0.5 and #clip.events == 1)
    go = Engine.GameObject("card")
    anim = go:AddComponent("Animation")
    anim:AddClip(clip, "pop")
    calls = {}
    local function note(what) return function(arg) calls[#calls + 1] = what .. ":" .. arg .. "@" .. frame end end
    VDX.UserAnimationHelper.PlayTakeStart(anim, "pop", note("start"), note("complete"), note("frame"))
    assert(anim:IsPlaying("pop"))
    -- the events went into the clip once; playing again adds none
    VDX.UserAnimationHelper.PlayTakeStart(anim, "pop", note("start"), note("complete"), note("frame"))
    assert(#clip.events == 3, #clip.events)
  )");
  // The first step shows the clip at time 0, so step n shows (n - 1) * 0.1 s: start at frame 1,
  // the event at 0.2 s in frame 3, the end at 0.5 s in frame 6. The two further steps would reveal
  // a callback that fires twice.
  Frames(8);
  Run(R"(
    assert(table.concat(calls, " ") == "start:pop@1 frame:peak@3 complete:pop@6", table.concat(calls, " "))
    assert(not anim:IsPlaying("pop"))
    assert(math.abs(go.transform.localScale.x - 1) < 1e-4)
    -- without a callback for the clip, the fallback takes the completion
    local r = go:GetComponent("UserAnimationFrameEvent")
    r:setCompleteCallback("pop", nil)
    r.onCompleteCallback = function(clip) calls[#calls + 1] = "fallback:" .. clip end
    anim:Play("pop")
  )");
  // The replay again ends in its sixth step. With the callback for pop removed, the completion
  // goes to the fallback, which must then be the last entry in calls.
  Frames(7);
  Run(R"(assert(calls[#calls] == "fallback:pop", calls[#calls]))");
}

// EaseInOut at 0.25 is 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625. The key added at 0.5 lands between
// the two others, hence index 1 counted from zero, and with looping 1.5 wraps back to that key's
// value 2.
TEST_F(AnimBindings, EventsAddedFromScriptsAndCurvesEvaluate) {
  Run(R"(
    local c = Engine.AnimationCurve.EaseInOut(0, 0, 1, 1)
    assert(math.abs(c:Evaluate(0.25) - 0.15625) < 1e-6)
    assert(c:AddKey(Engine.Keyframe(0.5, 2)) == 1 and c.length == 3)
    c.postWrapMode = Engine.WrapMode.Loop
    assert(math.abs(c:Evaluate(1.5) - 2) < 1e-6)

    local clip = Engine.AnimationClip()
    clip.name = "walk"
    clip.length = 1
    clip.wrapMode = Engine.WrapMode.Loop
    clip:SetCurve("", "Transform", "localPosition.y", Engine.AnimationCurve.Linear(0, 0, 1, 5))
    clip:AddEvent(Engine.AnimationEvent(0.5, "onFrameEvent", "step"))
    go = Engine.GameObject("walker")
    anim = go:AddComponent("Animation")
    anim:AddClip(clip, "walk")
    done, steps = 0, 0
    VDX.UserAnimationHelper.Play(anim, "walk", function(name) done = done + 1 end, function() steps = steps + 1 end)
    assert(#clip.events == 2 and clip.events[2].functionName == "onComplete" and clip.events[2].time == 1)
  )");
  // The first step shows time 0, so 25 steps reach 2.4 s. The step event has fired at 0.5 and 1.5
  // and the completion at 1 and 2, two each, and the position stands at 0.4 * 5 = 2.
  Frames(25);  // two and a half loops
  Run(R"(
    assert(done == 2 and steps == 2, done .. " " .. steps)   -- once per loop
    local st = anim:GetState("walk")
    assert(math.abs(st.normalizedTime - 2.4) < 1e-4, st.normalizedTime)
    assert(math.abs(go.transform.localPosition.y - 2) < 1e-3, go.transform.localPosition.y)
    local ok, err = pcall(Engine.AnimationClip.FromJson, '{"curves": 5}', "broken")
    assert(not ok and err:find("animation clip 'broken': \"curves\" must be an array"), err)
  )");
}

// The controller names its clip only by the string "pressed"; the list passed to FromJson supplies
// the clip itself. Normal has no clip, so the one completion recorded must come from the state the
// trigger leads to.
TEST_F(AnimBindings, AnimatorFollowsATriggerFromScripts) {
  Run(R"(
    local pressed = Engine.AnimationClip.FromJson('{"name": "pressed", "length": 0.3}')
    local ctl = Engine.AnimatorController.FromJson([[{
      "parameters": [{"name": "Pressed", "type": "Trigger"}],
      "layers": [{"states": [
        {"name": "Normal", "transitions": [{"to": "Pressed", "conditions": [{"parameter": "Pressed"}]}]},
        {"name": "Pressed", "clip": "pressed"}]}]}]], "button", {pressed})
    go = Engine.GameObject("button")
    animator = go:AddComponent("Animator")
    animator.runtimeAnimatorController = ctl
    ended = {}
    VDX.UserAnimationHelper.PlayAnimator(animator, "Normal", function(clip) ended[#ended + 1] = clip end, nil)
  )");
  // Lets the animator settle in Normal, so the next script can show that it stays there until the
  // trigger is set.
  Frames(2);
  Run(R"(
    assert(animator:GetCurrentAnimatorStateInfo(0):IsName("Normal"))
    animator:SetTrigger("Pressed")
  )");
  // Five steps cover the transition and the 0.3 s clip to its end, which the completion callback
  // needs.
  Frames(5);
  Run(R"(
    local info = animator:GetCurrentAnimatorStateInfo(0)
    assert(info:IsName("Pressed") and math.abs(info.length - 0.3) < 1e-6)
    assert(#ended == 1 and ended[1] == "pressed", #ended)   -- the fallback takes other states' clips
    VDX.UserAnimationHelper.Stop(animator)
    assert(not animator.enabled)
  )");
}

TEST_F(AnimBindings, ATemplateFromABundlePlaysTheClipItNames) {
  // The game's path: a template loaded from a bundle file is instantiated by
  // a script; the clip its Animation names comes from the same bundle.
  vdxtest::TempDir dir("anim lua");
  engine::BundleWriter w("ui/badge.ab");
  // The clip is given by name alone; the asset added next, under that name, is what it resolves
  // to.
  ASSERT_TRUE(w.AddAsset("Badge", engine::AssetKind::Template, R"({"objects": [{"name": "Badge",
    "components": [{"type": "Animation", "fields": {"clip": "grow"}}]}]})"));
  // The JSON holds no name, yet the script later reads clip.name as "grow", the name of the asset.
  ASSERT_TRUE(w.AddAsset("grow", engine::AssetKind::AnimationClip, R"({"length": 0.5,
    "curves": [{"type": "Transform", "property": "localScale.x", "curve": {"keys": [[0, 0, 2, 2], [0.5, 1, 2, 2]]}}]})"));
  const std::string path = (dir.path() / "badge.ab").string();
  ASSERT_TRUE(w.WriteFile(path));
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  // The global keeps the loaded template within the script's reach after the bundle is unloaded.
  state->SetGlobal("template", bundle->LoadAsset<engine::GameObjectTemplate>("Badge"));
  // With false, what was loaded survives the bundle: the template is instantiated only after this,
  // and its clip still has to be found.
  bundle->Unload(false);
  Run(R"(badge = Engine.Object.Instantiate(template, nil))");
  // Nothing calls Play, so the clip has to start by itself. At 0.1 s a step it reaches its end at
  // 0.5 s within seven steps, leaving the scale at 1.
  Frames(7);
  Run(R"(
    local anim = badge:GetComponent("Animation")
    assert(anim.clip and anim.clip.name == "grow", "the clip named by the template")
    assert(not anim:IsPlaying("grow"), "played once at start, to its end")
    assert(math.abs(badge.transform.localScale.x - 1) < 1e-4, badge.transform.localScale.x)
  )");
  // Bundles are not owned by the fixture, so the test clears them itself before the next one runs.
  engine::AssetBundle::UnloadAllAssetBundles(true);
}

}  // namespace
