// Callback order on activation, deactivation, instantiation and destruction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/testing/testing.h"

namespace {

using ge::GameObject;

// Where Recorder writes. The fixture points it at its own log in SetUp and clears it in TearDown,
// so callbacks that come while the world is being torn down find null and write nothing.
std::vector<std::string>* journal = nullptr;

// Writes "<object>.<callback>" for every callback it gets.
class Recorder : public ge::Behaviour {
public:
    // Optional hooks that let a test act from inside a callback, such as destroying the object
    // that is running it. They are not registered as fields.
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onDisable;
    std::function<void(Recorder&)> onEnable;
    std::function<void(Recorder&)> onDestroy;
    int m_value = 0;
    ge::Handle<GameObject> m_target;

protected:
    void Note(const char* what) {
        if (journal)
            journal->push_back(name() + "." + what);
    }
    void Awake() override { Note("Awake"); }
    // The line is written before the hook runs, so callbacks set off by the hook come later in the
    // journal than the one that caused them; the expected orders rely on this.
    void OnEnable() override {
        Note("OnEnable");
        if (onEnable)
            onEnable(*this);
    }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate)
            onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override {
        Note("OnDisable");
        if (onDisable)
            onDisable(*this);
    }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy)
            onDestroy(*this);
    }
};

// The name is the one a scene file uses as component type and the one that heads a logged
// exception. The two fields can be set from a file and are carried over by Instantiate.
GE_REGISTER(Recorder, "Tests.Recorder")
    .Field("m_value", &Recorder::m_value)
    .Field("m_target", &Recorder::m_target);

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    // Returns the lines so far and empties the log, so the next check sees just what happened
    // since.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    GameObject* Make(const std::string& name, ge::Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->AddComponent<Recorder>();
        return go;
    }
    // Declared before world so that it is destroyed after it.
    std::vector<std::string> log;
    ge::testing::World world;
};

using Lines = std::vector<std::string>;

TEST_F(Lifecycle, AwakeAndEnableAtOnceStartBeforeFirstUpdate) {
    Make("a");
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));
    world.Step();
    EXPECT_EQ(Take(), (Lines{"a.Start", "a.Update", "a.LateUpdate"}));
    world.Step();
    EXPECT_EQ(Take(), (Lines{"a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectWakesOnFirstActivation) {
    GameObject* go = GameObject::Create("a");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    // Two things hold the callbacks back here, the inactive object and the disabled component;
    // they are lifted one at a time below.
    r->SetEnabled(false);
    world.Step();
    EXPECT_TRUE(Take().empty());
    go->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"a.Awake"}));  // disabled: awoken, not enabled
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (Lines{"a.OnEnable"}));
    go->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"a.OnDisable"}));
    go->SetActive(true);
    // No frame ran while the component was enabled, so Start is still due and comes now, after the
    // second OnEnable.
    world.Step();
    EXPECT_EQ(Take(), (Lines{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DeactivatingParentDisablesSubtreeSynchronously) {
    GameObject* p = Make("p");
    GameObject* c = Make("c", p->transform());
    Make("g", c->transform());
    c->SetActive(false);
    Take();
    p->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"p.OnDisable"}));  // c was already inactive
    // Sets c's own flag at once, but it takes effect when p comes back; then c and g are enabled
    // together with p, parent before child.
    c->SetActive(true);
    EXPECT_TRUE(Take().empty());  // still under an inactive parent
    EXPECT_FALSE(c->activeInHierarchy());
    p->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"p.OnEnable", "c.OnEnable", "g.OnEnable"}));
}

