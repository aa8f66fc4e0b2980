// The module system: the module list, the state machine over module events,
// the scene test, and a start module woken over real frames.

#include <gtest/gtest.h>

#include "framework/modules/modules_plugin.h"
#include "gameengine/core/class_registry.h"
#include "support.h"

namespace fwtest {

using namespace PirnEngine;

// A module that notes its calls; its load takes loadFrames frames, and
// then throws when failLoad.
class RecModule : public ge::Object, public IModule {
public:
    RecModule() = default;
    RecModule(std::string n, int frames, bool fail = false)
        : name(std::move(n)), loadFrames(frames), failLoad(fail) {}

    // Notes the call before the first wait and "Loaded" after the last one. With loadFrames 0 it
    // runs to the end in its first step; a failing load never notes "Loaded".
    ge::Routine Onload(const EventMessagePtr&) override {
        At("Onload");
        for (int i = 0; i < loadFrames; ++i)
            co_await ge::NextFrame{};
        if (failLoad)
            throw ge::SystemException(name + " cannot load");
        At("Loaded");
    }
    void OnUnload(const EventMessagePtr&) override { At("OnUnload"); }
    void OnAwake(const EventMessagePtr&) override { At("OnAwake"); }
    void OnWakeUp(const EventMessagePtr& evt) override {
        // The message's text is added only when there is one, so a plain wake-up reads
        // "M.OnWakeUp" and one with text reads "M.OnWakeUp first".
        At("OnWakeUp" + (evt->stringValue.empty() ? "" : " " + evt->stringValue));
    }
    void OnSleep(const EventMessagePtr&) override { At("OnSleep"); }

    std::string name;
    int loadFrames = 0;
    bool failLoad = false;
    // Adds "@" and the frame number to each line. Off by default, so that most tests compare order
    // only and do not depend on frame counts.
    bool withFrames = false;

private:
    void At(const std::string& what) {
        Note(name + "." + what + (withFrames ? "@" + std::to_string(ge::Time::frameCount()) : ""));
    }
};

// A module that hears wake-ups while it is awake.
class RewakeRecModule : public RecModule, public IRewakeModule {
public:
    using RecModule::RecModule;
    // Implementing IRewakeModule is what makes a module hear this; a plain RecModule gets no call
    // for a wake-up while it is awake.
    void OnWakeUpWhileAwake(const EventMessagePtr& evt) override {
        Note(name + ".OnWakeUpWhileAwake " + evt->stringValue);
    }
};

// Made by the default creator, by class name.
class LoginModule : public RecModule {
public:
    // Has a default constructor because it is created from its class name alone, so its two load
    // frames and the frame marks are fixed here.
    LoginModule() : RecModule("Login", 2) { withFrames = true; }
};

// Ties the class to the name used in the start module's configuration, so it can be created from
// that string.
GE_REGISTER(LoginModule, "Tests.Framework.Login.LoginModule");

}  // namespace fwtest

