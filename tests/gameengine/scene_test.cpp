// Scene files, templates and resources by path.

#include <gtest/gtest.h>

#include "gameengine/assets/resources.h"
#include "gameengine/assets/templates.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/scene_loader.h"
#include "gameengine/testing/testing.h"

namespace {

// Element type for the list-of-structs field in Holder. The defaulted equality lets a test compare
// a whole vector of slots at once, name and count together.
struct Slot {
    std::string name;
    int count = 0;
    bool operator==(const Slot&) const = default;
};
// The strings given here are the names a file uses in its <field name="..."> elements inside an
// <item>, so renaming one breaks the scene text below even when the member keeps its name.
GE_REGISTER(Slot, "Tests.Slot").Field("name", &Slot::name).Field("count", &Slot::count);

// One member for each kind of value the scene text sets. The scalar defaults differ from the
// values the tests load, so a field that was silently skipped shows up as a mismatch.
class Holder : public ge::Behaviour {
public:
    int m_int = 0;
    float m_float = 0;
    bool m_flag = false;
    std::string m_text;
    ge::Vector3 m_vec;
    ge::Color m_color;
    std::vector<int> m_list;
    std::vector<Slot> m_slots;
    ge::Handle<ge::GameObject> m_node;
    ge::Handle<Holder> m_other;
};
// Files refer to the component as "Tests.Holder", but the first scene also writes plain "Holder"
// for its child and expects the same class, so the short name has to resolve too.
GE_REGISTER(Holder, "Tests.Holder")
    .Field("m_int", &Holder::m_int)
    .Field("m_float", &Holder::m_float)
    .Field("m_flag", &Holder::m_flag)
    .Field("m_text", &Holder::m_text)
    .Field("m_vec", &Holder::m_vec)
    .Field("m_color", &Holder::m_color)
    .Field("m_list", &Holder::m_list)
    .Field("m_slots", &Holder::m_slots)
    .Field("m_node", &Holder::m_node)
    .Field("m_other", &Holder::m_other);

class Scenes : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so every test here starts with its
    // own world and runtime.
    ge::testing::World world;
};

TEST_F(Scenes, FieldsOfEveryKindAreRead) {
    // A value may be the element's text or its value attribute; m_float uses the attribute. The
    // two references name nodes that come later in the text, so they can be bound only once those
    // nodes exist.
    world.WriteContent("Scenes/All.scene.xml", R"X(<scene>
      <node name="root" layer="5">
        <transform position="1 2 3" rotation="0 0 90" scale="2 2"/>
        <component type="Tests.Holder">
          <field name="m_int">-12</field>
          <field name="m_float" value="0.25"/>
          <field name="m_flag">true</field>
          <field name="m_text">  spaced text  </field>
          <field name="m_vec">1 2</field>
          <field name="m_color">#ff000080</field>
          <field name="m_list"><item>1</item><item>2</item><item>3</item></field>
          <field name="m_slots"><item><field name="name">a</field><field name="count">2</field></item></field>
          <field name="m_node">Child (1)/Leaf</field>
          <field name="m_other">Child (1)</field>
        </component>
        <node name="Child (1)" active="false">
          <component type="Holder"/>
          <node name="Leaf"/>
        </node>
      </node></scene>)X");
    // The scene is named without folder or extension. The roots are read on the next line with no
    // frame stepped, so the load must be complete when the call returns.
    world.runtime().LoadScene("All");
    auto roots = world.runtime().activeScene().GetRootGameObjects();
    ASSERT_EQ(roots.size(), 1u);
    ge::GameObject* root = roots[0];
    auto* h = root->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->transform()->localPosition(), ge::Vector3(1, 2, 3));
    // A missing third number reads as 0, for scale as well as position: "2 2" gives (2, 2, 0), not
    // a z scale of 1.
    EXPECT_EQ(root->transform()->localScale(), ge::Vector3(2, 2, 0));
    EXPECT_EQ(h->m_int, -12);
    EXPECT_FLOAT_EQ(h->m_float, 0.25f);
    EXPECT_TRUE(h->m_flag);
    // The text is kept exactly, with the spaces at both ends; trimming string fields would break
    // this.
    EXPECT_EQ(h->m_text, "  spaced text  ");
    EXPECT_EQ(h->m_vec, ge::Vector3(1, 2, 0));
    // The last pair of digits in #ff000080 is alpha: hex 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(h->m_color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(h->m_list, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h->m_slots, (std::vector<Slot>{{"a", 2}}));
    // The path starts below the node that carries the component, so it does not repeat "root".
    // Spaces and brackets are ordinary characters in a node name.
    EXPECT_EQ(h->m_node.get(), root->transform()->Find("Child (1)/Leaf")->gameObject());
    // The same kind of path fills a component handle: it names the node, and the handle gets the
    // Holder on it.
    EXPECT_EQ(h->m_other.get(), root->transform()->Find("Child (1)")->GetComponent<Holder>());
    // Find still reaches the child although it is inactive, which the two reference checks above
    // depend on as well.
    EXPECT_FALSE(root->transform()->Find("Child (1)")->gameObject()->activeSelf());
}

