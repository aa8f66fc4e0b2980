// The UI manager's registry and loading: the widget path list, the three
// ways to load a widget, the UI packages, the load listeners, the input
// gate and clearing.

#include <filesystem>
#include <fstream>

#include "framework/packages/asset_package.h"
#include "gameengine/assets/asset_bundle.h"
#include "gameengine/assets/bundle_writer.h"
#include "gameengine/core/errors.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace PirnEngine;

// Starts each test with four widgets, one per widget type used here, whose paths are known but of
// which no instance has been loaded yet.
class UiManagerLoading : public UiWorld {
protected:
    void SetUp() override {
        UiWorld::SetUp();
        Widgets({{.name = "PopupView", .type = WidgetType::Modal},
                 {.name = "MapView", .type = WidgetType::Normal},
                 {.name = "LoadingView", .type = WidgetType::Fixed},
                 {.name = "WindowView", .type = WidgetType::Window}});
    }

    // A UI package of templates (bundle entries "ui/<name>.prefab.xml").
    std::shared_ptr<AssetPackage> Package(const std::vector<WidgetDef>& specs) {
        // The package takes the full route through a bundle file on disk: encode, write, load,
        // wrap. The file name and the bundle member are shared by calls, so a test builds at most
        // one package.
        ge::BundleDef def{.name = "prefabs"};
        for (const WidgetDef& s : specs)
            def.assets.push_back({"ui/" + s.name + ".prefab.xml", "template", WidgetXml(s)});
        const auto file = world.folder() / "prefabs.bundle";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the next line reads the file back.
        std::ofstream(file, std::ios::binary) << ge::EncodeBundle(def);
        bundle = ge::AssetBundle::LoadFromFile(file);
        return bundle ? AssetPackage::LoadAssetPackage(bundle) : nullptr;
    }
    void TearDown() override {
        // The pointer stays null in tests that never built a package.
        if (bundle)
            bundle->Unload(false);
    }

    std::shared_ptr<ge::AssetBundle> bundle;
};

TEST_F(UiManagerLoading, LoadWidgetKeepsOneInstanceAndLoadNewWidgetMakesCopies) {
    // LoadWidget registers the instance under its name and returns it again on later calls.
    // LoadNewWidget makes another instance per call and leaves the registration alone.
    BaseWidget* first = manager->LoadWidget("PopupView");
    ASSERT_TRUE(first);
    EXPECT_EQ(manager->LoadWidget("PopupView"), first);
    EXPECT_EQ(first->gameObject()->name(), "PopupView");
    EXPECT_FALSE(first->gameObject()->activeSelf());

    BaseWidget* copyA = manager->LoadNewWidget("PopupView");
    BaseWidget* copyB = manager->LoadNewWidget("PopupView");
    EXPECT_NE(copyA, copyB);
    EXPECT_NE(copyA, first);
    EXPECT_EQ(manager->RegisteredWidget("PopupView"), first);
    EXPECT_EQ(copyA->gameObject()->name(), "PopupView");
    // The caller owns the copies; destroying one drops the registered name.
    manager->DestroyWidget(copyA);
    // The registration goes by name, and the copy bears the same name as the registered instance.
    // So the name is dropped although the first instance lives on.
    EXPECT_FALSE(manager->IsRegistered("PopupView"));
    EXPECT_TRUE(first->alive());
}

