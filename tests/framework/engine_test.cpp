// The engine object: start-up, runtime managers, plug-ins, tickers, pause,
// shutdown; the service facades and the animation-event bridge.

#include <gtest/gtest.h>

#include "framework/core/bridges.h"
#include "framework/core/gobject.h"
#include "framework/events/event_dispatcher.h"
#include "framework/managers/i_native_manager.h"
#include "framework/managers/i_res_manager.h"
#include "framework/managers/res_manager.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/hotfixed_plugin.h"
#include "framework/modules/modules_plugin.h"
#include "gameengine/core/class_registry.h"
#include "support.h"

namespace fwtest {

using namespace PirnEngine;

// Joins the senders with commas so that a journal line can show them. An empty any becomes (null),
// which keeps one null sender apart from no sender at all, and a type other than string becomes a
// question mark.
std::string Describe(const Senders& senders) {
    std::string out;
    for (const std::any& s : senders) {
        if (!out.empty())
            out += ",";
        if (!s.has_value())
            out += "(null)";
        else if (auto* text = std::any_cast<std::string>(&s))
            out += *text;
        else
            out += "?";
    }
    return out;
}

// A runtime manager that notes its calls and the slots filled at its Load.
class RecordingManager : public GBehavior, public IRuntimeManager {
public:
    void Load(ge::Behaviour*, const Senders& senders) override {
        // The slots are read while Load runs, so the line shows which services a manager can reach
        // at that moment. For one named in the managers text that is the app alone.
        Note("RecordingManager.Load " + Describe(senders) + " | " + FilledSlots());
    }
    void UnLoad() override { Note("RecordingManager.UnLoad"); }
};
// Derives from GObject and not from GBehavior, so it cannot be added to the engine's object as a
// component and has to be made by its constructor.
class PlainManager : public GObject, public IRuntimeManager {
public:
    void Load(ge::Behaviour*, const Senders&) override { Note("PlainManager.Load"); }
    void UnLoad() override { Note("PlainManager.UnLoad"); }
};
// A component that can be created by name but does not implement IRuntimeManager, for the path
// where the object exists and the cast to a manager fails.
class NotAManager : public GBehavior {};

// PluginB implements this interface and no plug-in implements IUnused, which gives the lookup by
// interface one hit and one miss.
class IMarker {
public:
    virtual ~IMarker() = default;
};
class IUnused {
public:
    virtual ~IUnused() = default;
};
class PluginA : public ge::Object, public IPlugin {
public:
    void Load(IPluginManager* manager) override {
        // The manager handed to a plug-in is cast across to IEngine and compared with the
        // locator's engine, so the journal says engine only if both are the same object and the
        // slot is filled by then.
        Note(std::string("PluginA.Load ") +
             (dynamic_cast<IEngine*>(manager) == InternalGobalDefine::engine.load() ? "engine"
                                                                                    : "?"));
    }
    void UnLoad() override { Note("PluginA.UnLoad"); }
};
// A component plug-in, which ends up on the engine's object, whereas PluginA is a plain object.
class PluginB : public GBehavior, public IPlugin, public IMarker {
public:
    void Load(IPluginManager*) override { Note("PluginB.Load"); }
    void UnLoad() override { Note("PluginB.UnLoad"); }
};
class NotAPlugin : public ge::Object {};

// These strings are the names by which the XML texts refer to the classes, and the ones that
// appear in log lines and error messages. A class missing here could not be created from a text.
GE_REGISTER(RecordingManager, "Tests.Framework.RecordingManager");
GE_REGISTER(PlainManager, "Tests.Framework.PlainManager");
GE_REGISTER(NotAManager, "Tests.Framework.NotAManager");
GE_REGISTER(PluginA, "Tests.Framework.PluginA");
GE_REGISTER(PluginB, "Tests.Framework.PluginB");
GE_REGISTER(NotAPlugin, "Tests.Framework.NotAPlugin");

}  // namespace fwtest