namespace {

using namespace PirnEngine;
using namespace fwtest;

// Builds one entry of the module list. The class name follows a fixed pattern that the test
// creator takes apart again to recover the module's name.
std::string Module(const std::string& name, const std::string& attrs = "") {
    return "<module module=\"" + name + "\" class=\"Tests.Modules." + name + "Module\" " + attrs +
           "/>";
}

// An engine with the framework plug-ins whose modules are RecModules made by
// a test creator: "<Name>" from class "Tests.Modules.<Name>Module".
class Modules {
public:
    // Brings up the engine, a scene and the test creator, in that order, and reads the module list
    // last. With readList false the list is left for the test to read, for when the reading itself
    // is expected to throw.
    explicit Modules(const std::string& modulesXml, std::map<std::string, int> loadFrames = {},
                     bool readList = true)
        : w({.pluginsXml = kAllPlugins, .modulesXml = modulesXml, .loadPlugins = true}) {
        w.Start();
        w.world.WriteContent("Scenes/Main.scene.xml", "<scene/>");
        // Makes "Main" the active scene. Cases with scene="Main" then count as bound to the active
        // scene and those with "Elsewhere" do not.
        w.world.runtime().LoadScene("Main");
        plugin = w.host->GetComponent<ModulesPlugin>();
        // The frame counts are moved into the creator, but the failure counts are shared through a
        // pointer, so a test can still change them after construction.
        ModuleCreator creator = [frames = std::move(loadFrames), fails = failingLoads](
                                    const std::string& className, const std::string&,
                                    const std::string&, bool) -> std::shared_ptr<ge::Object> {
            // "Tests.Modules.HallModule" gives "HallModule" after the last dot, and "Hall" once
            // the six letters of "Module" are cut off.
            std::string name = className.substr(className.rfind('.') + 1);
            name = name.substr(0, name.size() - 6);  // "Module"
            auto it = frames.find(name);
            // Looking up a name with no entry inserts a zero, which means the load succeeds.
            const bool fail = (*fails)[name] > 0;
            if (fail)
                --(*fails)[name];
            // The count falls with each instance made, so a value of 1 fails the first load and
            // lets the next one through.
            const int count = it == frames.end() ? 0 : it->second;
            // The name alone picks the kind: a module whose name starts with "Rewake" also hears
            // wake-ups while it is awake.
            if (name.rfind("Rewake", 0) == 0)
                return std::make_shared<RewakeRecModule>(name, count, fail);
            return std::make_shared<RecModule>(name, count, fail);
        };
        // Has to come before the list is read, because reading loads the preLoad modules and these
        // need the creator.
        Bus().PostSync(EventMessage::Get(ModulesPlugin::kConfigCallbacks, creator));
        if (readList)
            ReadList();
    }
    void ReadList() { Bus().PostSync(EventMessage::Get(ModulesPlugin::kLoadModuleMetas)); }
    IEventDispatcher& Bus() { return *InternalGobalDefine::eventDispatcher.load(); }
    // Posts the event for a later pass of the bus, so nothing happens to the module until the
    // world is stepped. Config and list messages use PostSync and take effect at once.
    void Send(const std::string& module, int code, const std::string& stringValue = "") {
        auto m = EventMessage::Get(ModulesPlugin::kModuleEvent, module, code);
        m->stringValue = stringValue;
        Bus().Post(m);
    }
    bool Awake(const std::string& module) {
        auto names = plugin->awakeModuleNames();
        return std::find(names.begin(), names.end(), module) != names.end();
    }
    // Throws on an unknown name, so a typing error does not look like a module that is not loaded.
    // The local shared_ptr ends here, so the returned reference lasts only as long as the record
    // is held elsewhere.
    const ModuleMeta& Record(const std::string& module) {
        std::shared_ptr<ModuleMeta> m = plugin->FindModuleMeta(module);
        if (!m)
            throw std::runtime_error("no record " + module);
        return *m;
    }

