// The module facade: its module-event factories, the exact-type asset cache,
// routines owned by their caller, and the forwards to the services.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/managers/i_input_manager.h"
#include "framework/managers/i_native_manager.h"
#include "framework/managers/i_ui_manager.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "gameengine/assets/bundle_writer.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "support.h"

namespace fwtest {
namespace {

using namespace PirnEngine;

// Exercises the static facade that module code calls, from pure helpers to calls that need a
// running host. The message factories and the asset cache are used here with no host at all.
// Routines and service forwards go through the static gbehavior, so their tests first show the
// failure without it, then set it and reset it at the end. The forward tests put recording fakes
// into the service slots and compare what the fakes write to one shared list of calls. Host,
// slots, cache and list are shared by the whole program, so a test must leave them empty for the
// next one.
TEST(FacadeModuleEvents, FactoriesBuildTheMessageAndPostNothing) {
    struct Case {
        EventMessagePtr message;
        int type;
        std::string stringValue;
    };
    const Case cases[] = {
        {HotfixedObject::CreateModuleEvent("Hall", 3), ModuleEventType::UNLOAD, ""},
        {HotfixedObject::CreateModuleWakeUpEvent("Hall"), ModuleEventType::WAKEUP, ""},
        {HotfixedObject::CreateModuleWakeUpEvent("Hall", "login"), ModuleEventType::WAKEUP,
         "login"},
        {HotfixedObject::CreateModuleSleepEvent("Hall"), ModuleEventType::SLEEP, ""},
        {HotfixedObject::CreateModuleSleepEvent("Hall", "pass"), ModuleEventType::SLEEP, "pass"},
        {HotfixedObject::CreateModuleLoadEvent("Hall"), ModuleEventType::LOAD, ""},
        {HotfixedObject::CreateUniqueModuleWakeUp("Hall"), ModuleEventType::WAKEUP_UNIQUE, ""},
        {HotfixedObject::CreateUniqueModuleWakeUp("Hall", "x"), ModuleEventType::WAKEUP_UNIQUE,
         "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.message->eventType(), "modules.moduleevent");
        // The module name and the type code travel in the internal string and int. The public
        // stringValue carries the caller's text, and the public intValue stays 0.
        EXPECT_EQ(c.message->stringValueInternal(), "Hall");
        EXPECT_EQ(c.message->intValueInternal(), c.type);
        EXPECT_EQ(c.message->stringValue, c.stringValue);
        EXPECT_EQ(c.message->intValue, 0);
        EXPECT_FALSE(c.message->sender.has_value());
    }
    // No host and no bus were needed: nothing was posted.
    EXPECT_EQ(HotfixedObject::gbehavior.get(), nullptr);
}

// The virtual destructor makes the type polymorphic, so an object held as a Sprite can still be
// recognised as an Atlas at run time.
struct Sprite {
    virtual ~Sprite() = default;
};
struct Atlas : Sprite {};

class FacadeAssetCache : public ::testing::Test {
protected:
    // The cache is static and outlives the fixture. Without this, a "ui" entry left by one test
    // would make the next CacheAsset of the same name and type raise a duplicate key error.
    ~FacadeAssetCache() override { HotfixedObject::ClearCachedAssets(); }
};

TEST_F(FacadeAssetCache, KeysByTheExactRunTimeType) {
    auto atlas = std::make_shared<Atlas>();
    HotfixedObject::CacheAsset<Sprite>("ui", atlas);  // held as its base, cached as Atlas
    EXPECT_EQ(HotfixedObject::FindCachedAsset<Atlas>("ui"), atlas);
    // The lookup does not consider base types: the only entry so far is stored under Atlas, so
    // asking for Sprite misses although an Atlas is a Sprite.
    EXPECT_EQ(HotfixedObject::FindCachedAsset<Sprite>("ui"), nullptr);
    EXPECT_EQ(HotfixedObject::FindCachedAsset<Atlas>("never"), nullptr);

    // One name under two types: both stay; the same type twice: an error, cache unchanged.
    auto sprite = std::make_shared<Sprite>();
    HotfixedObject::CacheAsset("ui", sprite);
    EXPECT_THROW(HotfixedObject::CacheAsset("ui", std::make_shared<Sprite>()),
                 ge::DuplicateKeyException);
    EXPECT_EQ(HotfixedObject::FindCachedAsset<Sprite>("ui"), sprite);
    EXPECT_EQ(HotfixedObject::FindCachedAsset<Atlas>("ui"), atlas);
    // A null pointer has no object to take a run-time type from, so it is an error and not an
    // empty entry.
    EXPECT_THROW(HotfixedObject::CacheAsset("null", std::shared_ptr<Sprite>()),
                 ge::NullReferenceException);
}

TEST_F(FacadeAssetCache, HandsOutNoAssetWhoseContentWasUnloaded) {
    auto text = std::make_shared<ge::TextAsset>("levels", "data");
    HotfixedObject::CacheAsset("levels", text);
    EXPECT_EQ(HotfixedObject::FindCachedAsset<ge::TextAsset>("levels"), text);
    // The test keeps its own reference to text, so the miss that follows comes from the unloaded
    // content and not from an expired pointer.
    text->Unload();  // what a package's release does to the assets it made
    EXPECT_EQ(HotfixedObject::FindCachedAsset<ge::TextAsset>("levels"), nullptr);
    // The dropped entry leaves the name free for the reloaded asset.
    auto again = std::make_shared<ge::TextAsset>("levels", "data");
    HotfixedObject::CacheAsset("levels", again);
    EXPECT_EQ(HotfixedObject::FindCachedAsset<ge::TextAsset>("levels"), again);
}

TEST_F(FacadeAssetCache, HandsOutNoAssetOfAnUnloadedBundle) {
    ge::testing::World world;
    const auto file = world.folder() / "ui.ab";
    // The stream is a temporary, so it is flushed and closed at the end of this statement. Loading
    // the file below depends on that.
    std::ofstream(file, std::ios::binary)
        << ge::EncodeBundle({"ui.ab", {{"ui/title.txt", "text", "Quillory"}}, {}});
    std::shared_ptr<ge::AssetBundle> bundle = ge::AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(bundle);
    // Something made from the package's content, cached with its source.
    auto sprite = std::make_shared<Sprite>();
    // Sprite has no unloaded state of its own. The third argument ties the entry to the bundle,
    // and that is how the cache can tell that the content behind the sprite is gone.
    HotfixedObject::CacheAsset("title", sprite, bundle);
    EXPECT_EQ(HotfixedObject::FindCachedAsset<Sprite>("title"), sprite);
    bundle->Unload(false);  // the package is released
    EXPECT_EQ(HotfixedObject::FindCachedAsset<Sprite>("title"), nullptr);
}

// A module-like owner of routines.
struct Owner : HotfixedObject {
    // Never returns by itself, so it runs until it is stopped or its owner goes away. It counts
    // through a reference: the counter must outlive the routine.
    ge::Routine Count(int& steps) {
        while (true) {
            ++steps;
            co_await ge::NextFrame{};
        }
    }
};

// Adds nothing to GBehavior; the tests attach it to an object so that gbehavior has a component to
// point at.
class HostBehaviour : public GBehavior {};

TEST(FacadeRoutines, NeedTheHostAndEndWithTheirOwner) {
    {
        Owner owner;
        int steps = 0;
        // The missing host is found before the routine takes its first step, which is why steps is
        // still 0 afterwards.
        EXPECT_THROW(owner.StartCoroutine(owner.Count(steps)), ge::NullReferenceException);
        EXPECT_EQ(steps, 0);
        owner.StopCoroutine(ge::RoutineHandle());  // no host: nothing
    }

    ge::testing::World world;
    // Everything below runs on this one host component. Two owners share it, so ending the
    // routines of one must not touch those of the other.
    HotfixedObject::gbehavior = ge::GameObject::Create("Engine")->AddComponent<HostBehaviour>();
    int kept = 0, orphaned = 0;
    Owner keeper;
    auto owner = std::make_unique<Owner>();
    ge::RoutineHandle keep = keeper.StartCoroutine(keeper.Count(kept));
    ge::RoutineHandle lost = owner->StartCoroutine(owner->Count(orphaned));
    EXPECT_EQ(kept, 1);  // the first step runs at once
    // One step was taken at the start and one more per frame, so both counters go from 1 to 3
    // here.
    world.Step(2);
    EXPECT_EQ(orphaned, 3);
    // Destroying the owner must end its routine: the coroutine uses the owner's object, and the
    // host that drives it lives on.
    owner.reset();  // the module is unloaded
    world.Step(2);
    EXPECT_EQ(orphaned, 3);
    EXPECT_FALSE(lost.running());
    // The surviving owner's count went 1, 3, 5: it kept its pace through the two frames in which
    // the other count stood still.
    EXPECT_EQ(kept, 5);
    keeper.StopCoroutine(keep);
    world.Step();
    EXPECT_EQ(kept, 5);
    // gbehavior is static while the world is local, so the pointer is dropped before the world
    // goes.
    HotfixedObject::gbehavior.Reset();
}

// ---- forwards

Lines calls;

// Like the other fakes below, it stands in a service slot and writes the operation and its
// arguments as one line into calls. Methods that no case exercises have empty bodies.
class FakeUi final : public ge::Object, public IUIManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
    void InitUIWidgetPaths() override {}
    bool LoadUIPackage(const std::string&) override { return false; }
    bool IsWidgetActive(const std::string& name) override {
        calls.push_back("IsWidgetActive " + name);
        return true;
    }
    void ClearAll(const std::string& filter) override { calls.push_back("ClearAll " + filter); }
};

class FakeAudio final : public ge::Object, public IAudioManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
    void SetMusicPitch(float v) override {
        // The caller passes the integer 2. It converts to exactly 2.0f, so comparing floats with
        // == is reliable here.
        calls.push_back(v == 2.0f ? "SetMusicPitch 2.0" : "SetMusicPitch (other)");
    }
    void PlaySfx(const std::string& name, ge::Vector3 at) override {
        // Only x and y are written, so Vector3(3, 4) gives "PlaySfx pop 3 4".
        calls.push_back(ge::Format("PlaySfx {0} {1} {2}", name, at.x, at.y));
    }
    float GetVolomeBgm() override { return 0.25f; }
};

class FakeInput final : public ge::Object, public IInputManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
    void RegisterKeyDownEvent(ge::KeyCode key, ge::Action<>) override {
        // The key is written as its number, which makes Escape appear as 27 in the expected line.
        calls.push_back(ge::Format("RegisterKeyDownEvent {0}", static_cast<int>(key)));
    }
};