namespace {

using namespace PirnEngine;
using namespace fwtest;

// Builds a plugins text from pairs of name and type, without escaping, so neither may contain a
// quote or a markup character. The closing note element names an unknown class: if the loader read
// more than the plugin elements, loading would fail.
std::string Plugins(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::string xml = "<plugins>";
    for (auto& [name, type] : list)
        xml += std::string("<plugin name=\"") + name + "\" type=\"" + type + "\"/>";
    return xml + "<note name=\"x\" type=\"Tests.Nope\"/></plugins>";
}

TEST(EngineStartUp, FillsTheLocatorInOrderAndLoadsEachManagerOnce) {
    // The skip element names a class that does not exist, so start-up only completes if elements
    // other than manager are passed over.
    EngineWorld w({.managersXml = "<managers><manager type=\"Tests.Framework.RecordingManager\" "
                                  "params=\"p\"/><skip type=\"Tests.Nope\"/></managers>"});
    Lines loads;
    // Stores each success line together with the slots filled at the moment it is logged. This is
    // what makes the order visible: the ResManager line still lacks res, as a manager enters its
    // slot only after its line is written.
    int sink = ge::Log::AddSink([&](const ge::LogEntry& e) {
        // The colon is the full-width one, three bytes in UTF-8, so adding 3 to its position
        // leaves just the text behind it.
        if (e.text.rfind("Load runtime manager ：", 0) == 0)
            loads.push_back(e.text.substr(e.text.find("：") + 3) + " | " + FilledSlots());
    });
    w.Start();
    // The sink refers to the local list and must be gone before that list is.
    ge::Log::RemoveSink(sink);
    // The manager from the text loads first, when only the app slot is filled. The engine slot
    // follows, then the fixed managers, each line showing one slot more than the one before it.
    EXPECT_EQ(loads, (Lines{
                         "Tests.Framework.RecordingManager success! | app",
                         "PirnEngine.EventDispatcher success! | app engine",
                         "PirnEngine.ResManager success! | app engine eventDispatcher",
                         "PirnEngine.NativeManager success! | app engine eventDispatcher res",
                         "PirnEngine.DataCacher success! | app engine eventDispatcher res "
                         "nativeManager",
                         "PirnEngine.UIManager success! | app engine eventDispatcher res "
                         "nativeManager dataCacher",
                         "PirnEngine.InputManager success! | app engine eventDispatcher res "
                         "nativeManager dataCacher uimanager",
                         "PirnEngine.LangManager success! | app engine eventDispatcher res "
                         "nativeManager dataCacher uimanager inputmanager",
                         "PirnEngine.AudioManager success! | app engine eventDispatcher res "
                         "nativeManager dataCacher uimanager inputmanager lang",
                     }));
    EXPECT_EQ(TakeJournal(), (Lines{"RecordingManager.Load p | app"}));
    EXPECT_EQ(FilledSlots(),
              "app engine eventDispatcher res nativeManager dataCacher uimanager inputmanager "
              "lang audioManager");
    EXPECT_EQ(InternalGobalDefine::app.load(), w.app);
    EXPECT_EQ(InternalGobalDefine::engine.load(), w.engine);
    EXPECT_EQ(w.engine->attachedApp(), w.app);
    EXPECT_TRUE(w.world.log().Contains("===== start load runtime managers ====="));
    // The bus was started; the value table was filled by the app.
    auto* bus = dynamic_cast<EventDispatcher*>(InternalGobalDefine::eventDispatcher.load());
    ASSERT_TRUE(bus);
    EXPECT_TRUE(bus->running());
    EXPECT_EQ(AppMeta::metas().at("k"), "v");
    // Portrait, no auto-rotation, kept across scene loads.
    EXPECT_EQ(ge::Screen::orientation(), ge::ScreenOrientation::Portrait);
    EXPECT_FALSE(ge::Screen::autorotateToPortrait() || ge::Screen::autorotateToLandscapeLeft() ||
                 ge::Screen::autorotateToLandscapeRight() ||
                 ge::Screen::autorotateToPortraitUpsideDown());
    // The host has moved to the scene that survives scene loads, and the static reference checked
    // next points to that same object.
    EXPECT_EQ(w.host->scene(), &w.world.runtime().dontDestroyScene());
    EXPECT_EQ(GBehavior::UnDestroyedGameObject.get(), w.host);
}

TEST(EngineStartUp, ManagersText) {
    struct Case {
        const char* name;
        std::string managersXml;
        bool completes;      // every slot filled
        const char* logged;  // a line written, "" for none expected
        Lines journal;
    };
    // An exception during start-up does not reach the test; it ends up in the log, which is why
    // failing cases name a log line. In the last case the params text reaches the bus as a sender
    // it cannot cast, and the slots after that point stay empty. The case without params shows
    // that a missing attribute still passes one sender, a null one.
    const Case cases[] = {
        {"no text: skipped", "", true, "", {}},
        {"an unknown class stops start-up",
         "<managers><manager type=\"Tests.Nope\"/></managers>",
         false,
         "Load runtime manager ：Tests.Nope failed!",
         {}},
        {"no params: one null sender",
         "<managers><manager type=\"Tests.Framework.RecordingManager\"/></managers>",
         true,
         "",
         {"RecordingManager.Load (null) | app"}},
        {"a plain class is made by its constructor",
         "<managers><manager type=\"Tests.Framework.PlainManager\"/></managers>",
         true,
         "Load runtime manager ：Tests.Framework.PlainManager success!",
         {"PlainManager.Load"}},
        {"a class that is no manager is made but neither loaded nor held",
         "<managers><manager type=\"Tests.Framework.NotAManager\"/></managers>",
         true,
         "",
         {}},
        {"a bad sender for the bus stops start-up",
         "<managers><manager type=\"PirnEngine.EventDispatcher\" params=\"true\"/></managers>",
         false,
         "Specified cast is not valid.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineWorld w({.managersXml = c.managersXml});
        w.Start();
        // The full list of slots in their fixed order stands for a completed start-up; a stop at
        // any earlier point gives a shorter text.
        const bool all = FilledSlots() ==
                         "app engine eventDispatcher res nativeManager dataCacher uimanager "
                         "inputmanager lang audioManager";
        EXPECT_EQ(all, c.completes) << FilledSlots();
        // An empty string means that the case expects no particular line, so there is nothing to
        // look for.
        if (*c.logged) {
            EXPECT_TRUE(w.world.log().Contains(c.logged)) << c.logged;
        }
        EXPECT_EQ(TakeJournal(), c.journal);
        // A class that is no manager stays made (a component stays on the object).
        EXPECT_FALSE(w.world.log().Contains("Load runtime manager ：Tests.Framework.NotAManager"));
        // The expected value comes from the text itself: the component must exist exactly when the
        // text names it, so a new case needs no extra flag.
        EXPECT_EQ(w.host->GetComponent<NotAManager>() != nullptr,
                  c.managersXml.find("NotAManager") != std::string::npos);
    }
}

TEST(EngineStartUp, AConfigurationTextThatIsNotXmlIsNamedWithItsLine) {
    struct Case {
        const char* name;
        EngineSetup setup;
        const char* logged;
    };
    const Case cases[] = {
        {"managers",
         {.managersXml = "<managers>\n  <manager type=\"a\">\n</managers>"},
         "managers:3:3: XML error"},
        {"plugins",
         {.pluginsXml = "<plugins><plugin", .loadPlugins = true},
         "plugins:1:16: XML error"},
        {"module list",
         {.pluginsXml = kAllPlugins,
          .modulesXml = "<modules>\n<module/>\n<module",
          .loadPlugins = true,
          .startModules = true},
         "modules:3:7: XML error"},
        {"values",
         {.valuesXml = "<values>\n<value key=\"k\" value=\"v\">\n"},
         "values:2:26: XML error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineWorld w(c.setup);
        w.Start();
        EXPECT_TRUE(w.world.log().Contains(c.logged)) << c.logged;
    }
}

TEST(EngineStartUp, AFixedManagerListedInTheTextIsTheOneInItsSlot) {
    // ResManager is listed in the text and is also one of the fixed managers. The later fixed step
    // has to find the one already made instead of adding another, so its success line comes first
    // and appears once.
    EngineWorld w({.managersXml = "<managers><manager type=\"PirnEngine.ResManager\" "
                                  "params=\"x\"/></managers>"});
    w.Start();
    auto lines = w.world.log().lines();
    auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Load runtime manager", 0) == 0;
    });
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(*first, "Load runtime manager ：PirnEngine.ResManager success!");
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Load runtime manager ：PirnEngine.ResManager success!"),
              1);
    auto all = w.host->GetComponents<ResManager>();
    ASSERT_EQ(all.size(), 1u);
    // Cast to the interface first, so that both sides are pointers to the same base of the object.
    EXPECT_EQ(InternalGobalDefine::res.load(), static_cast<IResManager*>(all[0]));
    EXPECT_EQ(w.engine->GetRuntimeManager<ResManager>(), all[0]);
    // The lookup by type info returns null for a class that is no manager, while the template form
    // throws for the same class.
    EXPECT_EQ(w.engine->GetRuntimeManager(typeid(NotAManager), {}), nullptr);
}