TEST_F(UiManagerLoading, NewInstancesArePlacedByTypeUnwokenAndFillTheirAnchors) {
    struct Case {
        const char* name;
        const char* parent;  // "" for the scene root
    } cases[] = {{"MapView", "NormalRoot"},
                 {"LoadingView", "NormalRoot"},
                 {"PopupView", "ModalRoot"},
                 {"WindowView", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseWidget* w = manager->LoadWidget(c.name);
        // A window widget has no parent, so the null pointer is turned into the empty name that
        // the table expects for it.
        ge::Transform* parent = w->transform()->parent();
        EXPECT_EQ(parent ? parent->gameObject()->name() : std::string(), c.parent);
        EXPECT_FALSE(w->gameObject()->activeSelf());
        EXPECT_EQ(w->GetGameObject(), w->gameObject()) << "Init ran";
        if (*c.parent) {
            // The anchors span 0 to 1, so a zero sizeDelta means the widget is exactly as large as
            // its parent: 1080 units wide, the canvas's reference width.
            EXPECT_EQ(w->GetRectTransform()->sizeDelta(), ge::Vector2(0, 0));
            EXPECT_EQ(w->GetRectTransform()->rect().width, 1080);
        }
    }
    // Nothing of a fresh instance woke: its first activation is still ahead.
    auto* popup = dynamic_cast<Widget*>(manager->LoadWidget("PopupView"));
    int woke = 0;
    // The callback is attached after loading but before the first activation. Had loading already
    // woken the widget, the count would stay 0 here instead of reaching 1.
    popup->OnAwakeCallback = [&woke] { ++woke; };
    popup->gameObject()->SetActive(true);
    EXPECT_EQ(woke, 1);
}

TEST_F(UiManagerLoading, UnknownNamesFailWithTheNotLoadedError) {
    const std::string message = "Widget named: Nope is not loaded!";
    // Runs one call and compares the whole message. ADD_FAILURE does not end the test, so the
    // calls after a failing one are still checked.
    auto expectNotLoaded = [&](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const ge::SystemException& e) {
            EXPECT_EQ(e.message(), message);
        }
    };
    expectNotLoaded([&] { manager->LoadWidget("Nope"); });
    expectNotLoaded([&] { manager->LoadNewWidget("Nope"); });
    // The asynchronous forms also throw straight from the call, before any frame has run, so a
    // caller need not wait for the callback to learn that a name is unknown.
    expectNotLoaded([&] { manager->LoadWidgetAsync("Nope", ge::Action<BaseWidget*>()); });
    expectNotLoaded([&] { manager->ShowWidget(std::string("Nope")); });
    expectNotLoaded([&] { manager->ShowWidgetAsync("Nope"); });
    // Asking about an unknown name is not an error, unlike loading or showing it: the answer is
    // just false.
    EXPECT_FALSE(manager->IsWidgetActive("Nope"));
    // Listed but never loaded: not active.
    EXPECT_FALSE(manager->IsWidgetActive("MapView"));
    manager->ShowWidget(std::string("MapView"));
    EXPECT_TRUE(manager->IsWidgetActive("MapView"));
}

TEST_F(UiManagerLoading, AWidgetDestroyedByOtherMeansCountsAsNotLoaded) {
    BaseWidget* w = manager->LoadWidget("MapView");
    // Destroying the object directly goes past the manager, so its entry for MapView stays behind.
    // LoadWidget then throws rather than quietly making a new instance; UnloadWidget removes the
    // entry, after which the path list serves the name again.
    ge::DestroyImmediate(w->gameObject());
    EXPECT_THROW(manager->LoadWidget("MapView"), ge::SystemException);
    manager->UnloadWidget("MapView");
    EXPECT_TRUE(manager->LoadWidget("MapView")->alive());
}