    // The number of loads of a module, from the next one on, that throw.
    std::shared_ptr<std::map<std::string, int>> failingLoads =
        std::make_shared<std::map<std::string, int>>();
    EngineWorld w;
    // Not owned: the component belongs to the host object inside w.
    ModulesPlugin* plugin = nullptr;
};

constexpr int WAKEUP = ModuleEventType::WAKEUP;
constexpr int UNIQUE = ModuleEventType::WAKEUP_UNIQUE;
constexpr int SLEEP = ModuleEventType::SLEEP;
constexpr int LOAD = ModuleEventType::LOAD;
constexpr int UNLOAD = ModuleEventType::UNLOAD;

// The order matches stateNames in the table test, which is indexed by these values.
enum class State { NotLoaded, Loading, Asleep, Awake, PreLoaded };

// One event on module M (whose load takes 4 frames) while B (pre-loaded,
// loaded at once) is awake: what M and B are called.
TEST(ModuleStateMachine, EventsByStateAndFlags) {
    // One row is one event in one starting state; expected lists the calls to both M and B, in
    // order. B shows what the event does to a module it does not name.
    struct Case {
        int event;
        State state;
        const char* mFlags;  // attributes of M: "", a scene, ...
        bool bPermanent;
        Lines expected;
    };
    const char* other = "scene=\"Elsewhere\"";
    const char* same = "scene=\"Main\"";
    // The full sequence of a first wake-up. Later rows are parts of it: a loaded module skips the
    // load, and one that was awake before skips OnAwake as well.
    const Lines wakeFromNothing = {"M.Onload", "M.Loaded", "M.OnAwake", "M.OnWakeUp"};
    const Case cases[] = {
        // plain module
        {WAKEUP, State::NotLoaded, "", false, wakeFromNothing},
        {WAKEUP, State::Loading, "", false, {"M.Loaded", "M.OnAwake", "M.OnWakeUp"}},
        {WAKEUP, State::Asleep, "", false, {"M.OnWakeUp"}},
        {WAKEUP, State::Awake, "", false, {}},
        {WAKEUP, State::PreLoaded, "", false, {"M.OnAwake", "M.OnWakeUp"}},
        {UNIQUE,
         State::NotLoaded,
         "",
         false,
         {"M.Onload", "M.Loaded", "B.OnSleep", "M.OnAwake", "M.OnWakeUp"}},
        {UNIQUE, State::Loading, "", false, {"M.Loaded", "B.OnSleep", "M.OnAwake", "M.OnWakeUp"}},
        {UNIQUE, State::Asleep, "", false, {"B.OnSleep", "M.OnWakeUp"}},
        {UNIQUE, State::Awake, "", false, {"B.OnSleep"}},
        {UNIQUE, State::PreLoaded, "", false, {"B.OnSleep", "M.OnAwake", "M.OnWakeUp"}},
        {SLEEP, State::NotLoaded, "", false, {}},
        {SLEEP, State::Loading, "", false, {"M.Loaded"}},
        {SLEEP, State::Asleep, "", false, {}},
        {SLEEP, State::Awake, "", false, {"M.OnSleep"}},
        {SLEEP, State::PreLoaded, "", false, {}},
        {UNLOAD, State::NotLoaded, "", false, {}},
        {UNLOAD, State::Loading, "", false, {"M.Loaded"}},
        {UNLOAD, State::Asleep, "", false, {}},
        {UNLOAD, State::Awake, "", false, {}},
        {LOAD, State::NotLoaded, "", false, {"M.Onload", "M.Loaded"}},
        {LOAD, State::Loading, "", false, {"M.Loaded"}},
        {LOAD, State::Asleep, "", false, {}},
        {LOAD, State::PreLoaded, "", false, {}},
        // bound to another scene: every wake-up unloads the others
        {WAKEUP,
         State::NotLoaded,
         other,
         false,
         {"M.Onload", "M.Loaded", "B.OnSleep", "B.OnUnload", "M.OnAwake", "M.OnWakeUp"}},
        {WAKEUP,
         State::Loading,
         other,
         false,
         {"M.Loaded", "B.OnSleep", "B.OnUnload", "M.OnAwake", "M.OnWakeUp"}},
        {WAKEUP, State::Asleep, other, false, {"B.OnSleep", "B.OnUnload", "M.OnWakeUp"}},
        {WAKEUP, State::Awake, other, false, {"B.OnSleep", "B.OnUnload"}},
        {UNIQUE,
         State::NotLoaded,
         other,
         false,
         {"M.Onload", "M.Loaded", "B.OnSleep", "B.OnUnload", "M.OnAwake", "M.OnWakeUp"}},
        {UNIQUE, State::Awake, other, false, {"B.OnSleep"}},
        {SLEEP, State::Awake, other, false, {"M.OnSleep"}},
        // ... but not a permanent one
        {WAKEUP, State::NotLoaded, other, true, wakeFromNothing},
        {WAKEUP, State::Awake, other, true, {}},
        {UNIQUE, State::Awake, other, true, {"B.OnSleep"}},
        // bound to the active scene
        {WAKEUP, State::NotLoaded, same, false, wakeFromNothing},
        {WAKEUP, State::Asleep, same, false, {"M.OnWakeUp"}},
    };
    const char* stateNames[] = {"not loaded", "loading", "asleep", "awake", "pre-loaded"};
    // Indexed by the event code, so the order has to follow the codes' numeric values. A mismatch
    // would mislabel a failure but not change what is tested.
    const char* eventNames[] = {"WAKEUP", "SLEEP", "LOAD", "UNLOAD", "WAKEUP_UNIQUE"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(eventNames[c.event]) + " on " +
                     stateNames[static_cast<int>(c.state)] + " M " + c.mFlags +
                     (c.bPermanent ? ", B permanent" : ""));
        std::string mAttrs = c.mFlags;
        if (c.state == State::PreLoaded)
            mAttrs += " preLoad=\"1\"";
        // A new engine for each row, so no state is carried over. B has no load frames and is
        // pre-loaded, so it is ready as soon as the list has been read.
        Modules m("<modules>" + Module("M", mAttrs) +
                      Module("B", std::string("preLoad=\"1\"") +
                                      (c.bPermanent ? " permanent=\"1\"" : "")) +
                      "</modules>",
                  {{"M", 4}});
        // M first, then B awake, so M's own wake-ups do not touch B.
        switch (c.state) {
            case State::Loading:
                m.Send("M", LOAD);
                // One step here and two for waking B make three, fewer than the four frames M's
                // load takes. M is therefore still loading when the event under test is sent.
                m.w.Step();
                break;
            case State::Asleep:
                m.Send("M", WAKEUP);
                // Six steps cover the four-frame load and the wake-up after it. The sleep must not
                // be sent earlier, since one that arrives during the load is ignored.
                m.w.Step(6);
                m.Send("M", SLEEP);
                m.w.Step();
                break;
            case State::Awake:
                m.Send("M", WAKEUP);
                m.w.Step(6);
                break;
            case State::PreLoaded:
                // M's load began when the list was read, so it only needs time to finish; no event
                // is sent to it.
                m.w.Step(6);
                break;
            default:
                break;
        }
        m.Send("B", WAKEUP);
        m.w.Step(2);
        ASSERT_TRUE(m.Awake("B"));
        // Confirms the starting state before the event is sent, so that a mistake in the setup is
        // not taken for a wrong transition.
        ASSERT_EQ(m.Record("M").isLoading, c.state == State::Loading);
        ASSERT_EQ(m.Awake("M"), c.state == State::Awake);
        // Discards what the setup noted; only the calls caused by the event remain to be compared.
        TakeJournal();

        m.Send("M", c.event);
        // Eight frames leave room for a four-frame load and for whatever waits on it.
        m.w.Step(8);
        EXPECT_EQ(TakeJournal(), c.expected);
    }
}