class FakeNative final : public ge::Object, public INativeManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
    void RegisterApplicationPauseCallback(ge::Action<>) override { calls.push_back("pause+"); }
    void UnRegisterApplicationPauseCallback(const ge::Action<>&) override {
        calls.push_back("pause-");
    }
    void RegisterBeforeApplicationPauseCallback(ge::Action<>) override {}
    void UnRegisterBeforeApplicationPauseCallback(const ge::Action<>&) override {}
    void RegisterApplicationResumeCallback(ge::Action<>) override { calls.push_back("resume+"); }
    void UnRegisterApplicationResumeCallback(const ge::Action<>&) override {}
    std::string GetClipboardString() override { return "clip"; }
    void CopyClipboardString(const std::string& s) override { calls.push_back("copy " + s); }
    void UnLoadNativeComponent(const std::string& n) override { calls.push_back("unload " + n); }
    std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& n) override {
        calls.push_back("get " + n);
        return nullptr;
    }
    // The two overloads write different lines, so a forward that dropped the second argument would
    // show up as "get NativeDevice" without the "c".
    std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& n,
                                                         const std::string& c) override {
        calls.push_back("get " + n + " " + c);
        return nullptr;
    }
    void DoBeforeApplicationPause() override {}
    void DoApplicationPause() override {}
    void DoApplicationResume() override {}
};