// Each case has one mistake, and its name is also the scene's file name, so the error can be
// checked for both the file and the reason.
TEST_F(Scenes, BadContentIsAClearErrorNamingTheFile) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // The number cases cover two different failures: 12x starts with a valid number but has a
    // tail, while 99999999999 is well formed but above the largest 32-bit int, 2147483647.
    const Case cases[] = {
        {"xml", "<scene><node name='a'></scene>", "XML error"},
        {"root", "<level/>", "not <scene>"},
        {"class", "<scene><node name='a'><component type='No.Such'/></node></scene>",
         "unknown component class 'No.Such'"},
        {"field",
         "<scene><node name='a'><component type='Tests.Holder'><field "
         "name='m_nope'>1</field></component></node></scene>",
         "has no field 'm_nope'"},
        {"int",
         "<scene><node name='a'><component type='Tests.Holder'><field "
         "name='m_int'>12x</field></component></node></scene>",
         "field 'm_int' is not an integer"},
        {"range",
         "<scene><node name='a'><component type='Tests.Holder'><field "
         "name='m_int'>99999999999</field></component></node></scene>",
         "field 'm_int' is not in range"},
        {"ref",
         "<scene><node name='a'><component type='Tests.Holder'><field "
         "name='m_node'>nowhere</field></component></node></scene>",
         "no node 'nowhere'"},
        {"element", "<scene><node name='a'><sprite/></node></scene>",
         "unexpected element <sprite>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.WriteContent(std::string("Scenes/") + c.name + ".scene.xml", c.text);
        try {
            world.runtime().LoadScene(c.name);
            // This records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ge::ContentException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string(c.name) + ".scene.xml"),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // In several cases node 'a' is well formed and the mistake comes inside it. None of the eight
    // failed loads may leave such a half-built root in the active scene.
    EXPECT_EQ(world.runtime().activeScene().rootCount(), 0);
}

TEST_F(Scenes, MissingSceneNamesIt) {
    // A name with no scene behind it is the caller's mistake, so the error is an ArgumentException
    // and not the ContentException used for bad files. A name with a "../" step in it is refused
    // in the same way.
    for (const char* name : {"Nowhere", "../Scenes/Enter", ""}) {
        try {
            world.runtime().LoadScene(name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const ge::ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("Scene '") + name + "'"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(Scenes, LoadSceneAsyncSwitchesOnTheMainThreadAndARoutineCanWait) {
    world.WriteContent("Scenes/Next.scene.xml", "<scene><node name='next'/></scene>");
    ge::GameObject* waiter = ge::GameObject::Create("waiter");
    // The waiter has to outlive the scene switch, since the coroutine runs on its component and
    // must resume after the new scene is in.
    ge::DontDestroyOnLoad(waiter);
    auto* host = waiter->AddComponent<Holder>();
    // Frame counts are not negative, so -1 can stand for "not finished yet".
    int doneAtFrame = -1;
    // The result goes in as a reference parameter, not a capture. The lambda is a temporary that
    // is gone after this statement, and a coroutine resumed later could not use its captures; the
    // parameter is kept in the coroutine's own frame.
    host->StartCoroutine([](int& done) -> ge::Routine {
        co_await ge::SceneManager::LoadSceneAsync("Next");
        done = ge::Time::frameCount();
    }(doneAtFrame));
    // The limit of 300 frames turns a load that never finishes into a failure instead of a hang.
    EXPECT_TRUE(world.StepUntil([&] { return doneAtFrame >= 0; }, 300));
    // One root, not two: the surviving waiter does not count as part of the new scene.
    ASSERT_EQ(world.runtime().activeScene().rootCount(), 1);
    EXPECT_EQ(world.runtime().activeScene().GetRootGameObjects()[0]->name(), "next");
    EXPECT_EQ(world.runtime().activeScene().name(), "Next");
}

TEST_F(Scenes, TemplatesAreNeverAwokenAndCopiesAre) {
    ge::GameObject* tmpl = ge::SceneLoader::LoadTemplateText(
        world.runtime(),
        "<node name='Bubble'><component type='Tests.Holder'><field "
        "name='m_int'>3</field></component></node>",
        "Prefabs/Bubble/1");
    // The template's own flag stays on while it counts as inactive in the hierarchy. A copy
    // therefore becomes active without anyone calling SetActive on it.
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_TRUE(tmpl->activeSelf());
    ge::GameObject* copy = ge::Instantiate(tmpl);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->GetComponent<Holder>()->m_int, 3);
    EXPECT_TRUE(copy->GetComponent<Holder>()->isActiveAndEnabled());
}

TEST_F(Scenes, ANodeCanBeACopyOfAnotherTemplate) {
    // Part refers to its own child by a path that starts at Part, so the path must still hold when
    // Part is placed under another name inside Whole.
    world.WriteContent("Resources/Prefabs/Part.prefab.xml",
                       "<node name='Part'><component type='Tests.Holder'><field "
                       "name='m_int'>7</field><field name='m_node'>Inner</field></component>"
                       "<node name='Inner'/></node>");
    // The outer reference goes through Menu to Inner, a node that exists only because Part was
    // copied there. The including node also sets its own name, active flag and position, and adds
    // a child.
    world.WriteContent("Resources/Prefabs/Whole.prefab.xml",
                       "<node name='Whole'><component type='Tests.Holder'><field "
                       "name='m_node'>Menu/Inner</field></component>"
                       "<node name='Menu' template='Prefabs/Part' active='false'>"
                       "<transform position='1 2 0'/><node name='Extra'/></node></node>");
    // The returned holder is kept in a local so that the template is still held while it is
    // copied.
    auto whole = ge::LoadTemplate("Prefabs/Whole");
    ge::GameObject* copy = ge::Instantiate(whole.get());
    ge::Transform* menu = copy->transform()->Find("Menu");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->gameObject()->activeSelf());
    // The including node's settings win over the template's, while m_int below still has the 7
    // that Part gave it.
    EXPECT_EQ(menu->localPosition(), ge::Vector3(1, 2, 0));
    EXPECT_TRUE(menu->Find("Extra"));
    // References inside the copied template and into it from outside point
    // at this copy's nodes.
    auto* inner = menu->Find("Inner");
    EXPECT_EQ(menu->gameObject()->GetComponent<Holder>()->m_int, 7);
    EXPECT_EQ(menu->gameObject()->GetComponent<Holder>()->m_node.get(), inner->gameObject());
    EXPECT_EQ(copy->GetComponent<Holder>()->m_node.get(), inner->gameObject());

    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // Self includes itself, so the message shows the chain of paths that closes the loop. In each
    // case the error must also name the file that contains the bad include, not just the template
    // it asked for.
    const Case bad[] = {
        {"Self", "<node name='Self'><node template='Prefabs/Self'/></node>",
         "template include cycle: Prefabs/Self -> Prefabs/Self"},
        {"Missing", "<node name='Missing'><node template='Prefabs/Nowhere'/></node>", "Nowhere"},
        {"Root", "<node name='Root' template='Prefabs/Part'/>", "a root node cannot be"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        world.WriteContent(std::string("Resources/Prefabs/") + c.name + ".prefab.xml", c.text);
        try {
            ge::LoadTemplate(std::string("Prefabs/") + c.name);
            ADD_FAILURE() << "no error";
        } catch (const ge::ContentException& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string(c.name) + ".prefab.xml"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(Scenes, ResourcesByPath) {
    // The three leading bytes are the UTF-8 byte order mark. text() must return the content
    // without them, or a parser would meet them before the root element.
    world.WriteContent("Resources/LevelData/passType.xml", "\xEF\xBB\xBF<root/>");
    world.WriteContent("Resources/managers.txt", "<managers/>");
    // Resource paths leave out the extension; the same call finds an .xml file here and a .txt
    // file below.
    auto a = ge::Resources::Load<ge::TextAsset>("LevelData/passType");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "<root/>");
    EXPECT_EQ(a->name(), "passType");
    // Equality here compares the pointers, so this proves that the second load gives the same
    // object and not an equal copy.
    EXPECT_EQ(ge::Resources::Load<ge::TextAsset>("LevelData/passType"), a);  // cached while held
    EXPECT_TRUE(ge::Resources::Load<ge::TextAsset>("managers"));
    // A failed load returns null and logs the path instead of throwing. "LevelData//passType"
    // differs from the good path only by a doubled slash and is still refused.
    for (const char* bad :
         {"missing", "../content/Resources/managers", "/etc/passwd", "LevelData//passType", ""}) {
        SCOPED_TRACE(bad);
        // Without clearing, a message from an earlier path could satisfy the check for this one.
        world.log().Clear();
        EXPECT_FALSE(ge::Resources::Load<ge::TextAsset>(bad));
        EXPECT_TRUE(world.log().Contains("no resource at '" + std::string(bad) + "'"));
    }
}

TEST_F(Scenes, ResourcesLoadAsync) {
    world.WriteContent("Resources/plugins.xml", "<plugins/>");
    auto req = ge::Resources::LoadAsync<ge::TextAsset>("plugins");
    auto missing = ge::Resources::LoadAsync<ge::TextAsset>("nope");
    // The request may not finish inside the call, even for a small file; completion comes while
    // frames are stepped.
    EXPECT_FALSE(req->isDone());
    // A missing resource also reaches isDone, with a null asset, so code waiting on it is not left
    // hanging.
    EXPECT_TRUE(world.StepUntil([&] { return req->isDone() && missing->isDone(); }, 300));
    ASSERT_TRUE(req->asset);
    EXPECT_EQ(req->asset->text(), "<plugins/>");
    EXPECT_FALSE(missing->asset);
}

}  // namespace