// Both events arrive before the load is done. The second must join the running load and not start
// another instance, so "M.Onload" appears once and the text "second" never reaches the module.
TEST(ModuleStateMachine, TwoWakeUpsInOneFrameLoadOnce) {
    Modules m("<modules>" + Module("M") + "</modules>", {{"M", 2}});
    m.Send("M", WAKEUP, "first");
    m.Send("M", WAKEUP, "second");
    m.w.Step();
    EXPECT_TRUE(m.Record("M").isLoading);
    m.w.Step(4);
    // The second waits for the load and then finds the module awake.
    EXPECT_EQ(TakeJournal(), (Lines{"M.Onload", "M.Loaded", "M.OnAwake", "M.OnWakeUp first"}));
    EXPECT_EQ(m.plugin->loadedModuleNames(), (Lines{"M"}));
}

// Sends two wake-ups to each kind of module. Only the Rewake one notes "second", through its
// separate method; OnWakeUp is not repeated for either.
TEST(ModuleStateMachine, AWakeUpOfAnAwakeModuleReachesItOnlyWhenItAsksForIt) {
    Modules m("<modules>" + Module("M") + Module("Rewake") + "</modules>");
    for (const char* name : {"M", "Rewake"}) {
        m.Send(name, WAKEUP, "first");
        m.w.Step(3);
        m.Send(name, WAKEUP, "second");
        m.w.Step(2);
    }
    EXPECT_EQ(TakeJournal(), (Lines{"M.Onload", "M.Loaded", "M.OnAwake", "M.OnWakeUp first",
                                    "Rewake.Onload", "Rewake.Loaded", "Rewake.OnAwake",
                                    "Rewake.OnWakeUp first", "Rewake.OnWakeUpWhileAwake second"}));
}

// The sleep is dropped and not kept for later: M ends up awake although the sleep was sent after
// the wake-up.
TEST(ModuleStateMachine, ASleepWhileLoadingIsIgnored) {
    Modules m("<modules>" + Module("M") + "</modules>", {{"M", 2}});
    m.Send("M", WAKEUP);
    m.Send("M", SLEEP);
    m.w.Step(5);
    EXPECT_EQ(TakeJournal(), (Lines{"M.Onload", "M.Loaded", "M.OnAwake", "M.OnWakeUp"}));
    EXPECT_TRUE(m.Awake("M"));
}