// Runs one table of calls in three stages: no host, a host with empty slots, and a host with all
// four fakes in place. The order matters, because each stage adds to the static state the one
// before relied on being absent.
TEST(FacadeForwards, ReachTheServiceOfTheLocatorThroughTheHost) {
    ge::testing::World world;
    FakeUi ui;
    FakeAudio audio;
    FakeInput input;
    FakeNative native;
    struct Case {
        std::function<void()> call;
        std::string reached;
    };
    // The lambdas capture nothing and reach the fakes only through the static facade, so the same
    // table serves before and after the services are set.
    const Case cases[] = {
        {[] { EXPECT_TRUE(HotfixedObject::IsWidgetActive("Shop")); }, "IsWidgetActive Shop"},
        {[] { HotfixedObject::ClearWidgets("LoadingView"); }, "ClearAll LoadingView"},
        {[] { HotfixedObject::SetMusicPitch(2); }, "SetMusicPitch 2.0"},
        {[] { HotfixedObject::PlaySfx("pop", ge::Vector3(3, 4)); }, "PlaySfx pop 3 4"},
        {[] { HotfixedObject::RegisterKeyDownEvent(ge::KeyCode::Escape, [] {}); },
         "RegisterKeyDownEvent 27"},
        {[] { HotfixedObject::RegisterApplicationPauseCallback([] {}); }, "pause+"},
        {[] { HotfixedObject::UnRegisterApplicationPauseCallback([] {}); }, "pause-"},
        {[] { HotfixedObject::RegisterApplicationResumeCallback([] {}); }, "resume+"},
        {[] { HotfixedObject::CopyClipboardString("x"); }, "copy x"},
        {[] { HotfixedObject::GetNativeComponent("SplashPlugin"); }, "get SplashPlugin"},
        {[] { HotfixedObject::GetNativeComponent("NativeDevice", "c"); }, "get NativeDevice c"},
        {[] { HotfixedObject::UnLoadNativeComponent("EmailPlugin"); }, "unload EmailPlugin"},
    };

    // Without a host nothing is reached.
    for (const Case& c : cases)
        EXPECT_THROW(c.call(), ge::NullReferenceException);
    // The calls threw before any service was reached, so no fake wrote a line.
    EXPECT_TRUE(calls.empty());

    HotfixedObject::gbehavior = ge::GameObject::Create("Engine")->AddComponent<HostBehaviour>();
    // A host with empty slots names the missing service.
    try {
        HotfixedObject::IsWidgetActive("Shop");
        // Marks the test as failed if the call returns; without it, a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const ge::NullReferenceException& e) {
        EXPECT_STREQ(e.what(), "uimanager");
    }

    // The slots hold plain pointers to fakes on this function's stack, so they must be cleared
    // before the function returns.
    InternalGobalDefine::uimanager = &ui;
    InternalGobalDefine::audioManager = &audio;
    InternalGobalDefine::inputmanager = &input;
    InternalGobalDefine::nativeManager = &native;
    for (const Case& c : cases) {
        // Clearing first makes the comparison exact: one forward must cause one service call, no
        // more and no fewer.
        calls.clear();
        c.call();
        EXPECT_EQ(calls, Lines{c.reached});
    }
    EXPECT_EQ(HotfixedObject::GetClipboardString(), "clip");
    EXPECT_FLOAT_EQ(HotfixedObject::GetVolomeBgm(), 0.25f);
    // An operation the service does not have yet says which one.
    EXPECT_THROW(HotfixedObject::Mute(), ge::NotImplementedException);

    // Takes the addresses of the local fakes out of the slots before those objects are destroyed.
    InternalGobalDefine::Clear();
    HotfixedObject::gbehavior.Reset();
    calls.clear();
}