TEST(EngineStartUp, GenericManagerLookupFailsWithTheTypeName) {
    EngineWorld w;
    w.Start();
    // Caught by hand and not with EXPECT_THROW because the message matters: it must carry the
    // registered class name. ADD_FAILURE covers the case where nothing is thrown.
    try {
        w.engine->GetRuntimeManager<NotAManager>();
        ADD_FAILURE();
    } catch (const ge::SystemException& e) {
        EXPECT_STREQ(e.what(), "Load runtime manager ：Tests.Framework.NotAManager failed!");
    }
    // A manager asked for later is made, loaded and held once.
    PlainManager* plain = w.engine->GetRuntimeManager<PlainManager>();
    EXPECT_EQ(w.engine->GetRuntimeManager<PlainManager>(), plain);
    EXPECT_EQ(TakeJournal(), (Lines{"PlainManager.Load"}));
}

TEST(EngineStartUp, NoConfigurationStopsAfterAllManagersExist) {
    EngineWorld w({.withMeta = false});
    w.Start();
    // The configuration is needed only after the managers are made, so this error leaves all the
    // slots filled and the value table empty.
    EXPECT_TRUE(w.world.log().Contains("Value cannot be null. (Parameter 'AppMeta')"));
    EXPECT_EQ(FilledSlots(),
              "app engine eventDispatcher res nativeManager dataCacher uimanager inputmanager "
              "lang audioManager");
    EXPECT_TRUE(AppMeta::metas().empty());
}