// Woken in the order Hall, User, Loading, so the sleeps come as Loading, then User. Hall is
// already awake and gets no call of its own.
TEST(ModuleStateMachine, UniqueWakeSleepsTheOthersLastWokenFirst) {
    Modules m("<modules>" + Module("Hall") + Module("User") + Module("Loading") + "</modules>");
    for (const char* name : {"Hall", "User", "Loading"}) {
        m.Send(name, WAKEUP);
        m.w.Step(2);
    }
    TakeJournal();
    m.Send("Hall", UNIQUE);
    m.w.Step(2);
    EXPECT_EQ(TakeJournal(), (Lines{"Loading.OnSleep", "User.OnSleep"}));
    EXPECT_EQ(m.plugin->awakeModuleNames(), (Lines{"Hall"}));
}

// S finishes loading first, and only then are the others unloaded, newest first. C was loaded but
// not awake, so it gets OnUnload without OnSleep, while A gets both. P is permanent and stays
// awake.
TEST(ModuleStateMachine, SceneTestUnloadsLastCreatedFirstAndTheyCanLoadAgain) {
    Modules m("<modules>" + Module("A") + Module("P", "permanent=\"1\"") + Module("C") +
              Module("S", "scene=\"Elsewhere\"") + "</modules>");
    for (const char* name : {"A", "P"}) {
        m.Send(name, WAKEUP);
        m.w.Step(2);
    }
    m.Send("C", LOAD);
    m.w.Step(2);
    TakeJournal();
    m.Send("S", WAKEUP);
    m.w.Step(2);
    EXPECT_EQ(TakeJournal(), (Lines{"S.Onload", "S.Loaded", "C.OnUnload", "A.OnSleep", "A.OnUnload",
                                    "S.OnAwake", "S.OnWakeUp"}));
    EXPECT_EQ(m.plugin->loadedModuleNames(), (Lines{"P", "S"}));
    EXPECT_EQ(m.plugin->awakeModuleNames(), (Lines{"P", "S"}));
    // The record itself is still in the list with its flags and module cleared, which is what
    // allows the wake-up below to load A again.
    EXPECT_FALSE(m.Record("A").isAwaked || m.Record("A").isLoad || m.Record("A").module);
    m.Send("A", WAKEUP);
    m.w.Step(2);
    EXPECT_EQ(TakeJournal(), (Lines{"A.Onload", "A.Loaded", "A.OnAwake", "A.OnWakeUp"}));
}

// A scene test that unloads a module still loading: its load ends without
// making it loaded, a wake-up waiting for it does nothing, a later one loads
// it afresh.
TEST(ModuleStateMachine, AModuleUnloadedWhileLoadingLoadsAfresh) {
    Modules m("<modules>" + Module("C") + Module("S", "scene=\"Elsewhere\"") + "</modules>",
              {{"C", 3}});
    // C needs three frames and S none, so S is ready and runs its scene test while C is still in
    // the middle of loading.
    m.Send("C", LOAD);
    m.w.Step();
    m.Send("S", WAKEUP);
    m.Send("C", WAKEUP);
    // "C.Loaded" comes last because the coroutine runs on after OnUnload. Its end must not mark
    // the record as loaded, and the waiting wake-up finds nothing to wake.
    m.w.Step(5);
    EXPECT_EQ(TakeJournal(), (Lines{"C.Onload", "S.Onload", "S.Loaded", "C.OnUnload", "S.OnAwake",
                                    "S.OnWakeUp", "C.Loaded"}));
    const ModuleMeta& c = m.Record("C");
    EXPECT_FALSE(c.isLoad || c.isLoading || c.module);
    m.Send("C", WAKEUP);
    m.w.Step(5);
    EXPECT_EQ(TakeJournal(), (Lines{"C.Onload", "C.Loaded", "C.OnAwake", "C.OnWakeUp"}));
}

