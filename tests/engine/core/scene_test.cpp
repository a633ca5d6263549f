/*
 * Checks scene loading, templates and object copies on a player that is stepped by hand. SetUp
 * writes two scene files; the tests ask SceneManager for a load, step a frame, then look at the
 * object tree, the captured log and the journal to which Spinner components append their lifecycle
 * calls. Since the journal is one list for the whole process, it is cleared before a test and
 * drained with Take() where the calls of one frame must be told apart from those of another. The
 * JSON texts name components by type string, so they depend on Spinner's registration.
 */
#include "engine/core/scene.h"

#include <gmock/gmock.h>

#include "engine/core/component_registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "support/engine_fixture.h"
#include "support/recorder.h"

using namespace engine;
using enginetest::Journal;
using ::testing::ElementsAre;

namespace {

// Entries start with the object's name, so the order of calls can be compared across objects.
// `found` is left out of the registration, because it is a result of Awake and not an input from
// the file.
class Spinner : public Component {
 public:
  float speed = 1;
  std::string label;
  Vector3 offset{};
  bool found = false;  // whether Awake saw the object named in `label`
  void Awake() override {
    // The empty check comes first, so a Spinner without a label does no search and reports false.
    // Find runs inside Awake, so the answer depends on which objects exist at that moment.
    found = !label.empty() && GameObject::Find(label) != nullptr;
    Journal().push_back(gameObject()->name() + ".Awake");
  }
  void Start() override { Journal().push_back(gameObject()->name() + ".Start"); }
  void OnDestroy() override { Journal().push_back(gameObject()->name() + ".OnDestroy"); }
};

}  // namespace

// The strings given here are the keys that "fields" uses in the JSON. A key outside this list,
// such as "nosuchfield" in kMain, is logged and skipped.
ENGINE_REGISTER_COMPONENT(Spinner, r.Field("speed", &Spinner::speed).Field("label", &Spinner::label)
                                       .Field("offset", &Spinner::offset))

namespace {

// Good and bad input are mixed on purpose: the second component has an unknown type, the third an
// unknown field and a string where a number belongs. "Late" stands last in the file, although the
// first Spinner already looks for it in its Awake.
const char* kMain = R"({
  "name": "Main",
  "objects": [
    { "name": "MainLogic", "layer": 5, "tag": "Logic",
      "transform": { "position": [1, 2, 3], "rotation": {"euler": [0, 90, 0]}, "scale": [2, 2, 2] },
      "components": [
        { "type": "Spinner", "fields": { "speed": 4.5, "label": "Late", "offset": [1, 0, 0] } },
        { "type": "NoSuchType" },
        { "type": "Spinner", "enabled": false, "fields": { "nosuchfield": 1, "speed": "fast" } }
      ],
      "children": [
        { "name": "Child", "transform": { "position": [0, 1, 0] },
          "children": [ { "name": "Grandchild", "active": false } ] }
      ] },
    { "name": "Keeper", "dontDestroyOnLoad": true, "components": [ { "type": "Spinner" } ] },
    { "name": "Late" }
  ]
})";

class SceneTest : public enginetest::EngineTest {
 protected:
  // The base SetUp must run first, as it creates the Scenes directory into which WriteScene
  // writes.
  void SetUp() override {
    EngineTest::SetUp();
    Journal().clear();
    WriteScene("Main", kMain);
    WriteScene("Other", R"({"name":"Other","objects":[{"name":"OtherRoot","components":[{"type":"Spinner"}]}]})");
  }
  std::vector<std::string> Take() {
    // Plain `auto` makes a copy here. With `auto&` the clear below would empty the result as well.
    auto j = Journal();
    Journal().clear();
    return j;
  }
};