// The bus forwards on a running engine, whose HotfixedPlugin sets the host.
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

// The type given to PostSync picks the handlers, whatever the event holds. Delivery is not widened
// to base or derived types in either direction.
TEST(FacadeForwards, PostSyncUnderAnotherTypeReachesOnlyThatTypesHandlers) {
    EngineWorld w({.pluginsXml = kAllPlugins, .loadPlugins = true});
    w.Start();
    ASSERT_TRUE(HotfixedObject::gbehavior);
    Lines got;
    ObjectAction onBase = [&](const EventObject&) { got.push_back("base"); };
    ObjectAction onDerived = [&](const EventObject&) { got.push_back("derived"); };
    ge::Connection base = HotfixedObject::Subscribe(typeid(Base), onBase);
    ge::Connection derived = HotfixedObject::Subscribe(typeid(Derived), onDerived);
    // The event holds a Derived but is posted as Base, so the Derived handler stays silent.
    HotfixedObject::PostSync(typeid(Base), EventObject(std::make_shared<Derived>()));
    EXPECT_EQ(got, Lines{"base"});
    got.clear();
    // With no type given, the held object's own type decides, and only the Derived handler runs.
    HotfixedObject::PostSync(EventObject(std::make_shared<Derived>()));
    EXPECT_EQ(got, Lines{"derived"});
    // Two ways to end a subscription: by type and handler, which also marks the connection as
    // gone, or through the connection itself.
    HotfixedObject::UnSubscribe(typeid(Base), onBase);
    EXPECT_FALSE(base.Connected());
    derived.Disconnect();
    got.clear();
    HotfixedObject::PostSync(EventObject(std::make_shared<Derived>()));
    EXPECT_TRUE(got.empty());
    HotfixedObject::gbehavior.Reset();
}

}  // namespace
}  // namespace fwtest