// A load that throws, in its first step or frames later: the module is left
// unloaded with the failure logged, a wake-up that waited for the load does
// nothing, and the next wake-up loads it again.
TEST(ModuleStateMachine, AFailedLoadLeavesTheModuleUnloadedForTheNextWakeUp) {
    // With 0 the load throws in its very first step, before anything could wait for it. With 3 it
    // throws frames later, which leaves time for a second wake-up to wait on it.
    for (int loadFrames : {0, 3}) {
        SCOPED_TRACE("load of " + std::to_string(loadFrames) + " frames");
        Modules m("<modules>" + Module("M") + "</modules>", {{"M", loadFrames}});
        (*m.failingLoads)["M"] = 1;
        m.Send("M", WAKEUP, "first");
        m.w.Step();
        if (loadFrames > 0)
            m.Send("M", WAKEUP, "waiting");
        m.w.Step(6);
        // No line for "Loaded", OnAwake or OnWakeUp: neither the first nor the waiting wake-up got
        // any further than the failed load.
        EXPECT_EQ(TakeJournal(), (Lines{"M.Onload"}));
        const ModuleMeta& meta = m.Record("M");
        EXPECT_FALSE(meta.isLoad || meta.isLoading || meta.isAwaked || meta.module);
        EXPECT_TRUE(m.plugin->loadedModuleNames().empty());
        // Two entries are expected: the text of the exception itself and the module system's own
        // line naming the module.
        EXPECT_TRUE(m.w.world.log().Contains("M cannot load"));
        EXPECT_TRUE(m.w.world.log().Contains("module M did not finish loading"));

        // The single failure was used up by the first instance. This wake-up makes a new one,
        // which loads normally.
        m.Send("M", WAKEUP, "again");
        m.w.Step(6);
        EXPECT_EQ(TakeJournal(), (Lines{"M.Onload", "M.Loaded", "M.OnAwake", "M.OnWakeUp again"}));
        EXPECT_EQ(m.plugin->loadedModuleNames(), (Lines{"M"}));
        EXPECT_TRUE(m.Awake("M"));
    }
}

// Mixes one complete entry with three that must not be taken in: no name, no class, and another
// element name. The bad entries are logged and do not stop the reading, since "Pre" at the end is
// still loaded.
TEST(ModuleList, Reading) {
    Modules m(
        "<modules>"
        "<module module=\"Full\" class=\"Tests.Modules.FullModule\" scene=\"Main\" "
        "prefab=\"p\" assembly=\"asm\" bundle=\"bun\" loadModule=\"lm\" preLoad=\"0\" "
        "isInner=\"1\" permanent=\"true\"/>"
        "<module class=\"Tests.Modules.NamelessModule\"/>"
        "<module module=\"Classless\"/>"
        "<other module=\"Other\" class=\"Tests.Modules.OtherModule\"/>" +
        Module("Pre", "preLoad=\"1\"") + "</modules>");
    // Several attributes go to fields of another name: scene to sceneName, bundle to assetBundle,
    // class to className.
    const ModuleMeta& full = m.Record("Full");
    EXPECT_EQ(full.className, "Tests.Modules.FullModule");
    EXPECT_EQ(full.sceneName, "Main");
    EXPECT_EQ(full.assembly, "asm");
    EXPECT_EQ(full.assetBundle, "bun");
    EXPECT_EQ(full.loadModule, "lm");
    EXPECT_FALSE(full.preLoad);
    EXPECT_TRUE(full.isInner);
    EXPECT_FALSE(full.permanent);  // only "1" is true
    EXPECT_FALSE(m.plugin->FindModuleMeta("Classless"));
    EXPECT_FALSE(m.plugin->FindModuleMeta("Other"));
    EXPECT_TRUE(
        m.w.world.log().Contains("ModuleManager: Value cannot be null. (Parameter 'module')"));
    EXPECT_TRUE(
        m.w.world.log().Contains("ModuleManager: Value cannot be null. (Parameter 'class')"));
    // Pre-loaded when the list is read, neither woken nor awoken.
    EXPECT_EQ(TakeJournal(), (Lines{"Pre.Onload", "Pre.Loaded"}));
    EXPECT_TRUE(m.Record("Pre").isLoad);
    EXPECT_FALSE(m.Record("Pre").isAwaked);
}

TEST(ModuleList, ANameListedTwiceStopsTheReading) {
    // The list is not read in the constructor, because the exception has to come from the call
    // inside EXPECT_THROW.
    Modules m("<modules>" + Module("A") + Module("A") + Module("B") + "</modules>", {}, false);
    EXPECT_THROW(m.ReadList(), ge::DuplicateKeyException);
    // Entries are recorded as they are read: A from before the repeated name stays, and B after it
    // is not reached.
    EXPECT_TRUE(m.plugin->FindModuleMeta("A"));
    EXPECT_FALSE(m.plugin->FindModuleMeta("B"));
}

