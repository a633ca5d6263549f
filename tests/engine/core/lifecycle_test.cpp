/*
 * Checks the order in which components get their callbacks, from Awake to OnDestroy, and the
 * moment at which destruction takes effect. Recorder components write tagged entries to the shared
 * Journal; a test usually changes something, steps the player and compares the list that Take
 * returns. Awake and OnEnable come inside the call that adds or activates a component, while Start
 * waits for the next frame in which it is active and enabled. The steps of 0.001 s are short
 * enough that no FixedUpdate entry gets into the lists.
 */
#include <gmock/gmock.h>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "support/engine_fixture.h"
#include "support/recorder.h"

using namespace engine;
using enginetest::AddRecorder;
using enginetest::Journal;
using enginetest::Recorder;
using ::testing::ElementsAre;

namespace {

class Lifecycle : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Journal().clear();
  }
  // Returns the entries since the last call and empties the Journal. The plain auto makes a copy;
  // a reference would be empty after the clear.
  std::vector<std::string> Take() {
    auto j = Journal();
    Journal().clear();
    return j;
  }
};

TEST_F(Lifecycle, OrderAcrossFrames) {
  Time::set_fixedDeltaTime(0.02f);
  GameObject* go = GameObject::Create("A");
  AddRecorder(go, "A");
  EXPECT_THAT(Take(), ElementsAre("A.Awake", "A.OnEnable"));

  player->Step(0.01f);  // no fixed step is due yet
  EXPECT_THAT(Take(), ElementsAre("A.Start", "A.Update", "A.LateUpdate"));

  player->Step(0.03f);  // 0.04 s in total: two fixed steps, before Update
  EXPECT_THAT(Take(), ElementsAre("A.FixedUpdate", "A.FixedUpdate", "A.Update", "A.LateUpdate"));

  // LateUpdate of every component comes after the Update of every component.
  AddRecorder(GameObject::Create("B"), "B");
  player->Step(0.001f);
  // Drops the frame in which B started, so that the next comparison sees a frame without Awake or
  // Start.
  Take();
  player->Step(0.001f);
  EXPECT_THAT(Take(), ElementsAre("A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"));
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  GameObject* go = GameObject::Create("A");
  Recorder* a = AddRecorder(go, "A");
  bool added = false;
  a->onUpdate = [&](Recorder& self) {
    // Update runs again in the second frame; without the flag it would add another B there and
    // break the exact list.
    if (added) return;
    added = true;
    AddRecorder(self.gameObject(), "B");
  };
  player->Step(0.001f);
  // B wakes inside the AddRecorder call, which puts it between A's Update and LateUpdate. It has
  // not started yet, so it gets no LateUpdate in this frame.
  EXPECT_THAT(Take(), ElementsAre("A.Awake", "A.OnEnable", "A.Start", "A.Update", "B.Awake", "B.OnEnable",
                                  "A.LateUpdate"));
  player->Step(0.001f);
  EXPECT_THAT(Take(), ElementsAre("B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"));
}

TEST_F(Lifecycle, InactiveObjectsWaitForActivation) {
  GameObject* parent = GameObject::Create("P");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("C");
  child->transform()->SetParent(parent->transform());
  EXPECT_FALSE(child->activeInHierarchy());
  // A parent's state does not change the child's own flag; activeInHierarchy combines the two.
  EXPECT_TRUE(child->activeSelf());
  AddRecorder(child, "C");
  player->Step(0.001f);
  EXPECT_TRUE(Take().empty()) << "no Awake while the parent is inactive";

  parent->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("C.Awake", "C.OnEnable"));
  player->Step(0.001f);
  EXPECT_THAT(Take(), ElementsAre("C.Start", "C.Update", "C.LateUpdate"));

  parent->SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("C.OnDisable"));
  player->Step(0.001f);
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  player->Step(0.001f);
  EXPECT_THAT(Take(), ElementsAre("C.OnEnable", "C.Update", "C.LateUpdate")) << "Start runs once only";
}