TEST(UiManagerPathList, ReadsTheRootsPrefabChildrenOnly) {
    struct Case {
        const char* children;
        std::vector<std::pair<std::string, std::string>> paths;
        bool duplicate;
    } cases[] = {
        {R"(<prefab name="A" path="P/A"/><other name="B" path="P/B"/><prefab name="C" path="P/C"/>)",
         {{"A", "P/A"}, {"B", ""}, {"C", "P/C"}},
         false},
        {R"(<group><prefab name="Deep" path="P/Deep"/></group>)", {{"Deep", ""}}, false},
        {R"(<prefab name="A" path="P/A"/><prefab name="A" path="P/A2"/><prefab name="Z" path="P/Z"/>)",
         {{"A", "P/A"}, {"Z", ""}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        // Path names pile up in a manager, so each case gets a world of its own, built inside the
        // loop. The using lines make the protected members public, and TestBody is defined because
        // the test base class leaves it pure virtual.
        struct Fixture : UiWorld {
            void TestBody() override {}
            using UiWorld::InitPaths;
            using UiWorld::manager;
            using UiWorld::SetUp;
        } f;
        // The test framework does not drive this local object, so its SetUp must be called by hand
        // before the manager is used.
        f.SetUp();
        // Reading stops at the first repeated name and keeps what came before it. In the third
        // case A keeps P/A, the second A throws, and Z is never reached, so its path is empty.
        if (c.duplicate) {
            EXPECT_THROW(f.InitPaths(c.children), ge::DuplicateKeyException);
        } else {
            f.InitPaths(c.children);
        }
        // WidgetPath answers an unknown name with an empty string, which is how the table marks
        // children that were skipped.
        for (const auto& [name, path] : c.paths)
            EXPECT_EQ(f.manager->WidgetPath(name), path) << name;
    }
}

TEST_F(UiManagerLoading, PathListErrors) {
    // A second read fails on its first name.
    EXPECT_THROW(manager->InitUIWidgetPaths(), ge::DuplicateKeyException);
    // The manager asks the app for its configuration at the time of the call, so swapping in one
    // that names no widget list is enough to reach this error.
    app.appMeta = std::make_shared<AppMeta>();
    try {
        manager->InitUIWidgetPaths();
        FAIL();
    } catch (const ge::SystemException& e) {
        EXPECT_EQ(e.message(), "Widget: config is not exists!");
    }
    // A list that is not XML is named, with the line and column.
    try {
        InitPaths("<prefab name=\"A\">\n");
        FAIL();
    } catch (const ge::ContentException& e) {
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("widgets:2:3: XML error: Start-end tags mismatch", 0),
                  0u)
            << e.what();
    }
}

TEST_F(UiManagerLoading, LoadFailsNamingTheFirstMissingSceneReference) {
    struct Case {
        void (*clear)(UIManager&);
        const char* message;
    } cases[] = {
        {[](UIManager& m) { m.uiRoot = nullptr; }, "UIRoot"},
        {[](UIManager& m) { m.normalRoot = nullptr; }, "NormalRoot"},
        {[](UIManager& m) { m.modalRoot = nullptr; }, "ModalRoot"},
        {[](UIManager& m) { m.m_mainCamera = nullptr; }, "UIMainCamera"},
    };
    for (const Case& c : cases) {
        // A second manager on the same object takes over the four references the checks look at,
        // and then the case clears one of them. The manager of the fixture stays loaded and
        // untouched.
        UIManager* other = ui.Find("UI")->AddComponent<UIManager>();
        other->uiRoot = manager->uiRoot;
        other->normalRoot = manager->normalRoot;
        other->modalRoot = manager->modalRoot;
        other->m_mainCamera = manager->m_mainCamera;
        c.clear(*other);
        try {
            other->Load(nullptr, {});
            ADD_FAILURE() << c.message;
        } catch (const ge::NullReferenceException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        ge::DestroyImmediate(other);
    }
    // The failed loads must leave the shared UI camera as the fixture's manager set it.
    EXPECT_EQ(GUIBehavior::mainUICamera(), camera);
    // The scene gives the manager no field for the event system, so this shows that Load found it
    // by itself.
    EXPECT_EQ(manager->eventSystem(), ui.Find("EventSystem")->GetComponent<ge::EventSystem>());
    EXPECT_TRUE(manager->IsAnimationRegistered("ANIMATION_CLOSE_MOVE_TO_RIGHT"));
}

// When the callback of LoadWidgetAsync fires and what the listeners and the
// input gate see, for each source of the widget.
TEST_F(UiManagerLoading, AsyncLoadTable) {
    ASSERT_TRUE(manager->LoadUIPackage(Package({{.name = "CachedView"}})));
    // Puts MapView in the registry for the first row. PopupView stays known by path alone, and
    // CachedView exists just as a package template.
    manager->LoadWidget("MapView");
    struct Case {
        const char* name;
        int framesToCallback;
        int started;
        std::vector<int> completed;
    } cases[] = {
        {"MapView", 0, 0, {}},      // registered
        {"PopupView", 0, 0, {}},    // path only
        {"CachedView", 1, 1, {0}},  // cached template
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int started = 0;
        std::vector<int> completed;
        // The listeners are kept in named objects because the same objects are needed to remove
        // them at the end of the row.
        ge::Action<> onStart = [&started] { ++started; };
        ge::Action<int> onDone = [&completed](int n) { completed.push_back(n); };
        manager->AddWidgetLoadListener(onStart);
        manager->AddWidgetLoadCompletedListener(onDone);
        BaseWidget* got = nullptr;
        int calls = 0;
        manager->LoadWidgetAsync(c.name, [&](BaseWidget* w) {
            got = w;
            ++calls;
        });
        int frames = 0;
        // For the first two rows the callback has already run, so the loop is skipped and frames
        // stays 0. CachedView needs one step, which gives 1. The limit of five frames keeps a lost
        // callback from hanging the test.
        while (calls == 0 && frames < 5) {
            EXPECT_FALSE(eventSystem->enabled()) << "input is off while a template loads";
            world.Step();
            ++frames;
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(frames, c.framesToCallback);
        EXPECT_EQ(got, manager->RegisteredWidget(c.name));
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(completed, c.completed);
        EXPECT_TRUE(eventSystem->enabled());
        EXPECT_EQ(manager->widgetShowingCount(), 0);
        // The listeners hold references to variables of this row. Left in place, they would be
        // called in the next row after those variables are gone.
        manager->RemoveWidgetLoadListener(onStart);
        manager->RemoveWidgetLoadCompletedListener(onDone);
    }
}

TEST_F(UiManagerLoading, AFailedCachedLoadStillReopensTheInputGate) {
    // A window without its canvas fails in Init, inside the load's first step.
    ASSERT_TRUE(manager->LoadUIPackage(Package({{.name = "BrokenView",
                                                 .type = WidgetType::Window,
                                                 .widgetClass = "PirnEngine.WindowWidget"}})));
    std::vector<int> completed;
    manager->AddWidgetLoadCompletedListener([&completed](int n) { completed.push_back(n); });
    int calls = 0;
    manager->LoadWidgetAsync("BrokenView", [&calls](BaseWidget*) { ++calls; });
    // No exception reaches the test from the asynchronous load. The failure shows in the log and
    // in the missing callback, while the completion listener still hears exactly one 0 and input
    // is on again.
    world.Step(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(completed, std::vector<int>{0});
    EXPECT_EQ(manager->widgetShowingCount(), 0);
    EXPECT_TRUE(eventSystem->enabled());
    EXPECT_FALSE(manager->IsRegistered("BrokenView"));
    EXPECT_TRUE(world.log().Contains("There is not a camera attacted in BrokenView"));
}

TEST_F(UiManagerLoading, TheLoadRoutineTable) {
    ASSERT_TRUE(manager->LoadUIPackage(Package({{.name = "CachedView"}})));
    manager->LoadWidget("MapView");
    auto* host = ui.Find("UI")->GetComponent<UIManager>();
    struct Case {
        const char* name;
        bool registeredAfter;
        const char* logLine;
    } cases[] = {
        {"MapView", true, "widget loaded : MapView"},
        {"PopupView", true, "PopupView"},
        {"CachedView", false, "CachedView"},  // left to LoadWidget
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.log().Clear();
        // Without a callback argument LoadWidgetAsync returns a routine, which does its work once
        // a component runs it. Here the manager's own component is the host.
        ge::RoutineHandle h = host->StartCoroutine(manager->LoadWidgetAsync(c.name));
        EXPECT_TRUE(world.StepUntil([&] { return !h.running(); }));
        // For a cached template the routine ends without making an instance, so the name is still
        // unregistered. The LoadWidget call below then creates it.
        EXPECT_EQ(manager->IsRegistered(c.name), c.registeredAfter);
        EXPECT_TRUE(world.log().Contains(c.logLine));
        EXPECT_TRUE(manager->LoadWidget(c.name)->alive());
    }
}

TEST_F(UiManagerLoading, PackagesCacheTemplatesByObjectName) {
    // A null package is refused with false and without an exception, so callers can pass on the
    // result of a failed package load and test the answer.
    EXPECT_FALSE(manager->LoadUIPackage(std::shared_ptr<AssetPackage>()));
    ASSERT_TRUE(manager->LoadUIPackage(
        Package({{.name = "CachedView"}, {.name = "MapView", .contentWidth = 700}})));
    EXPECT_TRUE(manager->HasTemplate("CachedView"));
    // The cached template wins over the path list.
    BaseWidget* w = manager->LoadWidget("MapView");
    // The prefab file of MapView has the default width of 600 and the package's copy has 700, so
    // the width tells which source was used.
    EXPECT_EQ(w->GetContent()->rect().width, 700);
    EXPECT_TRUE(manager->LoadNewWidget("CachedView")->alive());
}

TEST_F(UiManagerLoading, ClearAllKeepsTheFilteredInstanceUnregistered) {
    ASSERT_TRUE(manager->LoadUIPackage(Package({{.name = "CachedView"}})));
    BaseWidget* loading = manager->LoadWidget("LoadingView");
    BaseWidget* map = manager->LoadWidget("MapView");
    BaseWidget* cached = manager->LoadWidget("CachedView");
    // Handles turn false once their object is destroyed, so they can be tested after ClearAll,
    // when the raw pointers to these two may no longer be used.
    ge::Handle<BaseWidget> mapHandle(map), cachedHandle(cached);
    manager->ClearAll("LoadingView");
    EXPECT_TRUE(loading->alive());
    EXPECT_FALSE(mapHandle);
    EXPECT_FALSE(cachedHandle);
    // The filter spares the object but not its registration. The next load of that name therefore
    // builds a second instance beside the kept one, and the caller has to keep track of the first.
    EXPECT_FALSE(manager->IsRegistered("LoadingView"));
    // A second instance from the path list; the package's template is gone.
    BaseWidget* second = manager->LoadWidget("LoadingView");
    EXPECT_NE(second, loading);
    // CachedView was never in the path list, so once the templates are cleared there is no source
    // left for it.
    EXPECT_THROW(manager->LoadWidget("CachedView"), ge::SystemException);
}

// Open ('+') and close ('-') sequences of the gate and whether input is on
// after each step.
TEST_F(UiManagerLoading, InputGateSequences) {
    struct Case {
        const char* steps;
        const char* enabledAfter;  // '1' on, '0' off, per step
    } cases[] = {
        {"--+", "001"},  // closes do not nest below zero
        {"+-", "10"},    // an open on a fresh gate, then a close
        {"++-", "111"},  // above zero a close changes only the count
        {"-+-+", "0101"}, {"+--+", "1001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // Each sequence needs a count that starts at zero, so it gets a new manager. The mask and
        // canvas are not set, as Load does not require them.
        UIManager* gate = ui.Find("UI")->AddComponent<UIManager>();
        gate->uiRoot = manager->uiRoot;
        gate->normalRoot = manager->normalRoot;
        gate->modalRoot = manager->modalRoot;
        gate->m_mainCamera = manager->m_mainCamera;
        gate->Load(nullptr, {});
        // The event system is shared by the cases, and the one before may have left it off.
        eventSystem->SetEnabled(true);
        std::string seen;
        // In "++-" the count goes 1, 2, 1 and input stays on. In "--+" the first close turns input
        // off and the second leaves the count at 0, so a single open is enough to turn it on
        // again.
        for (const char* s = c.steps; *s; ++s) {
            if (*s == '+')
                gate->ActiveInteractable();
            else
                gate->UnActiveInteractable();
            seen += eventSystem->enabled() ? '1' : '0';
        }
        EXPECT_EQ(seen, c.enabledAfter);
        ge::DestroyImmediate(gate);
    }
}

}  // namespace
}  // namespace uitest