TEST(EngineStartUp, WithoutAnAppTheDevelopmentAppIsAdded) {
    EngineWorld w({.withApp = false});
    w.Start();
    // Looked up by name at run time, so the test builds whether or not that class is part of the
    // program, and then checks the outcome that fits.
    const ge::ClassInfo* dev = ge::ClassRegistry::Instance().Find("PirnEngine.AppDev");
    if (dev) {
        ASSERT_TRUE(w.engine->attachedApp());
        EXPECT_EQ(w.engine->attachedApp()->classInfo(), dev);
    } else {
        // Until the development app is built, start-up stops here.
        EXPECT_TRUE(w.world.log().Contains("Class named: PirnEngine.AppDev is not exists!"));
        EXPECT_EQ(FilledSlots(), "");
    }
}

TEST(EnginePlugins, Loading) {
    struct Case {
        const char* name;
        std::string pluginsXml;
        const char* error;  // "" when the load succeeds
        Lines journal;
        Lines held;  // names GetPlugin finds
    };
    // An error ends the list at that entry, but what was loaded before stays held: PluginA is kept
    // although the entry after it fails. A repeated name is skipped whatever its type, so the
    // second A makes no PluginB and the entry named B makes the only one. HotfixedPlugin asks for
    // the network plug-in by name while loading, so listing it earlier fails with the lookup's
    // message.
    const Case cases[] = {
        {"no text", "", "plugins.xml is not exists!", {}, {}},
        {"an unknown class: the loader's error",
         Plugins({{"X", "Tests.Nope"}}),
         "plugin with type: Tests.Nope is not exists!",
         {},
         {}},
        {"a class that is no plug-in is not held",
         Plugins({{"A", "Tests.Framework.PluginA"}, {"X", "Tests.Framework.NotAPlugin"}}),
         "Plugin with type: Tests.Framework.NotAPlugin is not exists!",
         {"PluginA.Load engine"},
         {"A"}},
        {"a repeated name creates nothing more",
         Plugins({{"A", "Tests.Framework.PluginA"},
                  {"A", "Tests.Framework.PluginB"},
                  {"B", "Tests.Framework.PluginB"}}),
         "",
         {"PluginA.Load engine", "PluginB.Load"},
         {"A", "B"}},
        {"HotfixedPlugin before the network plug-in",
         Plugins({{"ModulesPlugin", "PirnEngine.ModulesPlugin"},
                  {"HotfixedPlugin", "PirnEngine.HotfixedPlugin"},
                  {"NetworkPlugin", "PirnEngine.NetworkPlugin"}}),
         "Plugin with type: NetworkPlugin is not exists!",
         {},
         {"ModulesPlugin"}},
        {"the three framework plug-ins",
         kAllPlugins,
         "",
         {},
         {"NetworkPlugin", "ModulesPlugin", "HotfixedPlugin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPlugin* handed = nullptr;  // outlives the engine, which clears it at shutdown
        // Plug-in loading is left off at start-up so that the test can call LoadPlugins itself and
        // catch the exception, which start-up would only log.
        EngineWorld w({.pluginsXml = c.pluginsXml});
        HotfixedPlugin::networkReceiver = [&](IPlugin* p) { handed = p; };
        w.Start();
        std::string error;
        try {
            w.engine->LoadPlugins();
        } catch (const ge::Exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(TakeJournal(), c.journal);
        Lines held;
        // Walks the plug-ins in the engine's order and finds the name of each by comparing
        // pointers, so the result checks order as well as content. GetPlugin throws for a name it
        // does not hold; that is expected here for most names and ignored.
        for (IPlugin* p : w.engine->LoadedPlugins()) {
            for (const char* n :
                 {"A", "B", "X", "NetworkPlugin", "ModulesPlugin", "HotfixedPlugin"}) {
                try {
                    if (w.engine->GetPlugin(n) == p)
                        held.push_back(n);
                } catch (const ge::SystemException&) {
                }
            }
        }
        EXPECT_EQ(held, c.held);
        // Only the case with all three framework plug-ins gets here. HotfixedPlugin passes the
        // engine on as the behaviour for HotfixedObject and hands the network plug-in to the
        // receiver.
        if (c.held.size() == 3 && c.held[2] == "HotfixedPlugin") {
            EXPECT_EQ(HotfixedObject::gbehavior.get(), static_cast<GBehavior*>(w.engine));
            EXPECT_EQ(handed, w.engine->GetPlugin("NetworkPlugin"));
            EXPECT_TRUE(w.world.log().Contains("Load plugin：PirnEngine.HotfixedPlugin success!"));
        }
        // One line per plug-in held.
        size_t loadedLines = 0;
        // Adds 1 for each line that begins with the prefix, so a plug-in that was made but not
        // held must not have logged success.
        for (auto& l : w.world.log().lines())
            loadedLines += l.rfind("Load plugin：", 0) == 0;
        EXPECT_EQ(loadedLines, c.held.size());
        w.DestroyEngine();
        EXPECT_EQ(handed, nullptr);  // the network facade holds no unloaded plug-in
    }
}

TEST(EnginePlugins, LookUp) {
    EngineWorld w({.pluginsXml = Plugins(
                       {{"A", "Tests.Framework.PluginA"}, {"B", "Tests.Framework.PluginB"}}),
                   .loadPlugins = true});
    w.Start();
    EXPECT_EQ(w.engine->GetPluginManager(), w.engine);
    auto* b = w.host->GetComponent<PluginB>();
    ASSERT_TRUE(b);  // a component plug-in lives on the engine's object
    EXPECT_EQ(w.engine->GetPlugin("B"), b);
    EXPECT_EQ(w.engine->GetPlugin<IMarker>(), b);
    EXPECT_EQ(w.engine->GetPlugin<PluginA>(), w.engine->GetPlugin("A"));
    // A lookup by interface returns null when nothing matches, while the lookup by name below
    // throws.
    EXPECT_EQ(w.engine->GetPlugin<IUnused>(), nullptr);
    try {
        w.engine->GetPlugin("C");
        ADD_FAILURE();
    } catch (const ge::SystemException& e) {
        EXPECT_STREQ(e.what(), "Plugin with type: C is not exists!");
    }
}

// Notes its name and the frame on each update and then runs its script. A result of true means
// done and takes the ticker off the engine's list; without a script it returns false and keeps
// running.
class ScriptTicker : public ITicker {
public:
    ScriptTicker(std::string n, std::function<bool(ScriptTicker&, int)> f)
        : name(std::move(n)), script(std::move(f)) {}
    bool OnUpdate(float deltatime) override {
        lastDelta = deltatime;
        Note(name + "@" + std::to_string(ge::Time::frameCount()));
        return script ? script(*this, ge::Time::frameCount()) : false;
    }
    std::string name;
    std::function<bool(ScriptTicker&, int)> script;
    float lastDelta = 0;
};

TEST(EngineTickers, Pass) {
    using Make = std::shared_ptr<ScriptTicker>;
    // The setup fills a map that outlives the two frames, so scripts can reach other tickers by
    // name, and the map's own reference keeps a ticker alive after the engine has dropped it.
    struct Case {
        const char* name;
        std::function<void(std::map<std::string, Make>&)> setup;
        Lines runs;       // over two frames
        Lines remaining;  // after them
    };
    // Stores the ticker before registering it, so that the map entry exists by the time a script
    // wants it.
    auto ticker = [](std::map<std::string, Make>& t, const std::string& n,
                     std::function<bool(ScriptTicker&, int)> f = nullptr) {
        t[n] = std::make_shared<ScriptTicker>(n, std::move(f));
        Engine::AddTicker(t[n]);
    };
    // Frames count from 1 in each new world, so this ticker finishes in its first pass.
    auto doneAt1 = [](ScriptTicker&, int frame) { return frame == 1; };
    // These cases change the list while the engine walks it. Removing A in frame 1 must not make
    // the walk step over B, and an entry added in frame 1 waits: D first runs as D@2.
    const Case cases[] = {
        {"done in its first frame: removed, the next one still runs",
         [&](auto& t) {
             ticker(t, "A", doneAt1);
             ticker(t, "B");
         },
         {"A@1", "B@1", "B@2"},
         {"B"}},
        {"the first two done in one frame: all three run",
         [&](auto& t) {
             ticker(t, "A", doneAt1);
             ticker(t, "B", doneAt1);
             ticker(t, "C");
         },
         {"A@1", "B@1", "C@1", "C@2"},
         {"C"}},
        {"added during the pass: runs from the next frame",
         [&](auto& t) {
             ticker(t, "A", [&t, ticker](ScriptTicker&, int frame) {
                 if (frame == 1)
                     ticker(t, "D");
                 return false;
             });
         },
         {"A@1", "A@2", "D@2"},
         {"A", "D"}},
        {"added twice: one entry",
         [&](auto& t) {
             ticker(t, "A");
             Engine::AddTicker(t["A"]);
         },
         {"A@1", "A@2"},
         {"A"}},
        {"removed during the pass before its turn: does not run",
         [&](auto& t) {
             // B comes after A in the list and is removed before its turn, so it must be skipped
             // without costing C its turn. The map still holds B, so the pointer passed in stays
             // valid.
             ticker(t, "A", [&t](ScriptTicker&, int frame) {
                 if (frame == 1)
                     Engine::RemoveTicker(t["B"].get());
                 return false;
             });
             ticker(t, "B");
             ticker(t, "C");
         },
         {"A@1", "C@1", "A@2", "C@2"},
         {"A", "C"}},
        {"removes itself and says done",
         [&](auto& t) {
             // The ticker is already off the list when it returns true. The pass must then remove
             // nothing more, or B would lose its place.
             ticker(t, "A", [](ScriptTicker& self, int) {
                 Engine::RemoveTicker(&self);
                 return true;
             });
             ticker(t, "B");
         },
         {"A@1", "B@1", "B@2"},
         {"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineWorld w;
        w.Start();
        std::map<std::string, Make> t;
        c.setup(t);
        w.Step(2);
        EXPECT_EQ(TakeJournal(), c.runs);
        Lines remaining;
        // The cast holds because the list contains only the tickers added by the setup; the
        // engine's own start-up adds none.
        for (auto& held : Engine::tickers())
            remaining.push_back(static_cast<ScriptTicker&>(*held).name);
        EXPECT_EQ(remaining, c.remaining);
        // The map is sorted by name and each case has an A, so this reads A's last delta, one step
        // at 60 frames per second.
        EXPECT_FLOAT_EQ(t.begin()->second->lastDelta, 1.0f / 60.0f);
    }
}

// Takes itself off the engine's registry while being disposed, so DisposeAllTaskExecutor has to
// cope with a list that shrinks as it works through it.
class Executor : public IBaseTaskExecutor {
public:
    void Dispose() override {
        Note("Dispose");
        Engine::OnDisposeTaskExecutor(this);
    }
};

TEST(EngineTickers, ExecutorRegistry) {
    EngineWorld w;
    w.Start();
    Executor a, b;
    Engine::OnTaskExecutorCreate(&a);
    Engine::OnTaskExecutorCreate(&b);
    Engine::OnTaskExecutorCreate(&b);  // no duplicate test
    // Taking a off leaves the two entries for b. Only DisposeAllTaskExecutor calls Dispose, once
    // per entry, hence two journal lines and a count of 2 in the log.
    EXPECT_EQ(Engine::taskExecutors().size(), 3u);
    Engine::OnDisposeTaskExecutor(&a);
    // Executor is not in the class registry, so the log shows its C++ name, including the
    // anonymous namespace.
    EXPECT_TRUE(
        w.world.log().Contains(" -- Engine => Dispose a TaskExecutor : (anonymous "
                               "namespace).Executor success!</color>"));
    Engine::DisposeAllTaskExecutor();
    EXPECT_EQ(TakeJournal(), (Lines{"Dispose", "Dispose"}));
    EXPECT_TRUE(w.world.log().Contains("Engine => Dispose 2 Executors success!</color>"));
    EXPECT_TRUE(Engine::taskExecutors().empty());
}

TEST(EngineLifecycle, PauseAndResume) {
    EngineWorld w;
    w.Start();
    INativeManager* native = InternalGobalDefine::nativeManager;
    // Kept in a variable because the same action is handed over again later to be unregistered.
    ge::Action<> before = [] { Note("before-pause"); };
    native->RegisterBeforeApplicationPauseCallback(before);
    native->RegisterApplicationPauseCallback([] { Note("pause"); });
    native->RegisterApplicationResumeCallback([] { Note("resume"); });
    native->RegisterApplicationResumeCallback([] { Note("resume 2"); });
    ge::Connection updater =
        InternalGobalDefine::eventDispatcher.load()->EnqueueUpdate([] { Note("updater"); });
    w.Step();
    EXPECT_EQ(TakeJournal(), (Lines{"updater"}));

    // The second argument decides: 0 pauses and 7 resumes. On a pause the before-pause callback
    // runs ahead of the pause callback.
    w.engine->OnResumeCallback(nullptr, 0, 0);
    EXPECT_EQ(TakeJournal(), (Lines{"before-pause", "pause"}));
    EXPECT_TRUE(w.world.log().Contains("Engine - Engine is paused."));
    w.Step();
    EXPECT_TRUE(TakeJournal().empty());  // every updater is gone for good
    EXPECT_FALSE(updater.Connected());

    w.engine->OnResumeCallback(nullptr, 7, 0);
    // Resume callbacks add up and run in the order of their registration; the second does not
    // replace the first.
    EXPECT_EQ(TakeJournal(), (Lines{"resume", "resume 2"}));
    EXPECT_TRUE(w.world.log().Contains("Engine - Engine is resumed."));
    native->UnRegisterBeforeApplicationPauseCallback(before);
    // Pauses directly, without the callback used above, and only the callback still registered
    // runs.
    w.engine->DoApplicationPause();
    EXPECT_EQ(TakeJournal(), (Lines{"pause"}));
}

TEST(EngineLifecycle, ShutdownOrder) {
    EngineWorld w({.managersXml = "<managers><manager "
                                  "type=\"Tests.Framework.RecordingManager\"/></managers>",
                   .pluginsXml = Plugins(
                       {{"A", "Tests.Framework.PluginA"}, {"B", "Tests.Framework.PluginB"}}),
                   .loadPlugins = true});
    w.Start();
    Engine::AddTicker(std::make_shared<ScriptTicker>("T", nullptr));
    Executor executor;
    Engine::OnTaskExecutorCreate(&executor);
    auto* bus = dynamic_cast<EventDispatcher*>(InternalGobalDefine::eventDispatcher.load());
    // Takes a snapshot from inside shutdown. When the quit signal comes, the value table is
    // already empty and the bus has stopped, but the slots are still filled, so a quit handler can
    // reach the services.
    ge::Connection quit = Engine::OnApplicationQuit.Connect([bus] {
        Note("quit | " + FilledSlots() + " | values " + std::to_string(AppMeta::metas().size()) +
             " | bus running " + std::to_string(bus->running()));
    });
    // Drops the lines written during start-up, so that the next comparison sees shutdown alone.
    TakeJournal();
    w.DestroyEngine();
    // Plug-ins unload first, in the order they were loaded, then the managers, then the quit
    // signal; the slots are emptied after that. The registered executor leaves no line: shutdown
    // clears the registry without calling its Dispose.
    EXPECT_EQ(TakeJournal(), (Lines{
                                 "PluginA.UnLoad",
                                 "PluginB.UnLoad",
                                 "RecordingManager.UnLoad",
                                 "quit | app engine eventDispatcher res nativeManager dataCacher "
                                 "uimanager inputmanager lang audioManager | values 0 | bus "
                                 "running 0",
                             }));
    EXPECT_EQ(FilledSlots(), "");
    EXPECT_TRUE(Engine::tickers().empty());
    EXPECT_TRUE(Engine::taskExecutors().empty());
    EXPECT_FALSE(GBehavior::UnDestroyedGameObject);
}

TEST(EngineLifecycle, ReloadAppEmptiesTheValuesOnly) {
    EngineWorld w({.pluginsXml = Plugins({{"A", "Tests.Framework.PluginA"}}), .loadPlugins = true});
    w.Start();
    const std::string slots = FilledSlots();
    ASSERT_FALSE(AppMeta::metas().empty());
    w.engine->ReloadApp();
    EXPECT_TRUE(AppMeta::metas().empty());
    EXPECT_EQ(FilledSlots(), slots);
    EXPECT_EQ(w.engine->LoadedPlugins().size(), 1u);
    // The one line dates from start-up, so the reload neither unloaded the plug-in nor loaded it a
    // second time.
    EXPECT_EQ(TakeJournal(), (Lines{"PluginA.Load engine"}));
}

// Adds nothing of its own, so the calls below test the accessors it inherits from GObject.
class Facade : public GObject {};

TEST(Facades, ReadTheLocatorOnEveryCall) {
    EngineWorld w;
    Facade f;
    // Before start-up the slots are empty. The plain accessors pass the null on, while Post and
    // appMeta have to use the service behind the slot and throw. The same object works after
    // Start, so it has kept no copy.
    EXPECT_EQ(f.engine(), nullptr);
    EXPECT_EQ(f.res(), nullptr);
    EXPECT_THROW(f.Post([] {}), ge::NullReferenceException);
    EXPECT_THROW(f.appMeta(), ge::NullReferenceException);
    w.Start();
    EXPECT_EQ(f.engine(), InternalGobalDefine::engine.load());
    EXPECT_EQ(f.nativeManager(), InternalGobalDefine::nativeManager.load());
    EXPECT_EQ(f.app(), static_cast<IApp*>(w.app));
    EXPECT_EQ(f.appMeta(), w.engine->m_appMeta);
    EXPECT_EQ(w.app->AppName(), "raredaro");

    // An explicit type reaches that type's handlers whatever the object is.
    ge::Connection onInt = f.Subscribe(
        typeid(int), ObjectAction([](const EventObject& o) {
            Note("int handler got " + std::string(o.As<std::string>() ? "a string" : "?"));
        }));
    // PostSync calls the handler at once. Post only queues its action, which is why the first
    // journal check lacks it and it appears after the step.
    f.PostSync(typeid(int), EventObject(std::string("text")));
    f.Post([] { Note("posted"); });
    EXPECT_EQ(TakeJournal(), (Lines{"int handler got a string"}));
    w.Step();
    EXPECT_EQ(TakeJournal(), (Lines{"posted"}));
}

TEST(Bridges, AnimationEventsByName) {
    ge::testing::World world;
    auto* bridge = ge::GameObject::Create("clip")->AddComponent<AnimaionEventBrige>();
    // Adding a second action under a name replaces the first, so end gives only end 2. A null
    // action and a name without an action are passed over silently, and so is mid once it has been
    // removed.
    Lines got;
    bridge->Add("end", [&] { got.push_back("end 1"); });
    bridge->Add("end", [&] { got.push_back("end 2"); });
    bridge->Add("mid", [&] { got.push_back("mid"); });
    bridge->Add("none", nullptr);
    for (const char* n : {"end", "mid", "none", "unbound"}) {
        ge::AnimationEvent e;
        e.name = n;
        bridge->OnAnimationEvent(e);
    }
    bridge->Remove("mid");
    bridge->Remove("never added");
    bridge->InvokeEvent("mid");
    EXPECT_EQ(got, (Lines{"end 2", "mid"}));
}

TEST(Bridges, CollisionsReachTheActionWhenSet) {
    ge::testing::World world;
    auto* node = ge::GameObject::Create("bubble");
    auto* enter = node->AddComponent<CollisionEnterBrige>();
    auto* exit = node->AddComponent<CollisionExitBrige>();
    ge::Collision2D collision;
    // With no action set, a collision is ignored.
    EXPECT_NO_THROW(enter->OnCollisionEnter2D(collision));
    EXPECT_NO_THROW(exit->OnCollisionExit2D(collision));
    Lines got;
    enter->onCollisionEnter = [&](const ge::Collision2D& c) {
        got.push_back(&c == &collision ? "enter" : "?");
        // Clears the action while it is running, so the bridge has to stand its own action
        // vanishing during the call; the second collision below then finds none. It is the last
        // statement, since clearing can destroy the lambda and what it captured.
        enter->onCollisionEnter = nullptr;  // a bubble clears it once it lands
    };
    exit->onCollisionExit = [&](const ge::Collision2D&) { got.push_back("exit"); };
    enter->OnCollisionEnter2D(collision);
    enter->OnCollisionEnter2D(collision);
    exit->OnCollisionExit2D(collision);
    // The enter bridge also receives exit events and ignores them, so the list holds only the one
    // exit from the other bridge.
    EXPECT_NO_THROW(enter->OnCollisionExit2D(collision));
    EXPECT_EQ(got, (Lines{"enter", "exit"}));
}

}  // namespace