// Uses a bare engine and not the Modules helper, which always supplies a list. The configuration
// here names only a values asset.
TEST(ModuleList, NoListInTheConfiguration) {
    EngineWorld w({.pluginsXml = kAllPlugins, .loadPlugins = true});
    w.world.WriteContent("Resources/Bare/values.xml", "<values/>");
    w.world.WriteContent("Resources/Bare.asset.xml",
                         "<asset type=\"PirnEngine.AppMeta\">"
                         "<field name=\"m_valueMetasAsset\">Bare/values</field></asset>");
    w.engine->m_appMeta = w.LoadMeta("Bare");
    w.Start();
    auto evt = EventMessage::Get(ModulesPlugin::kLoadModuleMetas);
    // The message's text serves as the configuration's name in the error, so it must appear in the
    // expected string.
    evt->stringValue = "main list";
    try {
        InternalGobalDefine::eventDispatcher.load()->PostSync(evt);
        ADD_FAILURE();
    } catch (const ge::SystemException& e) {
        EXPECT_STREQ(e.what(), "Modules: config named: main list is not exists!");
    }
}

// Each case is an event that cannot be carried out. The errors end up in the log and do not escape
// from the step, so later cases still run on the same engine.
TEST(ModuleEvents, Failures) {
    Modules m("<modules>" + Module("M") + "<module module=\"Blank\" class=\"\"/></modules>");
    struct Case {
        const char* name;
        std::function<void()> send;
        Lines logged;  // fragments
    };
    const Case cases[] = {
        {"a name not in the list",
         [&] { m.Send("Nobody", WAKEUP); },
         {"Modules ==> ModuleMeta named Nobody is not registered!",
          "Modules ==> Module: Nobody is not exist!"}},
        {"no name", [&] { m.Send("", WAKEUP); }, {"(Parameter 'ModuleName')"}},
        {"a class that does not exist",
         [&] {
             // This replaces the creator for the rest of the test, so the case after it also runs
             // with the default one.
             m.Bus().PostSync(
                 EventMessage::Get(ModulesPlugin::kConfigCallbacks,
                                   ModuleCreator(&ModulesPlugin::DefaultCreateModule)));
             m.Send("M", WAKEUP);
         },
         {"Class named: Tests.Modules.MModule is not exists!"}},
        {"an empty class name",
         [&] { m.Send("Blank", WAKEUP); },
         {"(Parameter 'className is null!')"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so a line left by an earlier case cannot satisfy this one.
        m.w.world.log().Clear();
        c.send();
        m.w.Step(2);
        for (const std::string& line : c.logged)
            EXPECT_TRUE(m.w.world.log().Contains(line)) << line;
    }
    EXPECT_TRUE(TakeJournal().empty());
    // A creation that failed must not leave the record marked as loading, or later wake-ups would
    // wait for a load that is not running.
    EXPECT_FALSE(m.Record("M").isLoad || m.Record("M").isLoading);
}

// An engine object without the IModule interface, for a creator that returns something that is not
// a module.
class NotAModule : public ge::Object {};

TEST(ModuleEvents, ConfigCallbacks) {
    Modules m("<modules>" + Module("M") + Module("N") + "</modules>");
    // No sender keeps the creator; a sender of another kind is an error.
    m.Bus().PostSync(EventMessage::Get(ModulesPlugin::kConfigCallbacks));
    EXPECT_THROW(
        m.Bus().PostSync(EventMessage::Get(ModulesPlugin::kConfigCallbacks, std::string("x"))),
        ge::SystemException);
    // This load shows that the test creator is still in place after both the empty message and the
    // refused one.
    m.Send("M", WAKEUP);
    m.w.Step(2);
    EXPECT_EQ(TakeJournal(), (Lines{"M.Onload", "M.Loaded", "M.OnAwake", "M.OnWakeUp"}));
    // A creator that makes no module: the record stays not loaded and its
    // events do nothing.
    m.Bus().PostSync(EventMessage::Get(
        ModulesPlugin::kConfigCallbacks,
        ModuleCreator([](const std::string&, const std::string&, const std::string&, bool) {
            return std::shared_ptr<ge::Object>(std::make_shared<NotAModule>());
        })));
    // M is awake while N gets these events. If the unique wake-up went ahead without a module, M
    // would be put to sleep, and the last check would show it.
    for (int code : {WAKEUP, SLEEP, UNIQUE})
        m.Send("N", code);
    m.w.Step(2);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_FALSE(m.Record("N").isLoad || m.Record("N").isLoading || m.Record("N").module);
    EXPECT_EQ(m.plugin->awakeModuleNames(), (Lines{"M"}));
}

TEST(ModuleEvents, DoUnloadModuleForgetsTheRecord) {
    Modules m("<modules>" + Module("M") + "</modules>");
    m.Send("M", WAKEUP);
    m.w.Step(2);
    TakeJournal();
    // Called directly, so the effects are there without a step. An awake module is put to sleep
    // before it is unloaded.
    m.plugin->DoUnloadModule(m.plugin->FindModuleMeta("M"), EventMessage::Get("unload"));
    EXPECT_EQ(TakeJournal(), (Lines{"M.OnSleep", "M.OnUnload"}));
    // Unlike an unload by the scene test, this removes the record from the list, so a later
    // wake-up finds the name unregistered.
    EXPECT_FALSE(m.plugin->FindModuleMeta("M"));
    EXPECT_TRUE(m.plugin->loadedModuleNames().empty());
    m.Send("M", WAKEUP);
    m.w.Step(2);
    EXPECT_TRUE(m.w.world.log().Contains("Modules ==> ModuleMeta named M is not registered!"));
}

TEST(ModuleEvents, UnLoadDropsTheHandlersAndLoadTakesThemAgain) {
    Modules m("<modules>" + Module("M") + "</modules>");
    // After this the posted wake-up has no handler, so it passes without any call to the module.
    m.plugin->UnLoad();
    m.Send("M", WAKEUP);
    m.w.Step(2);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_TRUE(m.plugin->loadedModuleNames().empty());
    // Loaded again with the default creator, which knows no test module.
    m.plugin->Load(nullptr);
    // The log line that follows proves two things: the handlers are back and the list still knows
    // M, but the creator set by the test is gone.
    m.Send("M", WAKEUP);
    m.w.Step(2);
    EXPECT_TRUE(m.w.world.log().Contains("Class named: Tests.Modules.MModule is not exists!"));
}

// The development road over real frames: a scene "Main" with the engine and
// the app, a configuration naming the start module, the framework plug-ins.
TEST(StartModule, IsWokenByNameOverRealFrames) {
    // Uses the plain world and not the Modules helper, so the engine starts from its scene
    // components and the module is made by the default creator.
    ge::testing::World world;
    world.WriteContent("Resources/plugins.xml", kAllPlugins);
    WriteMeta(world, "StartMeta", "Login",
              "<modules><module module=\"Login\" class=\"Tests.Framework.Login.LoginModule\"/>"
              "</modules>",
              "<values/>");
    world.WriteContent("Scenes/Main.scene.xml",
                       "<scene><node name=\"Engine\">"
                       "<component type=\"Tests.Framework.TestApp\">"
                       "<field name=\"loadPlugins\">true</field>"
                       "<field name=\"startModules\">true</field></component>"
                       "<component type=\"PirnEngine.Engine\">"
                       "<field name=\"m_appMeta\">StartMeta</field>"
                       "<field name=\"m_enableLog\">true</field></component>"
                       "</node></scene>");
    // The journal is shared between tests; lines left over from an earlier one would break the
    // count of four.
    Journal().clear();
    world.runtime().LoadScene("Main");
    EXPECT_TRUE(Journal().empty());  // queued for the bus's first pass
    world.Step(4);
    // Onload in the bus's first pass; its end, OnAwake and OnWakeUp in one
    // later frame.
    Lines got = TakeJournal();
    // An assertion that stops the test, because the lines are read by index below.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "Login.Onload@1");
    // Takes the "@" and frame number from the "Loaded" line. The exact frame is left open, but the
    // next two lines must carry the same one, and it must come after frame 1.
    const std::string later = got[1].substr(got[1].find('@'));
    EXPECT_GT(std::stoi(later.substr(1)), 1);
    EXPECT_EQ(got, (Lines{"Login.Onload@1", "Login.Loaded" + later, "Login.OnAwake" + later,
                          "Login.OnWakeUp" + later}));
    EXPECT_TRUE(world.log().Contains("Tests.Framework.Login.LoginModule"));
}

}  // namespace