TEST_F(Lifecycle, DestroyFromOwnUpdateHappensAtEndOfFrame) {
    GameObject* a = Make("a");
    Make("b");
    world.Step();
    Take();
    ge::Handle<GameObject> ha(a);
    // Destroy is put off: a still gets its LateUpdate in this frame, and its OnDisable and
    // OnDestroy follow after b's LateUpdate.
    a->GetComponent<Recorder>()->onUpdate = [](Recorder& r) { ge::Destroy(r.gameObject()); };
    world.Step();
    EXPECT_EQ(Take(), (Lines{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable",
                             "a.OnDestroy"}));
    EXPECT_FALSE(ha);
    world.Step();
    EXPECT_EQ(Take(), (Lines{"b.Update", "b.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyImmediateOfParentFromChildCallback) {
    GameObject* p = Make("p");
    GameObject* c = Make("c", p->transform());
    ge::Handle<GameObject> hp(p), hc(c);
    world.Step();
    Take();
    // The child destroys its parent (and so itself) in the middle of its own Update.
    c->GetComponent<Recorder>()->onUpdate = [p](Recorder& self) {
        // Takes effect inside this call: the whole subtree gets OnDisable, then OnDestroy, parent
        // first, and neither object reaches LateUpdate.
        ge::DestroyImmediate(p);
        self.m_value = 7;  // the object must still be safe to touch until the frame ends
    };
    world.Step();
    EXPECT_EQ(Take(), (Lines{"p.Update", "c.Update", "p.OnDisable", "c.OnDisable", "p.OnDestroy",
                             "c.OnDestroy"}));
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_EQ(world.runtime().activeScene().rootCount(), 0);
}

TEST_F(Lifecycle, DestroyingParentDuringChildOnDisable) {
    GameObject* p = Make("p");
    GameObject* c = Make("c", p->transform());
    ge::Handle<GameObject> hp(p);
    // The destruction is nested in c's own deactivation. c has had its OnDisable by then, so it
    // must not get a second one, while p still gets its own; both then get OnDestroy.
    c->GetComponent<Recorder>()->onDisable = [p](Recorder&) { ge::DestroyImmediate(p); };
    Take();
    c->SetActive(false);  // the child's OnDisable destroys the parent
    EXPECT_FALSE(hp);
    Lines got = Take();
    EXPECT_EQ(got, (Lines{"c.OnDisable", "p.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
    world.Step();
}

TEST_F(Lifecycle, DestroyComponentKeepsObject) {
    GameObject* a = Make("a");
    auto* r = a->GetComponent<Recorder>();
    ge::Handle<Recorder> hr(r);
    Take();
    // The component lives out the frame, with its Start, Update and LateUpdate, before it goes;
    // the object a stays and merely loses it.
    ge::Destroy(r);
    EXPECT_TRUE(hr);  // until the end of the frame
    world.Step();
    EXPECT_EQ(Take(), (Lines{"a.Start", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(hr);
    EXPECT_EQ(a->GetComponent<Recorder>(), nullptr);
}

TEST_F(Lifecycle, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    GameObject* src = Make("src");
    GameObject* inner = Make("inner", src->transform());
    GameObject* outside = GameObject::Create("outside");
    auto* r = src->GetComponent<Recorder>();
    r->m_value = 42;
    // inner lies within the copied tree, so the copy must point to its own inner; outside does
    // not, so that reference stays as it is.
    r->m_target = inner;
    inner->GetComponent<Recorder>()->m_target = outside;
    inner->GetComponent<Recorder>()->SetEnabled(false);
    Take();
    GameObject* copy = ge::Instantiate(src);
    // Awake sees the copied fields; a disabled copy is awoken but not enabled.
    EXPECT_EQ(Take(), (Lines{"src(Clone).Awake", "src(Clone).OnEnable", "inner.Awake"}));
    auto* rc = copy->GetComponent<Recorder>();
    EXPECT_EQ(rc->m_value, 42);
    ASSERT_TRUE(rc->m_target);
    EXPECT_EQ(rc->m_target.get(), copy->transform()->Find("inner")->gameObject());
    EXPECT_EQ(copy->transform()->Find("inner")->GetComponent<Recorder>()->m_target.get(), outside);
    EXPECT_FALSE(copy->transform()->Find("inner")->GetComponent<Recorder>()->enabled());
}

TEST_F(Lifecycle, ExceptionInCallbackEndsOnlyThatCallback) {
    GameObject* a = Make("a");
    Make("b");
    // Ends a's Update alone: b's Update and a's own LateUpdate still run, and the log names the
    // registered type, the callback and the object.
    a->GetComponent<Recorder>()->onUpdate = [](Recorder&) { throw ge::ArgumentException("boom"); };
    Take();
    world.Step();
    EXPECT_EQ(Take(), (Lines{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate",
                             "b.LateUpdate"}));
    EXPECT_TRUE(world.log().Contains("Tests.Recorder.Update on 'a': boom"));
}

TEST_F(Lifecycle, HandlesReadNullAfterDestruction) {
    GameObject* a = Make("a");
    GameObject* child = Make("child", a->transform());
    ge::Handle<GameObject> ha(a), hc(child);
    ge::Handle<ge::Transform> ht(child->transform());
    ge::Handle<ge::Component> hr(a->GetComponent<Recorder>());
    // Copies and handles of a base type must go null too, as must those to children and
    // transforms.
    ge::Handle<ge::Component> copy = hr;
    ge::DestroyImmediate(a);
    for (bool alive : {static_cast<bool>(ha), static_cast<bool>(hc), static_cast<bool>(ht),
                       static_cast<bool>(hr), static_cast<bool>(copy)}) {
        EXPECT_FALSE(alive);
    }
    EXPECT_EQ(ha.get(), nullptr);
    ge::Handle<GameObject> empty;
    EXPECT_FALSE(empty);
}

TEST_F(Lifecycle, SceneSwitchKeepsDontDestroyOnLoad) {
    // LoadScene finds this file by the bare name "Two", without folder or extension.
    world.WriteContent("Scenes/Two.scene.xml", R"(<scene><node name="fromfile">
        <component type="Tests.Recorder"><field name="m_value">5</field></component></node></scene>)");
    GameObject* kept = Make("kept");
    Make("dropped");
    ge::DontDestroyOnLoad(kept);
    Take();
    // Done by the time it returns: the old objects are gone before the new ones awake. kept writes
    // no line, and it is not among the roots of the new scene.
    world.runtime().LoadScene("Two");
    EXPECT_EQ(Take(), (Lines{"dropped.OnDisable", "dropped.OnDestroy", "fromfile.Awake",
                             "fromfile.OnEnable"}));
    auto roots = world.runtime().activeScene().GetRootGameObjects();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->GetComponent<Recorder>()->m_value, 5);
    EXPECT_TRUE(kept->alive());
}

}  // namespace