TEST_F(SceneTest, LoadBuildsObjectsComponentsAndFields) {
  SceneManager::LoadScene("Main");
  EXPECT_EQ(GameObject::Find("MainLogic"), nullptr) << "a load waits for the next frame";
  player->Step(0.01f);
  ASSERT_EQ(SceneManager::GetActiveScene()->name(), "Main");
  GameObject* logic = GameObject::Find("MainLogic");
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(logic->layer, 5);
  EXPECT_EQ(logic->tag, "Logic");
  Transform* t = logic->transform();
  EXPECT_EQ(t->localPosition(), Vector3(1, 2, 3));
  EXPECT_NEAR(t->localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));

  auto spinners = logic->GetComponents<Spinner>();
  ASSERT_EQ(spinners.size(), 2u) << "the unknown type is skipped";
  EXPECT_FLOAT_EQ(spinners[0]->speed, 4.5f);
  EXPECT_EQ(spinners[0]->label, "Late");
  EXPECT_EQ(spinners[0]->offset, Vector3(1, 0, 0));
  EXPECT_TRUE(spinners[0]->found) << "every object of the scene exists before the first Awake";
  EXPECT_FALSE(spinners[1]->enabled());
  EXPECT_FLOAT_EQ(spinners[1]->speed, 1) << "an invalid value keeps the default";
  EXPECT_TRUE(Logged("Unknown component type 'NoSuchType'"));
  EXPECT_TRUE(Logged("Unknown field 'nosuchfield'"));
  EXPECT_TRUE(Logged("Field 'speed'"));

  // The child's local (0,1,0) is doubled by the parent's scale to (0,2,0), and a turn about Y
  // leaves that axis alone, so the world position is (1,4,3).
  EXPECT_EQ(GameObject::Find("MainLogic/Child")->transform()->position(), Vector3(1, 2, 3) + Vector3(0, 2, 0));
  EXPECT_EQ(GameObject::Find("Grandchild"), nullptr) << "inactive in the file";
  // Transform::Find reaches inactive children, unlike GameObject::Find, which shows that the
  // grandchild was built and merely isn't active.
  EXPECT_NE(t->Find("Child/Grandchild"), nullptr);
  auto roots = SceneManager::GetActiveScene()->GetRootGameObjects();
  ASSERT_EQ(roots.size(), 2u) << "the kept object lives in its own scene";
  EXPECT_EQ(roots[0]->name(), "MainLogic");
  EXPECT_EQ(roots[1]->name(), "Late");
}

TEST_F(SceneTest, LoadReplacesTheSceneButKeepsSurvivors) {
  int loaded = 0;
  std::string loadedName;
  // The handler captures locals by reference, so it has to be removed before the test returns; a
  // load in a later test would otherwise write to dead variables.
  int token = SceneManager::AddSceneLoadedHandler([&](Scene& s) {
    ++loaded;
    loadedName = s.name();
  });
  GameObject* before = GameObject::Create("Before");
  GameObject* kept = GameObject::Create("Kept");
  Object::DontDestroyOnLoad(kept);
  // A Ref turns false once its object is destroyed. The raw pointers can't tell, so survival is
  // checked through the Refs.
  Ref<GameObject> beforeRef(before), keptRef(kept);

  // Children follow their root: one put under a kept object is kept, one taken
  // out of it stays kept too.
  GameObject* adopted = GameObject::Create("Adopted");
  adopted->transform()->SetParent(kept->transform());
  GameObject* leaving = GameObject::Create("Leaving");
  leaving->transform()->SetParent(kept->transform());
  leaving->transform()->SetParent(nullptr);
  Ref<GameObject> adoptedRef(adopted), leavingRef(leaving);

  SceneManager::LoadScene("Main");
  player->Step(0.01f);
  EXPECT_FALSE(beforeRef) << "objects of the previous scene are destroyed";
  EXPECT_TRUE(keptRef);
  EXPECT_TRUE(adoptedRef);
  EXPECT_TRUE(leavingRef);
  EXPECT_EQ(adopted->scene(), kept->scene());
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(loadedName, "Main");
  // Drops the calls of the first load, so that the journal taken below covers just the change from
  // Main to Other.
  Take();

  SceneManager::LoadScene("Other");
  player->Step(0.01f);
  auto j = Take();
  EXPECT_THAT(j, ::testing::Contains("MainLogic.OnDestroy"));
  EXPECT_THAT(j, ::testing::Not(::testing::Contains("Keeper.OnDestroy")));
  EXPECT_THAT(j, ::testing::Contains("OtherRoot.Awake"));
  EXPECT_NE(GameObject::Find("Keeper"), nullptr) << "marked in the file";
  EXPECT_NE(GameObject::Find("Kept"), nullptr);
  EXPECT_EQ(GameObject::Find("Late"), nullptr);
  EXPECT_EQ(loaded, 2);
  // Requested between frames, the load opens the next frame, whose Start pass
  // then reaches the new objects.
  EXPECT_THAT(j, ::testing::IsSupersetOf({"OtherRoot.Awake", "OtherRoot.Start"}));
  SceneManager::RemoveSceneLoadedHandler(token);
}