TEST_F(Lifecycle, DisabledComponentGetsNoFrameCalls) {
  GameObject* go = GameObject::Create("A");
  // Built by hand because the component must be disabled before it is added; otherwise OnEnable
  // would run during the add. Awake runs even so.
  auto r = std::make_shared<Recorder>();
  r->tagName = "A";
  r->set_enabled(false);
  go->AddComponent(r);
  EXPECT_THAT(Take(), ElementsAre("A.Awake"));
  player->Step(0.001f);
  EXPECT_TRUE(Take().empty());
  r->set_enabled(true);
  player->Step(0.001f);
  // OnEnable came from set_enabled itself, and Start from the first frame in which the component
  // was enabled.
  EXPECT_THAT(Take(), ElementsAre("A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"));
  r->set_enabled(false);
  EXPECT_THAT(Take(), ElementsAre("A.OnDisable"));
  EXPECT_FALSE(r->isActiveAndEnabled());
}

TEST_F(Lifecycle, DeferredDestroyTakesEffectAtEndOfFrame) {
  GameObject* go = GameObject::Create("A");
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(go->transform());
  AddRecorder(go, "A");
  AddRecorder(child, "K");
  // These handles turn false once their objects are destroyed, so they can still be asked when the
  // raw pointers go and child are no longer valid.
  Ref<GameObject> ref(go), childRef(child);
  player->Step(0.001f);
  Take();
  go->GetComponent<Recorder>()->onUpdate = [&](Recorder& self) {
    Object::Destroy(self.gameObject());
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    EXPECT_TRUE(self.gameObject()->IsPendingDestroy());
  };
  player->Step(0.001f);
  auto j = Take();
  // The frame finishes (LateUpdate still runs), then the tree goes, children first.
  EXPECT_THAT(j, ElementsAre("A.Update", "K.Update", "A.LateUpdate", "K.LateUpdate", "K.OnDisable",
                             "K.OnDestroy", "A.OnDisable", "A.OnDestroy"));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_EQ(GameObject::Find("Child"), nullptr);
  player->Step(0.001f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, DestroyImmediateAndComponentOnly) {
  GameObject* go = GameObject::Create("A");
  Recorder* a = AddRecorder(go, "A");
  Recorder* b = AddRecorder(go, "B");
  Ref<Recorder> aRef(a);
  player->Step(0.001f);
  Take();

  // Outside a frame the callbacks run before this call returns, so no Step is needed before the
  // check.
  Object::DestroyImmediate(a);
  EXPECT_THAT(Take(), ElementsAre("A.OnDisable", "A.OnDestroy"));
  EXPECT_FALSE(aRef);
  EXPECT_TRUE(IsNull(aRef.Get()));
  EXPECT_EQ(go->GetComponent<Recorder>(), b) << "the object and its other components stay";
  player->Step(0.001f);
  EXPECT_THAT(Take(), ElementsAre("B.Update", "B.LateUpdate"));

  // The transform cannot go alone.
  Object::Destroy(go->transform());
  // Object::Destroy is deferred, so a frame has to pass before the transform's survival means
  // anything.
  player->Step(0.001f);
  EXPECT_TRUE(Logged("Destroying the transform component is not permitted"));
  EXPECT_FALSE(IsNull(go->transform()));
  // Discards B's entries from that frame, leaving only the destruction in the next list.
  Take();

  Ref<GameObject> goRef(go);
  Object::DestroyImmediate(go);
  EXPECT_THAT(Take(), ElementsAre("B.OnDisable", "B.OnDestroy"));
  EXPECT_FALSE(goRef);
  // Destroying twice, or a null, is harmless.
  Object::Destroy(goRef.Get());
  Object::DestroyImmediate(nullptr);
}

// Destroys its own object in Update and goes on using itself: the memory stays
// valid until the end of the frame (ASan would flag a use after free).
class SelfDestroyer : public Component {
 public:
  // 0 until Update has run, then 1 if the object counted as destroyed right after the call and 2
  // if not.
  int after = 0;
  void Update() override {
    Object::DestroyImmediate(gameObject());
    after = IsDestroyed() ? 1 : 2;
    Journal().push_back("after=" + std::to_string(after));
  }
};

TEST_F(Lifecycle, DestroyImmediateOfItselfInsideUpdate) {
  GameObject::Create("S")->AddComponent<SelfDestroyer>();
  AddRecorder(GameObject::Create("Next"), "N");
  Take();
  player->Step(0.001f);
  // Start calls come before any Update, so N.Start leads. S was created first and destroys itself
  // during the Update pass, yet N still gets its Update in the same pass.
  EXPECT_THAT(Take(), ElementsAre("N.Start", "after=1", "N.Update", "N.LateUpdate"));
  EXPECT_EQ(GameObject::Find("S"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyUsesScaledTime) {
  GameObject* go = GameObject::Create("A");
  Ref<GameObject> ref(go);
  // Four frames of 0.1 s reach 0.4 s, and the object is neither gone nor marked as pending. The
  // fifth reaches 0.5 s and removes it.
  Object::Destroy(go, 0.5f);
  Frames(4, 0.1f);
  EXPECT_TRUE(ref);
  EXPECT_FALSE(go->IsPendingDestroy());
  Frames(1, 0.1f);
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, ExceptionInUpdateIsLoggedAndOthersRun) {
  Recorder* a = AddRecorder(GameObject::Create("A"), "A");
  AddRecorder(GameObject::Create("B"), "B");
  a->onUpdate = [](Recorder&) { throw std::runtime_error("boom in update"); };
  player->Step(0.001f);
  Take();
  player->Step(0.001f);
  // A's entry is there although its Update throws, and A still gets LateUpdate: an exception ends
  // that one call and does not disable the component.
  EXPECT_THAT(Take(), ElementsAre("A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"));
  // The handler throws in both frames, which gives at least two logged exceptions.
  EXPECT_GE(Count(LogType::Exception), 2);
  EXPECT_TRUE(Logged("boom in update"));
}

TEST_F(Lifecycle, PauseAndFocusReachEveryAwokenComponent) {
  AddRecorder(GameObject::Create("A"), "A");
  GameObject* off = GameObject::Create("Off");
  off->SetActive(false);
  AddRecorder(off, "Off");  // never awoken: gets nothing
  Take();
  // The three calls reach the component at once, without a Step, and in call order.
  Application::SimulatePause(true);
  Application::SimulateFocus(false);
  Application::SimulatePause(false);
  EXPECT_THAT(Take(), ElementsAre("A.Pause", "A.Blur", "A.Resume"));
}

TEST_F(Lifecycle, FindByNameTypeAndPath) {
  GameObject* root = GameObject::Create("Root");
  GameObject* mid = GameObject::Create("Mid");
  GameObject* leaf = GameObject::Create("Leaf");
  mid->transform()->SetParent(root->transform());
  leaf->transform()->SetParent(mid->transform());
  Recorder* r = AddRecorder(leaf, "L");
  EXPECT_EQ(GameObject::Find("Leaf"), leaf);
  EXPECT_EQ(GameObject::Find("Root/Mid/Leaf"), leaf);
  // Mid has Root as its parent, so it does not match a path that starts at a root.
  EXPECT_EQ(GameObject::Find("/Mid"), nullptr) << "a leading slash anchors at a root";
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
  EXPECT_EQ(FindObjectOfType<Recorder>(), r);
  EXPECT_EQ(root->GetComponentByTypeName("Transform"), root->transform());
  // Leaf's own flag stays on; it becomes inactive through its parent.
  mid->SetActive(false);
  EXPECT_EQ(GameObject::Find("Leaf"), nullptr) << "inactive objects are not found";
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
  // Passing true includes inactive objects, here and in FindObjectsOfType below.
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(FindObjectsOfType<Recorder>(true).size(), 1u);
}

TEST_F(Lifecycle, ObjectsRequireARunningPlayer) {
  player.reset();
  EXPECT_THROW(GameObject::Create("x"), std::logic_error);
  EXPECT_EQ(Player::Current(), nullptr);
  // Leaves the fixture with a running player again.
  StartPlayer();
}

TEST_F(Lifecycle, ShutdownDestroysEverything) {
  AddRecorder(GameObject::Create("A"), "A");
  player->Step(0.001f);
  Take();
  // Destroying the player destroys its objects through the usual OnDisable and OnDestroy, with no
  // further frame.
  player.reset();
  EXPECT_THAT(Take(), ElementsAre("A.OnDisable", "A.OnDestroy"));
  StartPlayer();
}

}  // namespace