// Asks for a load in the middle of a frame. Its LateUpdate entry shows whether the old scene still
// finishes that frame.
class Loader : public Component {
 public:
  void Start() override { SceneManager::LoadScene("Other"); }
  void LateUpdate() override { Journal().push_back("Loader.LateUpdate"); }
};

TEST_F(SceneTest, LoadRequestedInAFrameHappensAtItsEnd) {
  GameObject::Create("L")->AddComponent<Loader>();
  player->Step(0.01f);
  // Start requests the load, LateUpdate of the same frame still runs, and then OtherRoot wakes.
  // There is no "OtherRoot.Start", because the Start pass of this frame is already over.
  EXPECT_THAT(Take(), ElementsAre("Loader.LateUpdate", "OtherRoot.Awake"));
  EXPECT_NE(GameObject::Find("OtherRoot"), nullptr);
}

TEST_F(SceneTest, BadRequestsChangeNothing) {
  GameObject* stay = GameObject::Create("Stay");
  WriteScene("Broken", "{ not json");
  // This file lies one level above Scenes, so "../secret" would lead to a real file; its refusal
  // can't be put down to the file not being there.
  std::ofstream(dir_ / "secret.scene.json") << R"({"objects":[{"name":"Outside"}]})";
  for (const char* name : {"Missing", "../secret", "", "Scenes/../../secret"}) {
    SceneManager::LoadScene(name);
    EXPECT_FALSE(SceneManager::SceneExists(name)) << name;
  }
  EXPECT_TRUE(SceneManager::SceneExists("Main"));
  SceneManager::LoadScene("Broken");  // exists, but cannot be parsed
  player->Step(0.01f);
  // The same pointer comes back, so a file that fails to parse costs the current scene nothing.
  EXPECT_EQ(GameObject::Find("Stay"), stay);
  EXPECT_EQ(GameObject::Find("Outside"), nullptr);
  EXPECT_TRUE(Logged("Scene 'Missing' couldn't be loaded"));
  EXPECT_TRUE(Logged("is not valid JSON"));
  // An unknown scene gives no operation object at all, so a caller has to test the result before
  // using it.
  EXPECT_EQ(SceneManager::LoadSceneAsync("Missing"), nullptr);
}

TEST_F(SceneTest, AsyncLoadCompletesOnALaterFrame) {
  auto op = SceneManager::LoadSceneAsync("Main");
  ASSERT_NE(op, nullptr);
  // With activation held back the load stops at 0.9 and stays there however many frames pass. The
  // objects appear, and progress reaches 1, in the first frame after the flag is set again.
  op->allowSceneActivation = false;
  player->Step(0.01f);
  EXPECT_FALSE(op->isDone());
  player->Step(0.01f);
  EXPECT_FALSE(op->isDone()) << "held back";
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(GameObject::Find("MainLogic"), nullptr);
  op->allowSceneActivation = true;
  player->Step(0.01f);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_NE(GameObject::Find("MainLogic"), nullptr);
}

// Root and child carry different speeds, 9 and 2, so a copy that mixed up their fields would be
// noticed.
const char* kTemplate = R"({ "objects": [ {
  "name": "Card", "transform": { "position": [5, 0, 0] },
  "components": [ { "type": "Spinner", "fields": { "speed": 9, "label": "card" } } ],
  "children": [ { "name": "Face", "components": [ { "type": "Spinner", "fields": { "speed": 2 } } ] } ] } ] })";

TEST_F(SceneTest, TemplatesAndLiveCopies) {
  // Parse gives null both for broken JSON and for a well-formed text with two root objects.
  EXPECT_EQ(Template::Parse("[1,2", "bad"), nullptr);
  EXPECT_EQ(Template::Parse(R"({"objects":[{"name":"a"},{"name":"b"}]})", "two"), nullptr);
  EXPECT_TRUE(Logged("Template 'two' must hold exactly one object"));
  auto tpl = Template::Parse(kTemplate, "card");
  ASSERT_NE(tpl, nullptr);

  Transform* table = GameObject::Create("Table")->transform();
  table->set_position({100, 0, 0});
  GameObject* a = Instantiate(*tpl, table);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name(), "Card(Clone)");
  EXPECT_EQ(a->transform()->parent(), table);
  EXPECT_EQ(a->transform()->position(), Vector3(105, 0, 0)) << "template values are local to the parent";
  // Nothing has been stepped yet, so Awake ran inside Instantiate, parent before child. Start
  // waits for the next frame.
  EXPECT_THAT(Take(), ElementsAre("Card(Clone).Awake", "Face.Awake")) << "Awake at once";
  player->Step(0.01f);
  EXPECT_THAT(Take(), ElementsAre("Card(Clone).Start", "Face.Start"));

  // A live copy carries the current field values, not the template's.
  a->GetComponent<Spinner>()->speed = 42;
  // Changed on the live object after it was built, so an inactive Face in the copy can only have
  // come from the live state.
  a->transform()->Find("Face")->gameObject()->SetActive(false);
  GameObject* b = Instantiate(a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->transform()->parent(), nullptr);
  // The original has local position (5,0,0) under a table at 100. The copy has no parent, so it
  // must take the world value 105 to stand in the same place.
  EXPECT_EQ(b->transform()->position(), Vector3(105, 0, 0)) << "where the original stands";
  EXPECT_FLOAT_EQ(b->GetComponent<Spinner>()->speed, 42);
  EXPECT_EQ(b->GetComponent<Spinner>()->label, "card");
  Transform* face = b->transform()->Find("Face");
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(face->gameObject()->GetComponent<Spinner>()->speed, 2);
  b->GetComponent<Spinner>()->speed = 1;
  EXPECT_FLOAT_EQ(a->GetComponent<Spinner>()->speed, 42) << "copies are independent";

  nlohmann::json j = SerializeObject(b);
  EXPECT_EQ(j["components"][0]["type"], "Spinner");
  EXPECT_EQ(j["children"][0]["name"], "Face");
}


// One chain of objects "n1" > "n2" > ... of the given depth, written without recursion.
std::string NestedObject(int depth) {
  std::string text;
  // Depth 2 gives n1 with n2 in its "children", and n2 with an empty list; the second loop then
  // closes each opened pair.
  for (int i = 1; i <= depth; ++i) text += "{\"name\":\"n" + std::to_string(i) + "\",\"children\":[";
  for (int i = 1; i <= depth; ++i) text += "]}";
  return text;
}

// Trees up to the documented depth load, go live and go away; deeper ones (the
// 10,000-deep file that used to overflow the stack) are refused with the reason.
TEST_F(SceneTest, DeepTreesLoadUpToTheLimitAndAreRefusedPastIt) {
  WriteScene("Deep", "{\"objects\":[" + NestedObject(kMaxTreeDepth) + "]}");
  SceneManager::LoadScene("Deep");
  player->Step(0.01f);
  GameObject* leaf = GameObject::Find("n" + std::to_string(kMaxTreeDepth));
  ASSERT_NE(leaf, nullptr);
  int depth = 1;
  // Counting starts at 1 for the leaf itself and adds one for each ancestor, so the result is the
  // number of objects in the chain.
  for (Transform* t = leaf->transform(); t->parent(); t = t->parent()) ++depth;
  EXPECT_EQ(depth, kMaxTreeDepth);
  GameObject* copy = Instantiate(GameObject::Find("n1"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SerializeObject(copy)["children"][0]["name"], "n2");

  // The first value is the smallest depth that must be refused, which pins the limit from above as
  // the load of "Deep" pins it from below.
  for (int tooDeep : {kMaxTreeDepth + 1, 10000}) {
    SCOPED_TRACE(tooDeep);
    // "flat" comes before the deep object and is harmless by itself. Its absence afterwards shows
    // that a refused file leaves no part of itself behind.
    WriteScene("Deeper", "{\"objects\":[{\"name\":\"flat\"}," + NestedObject(tooDeep) + "]}");
    SceneManager::LoadScene("Deeper");
    player->Step(0.01f);
    EXPECT_TRUE(Logged("objects nest deeper than " + std::to_string(kMaxTreeDepth) + " levels"));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Deep") << "the loaded scene stays";
    EXPECT_EQ(GameObject::Find("flat"), nullptr);
    EXPECT_EQ(Template::Parse(NestedObject(tooDeep), "deep card"), nullptr);
    EXPECT_TRUE(Logged("Template 'deep card': objects nest deeper than"));
    EXPECT_EQ(Instantiate(nlohmann::json::parse(NestedObject(tooDeep))), nullptr);
  }
  // Replacing the scene tears down a chain of the full permitted depth, so destruction is covered
  // as well as loading.
  SceneManager::LoadScene("Other");
  player->Step(0.01f);
  EXPECT_EQ(GameObject::Find("n1"), nullptr);
  EXPECT_NE(GameObject::Find("OtherRoot"), nullptr);
}

}  // namespace
