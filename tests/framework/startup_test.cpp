// Start-up: the scene entry, the development road to the start module's
// wake-up, the device road's checks (downloaded files, the configuration by
// version, plug-ins made by class name, the signed modules code) and its
// stop at "app init failed!".

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "framework/managers/res_manager.h"
#include "framework/modules/modules_plugin.h"
#include "framework/packages/asset_package_dev.h"
#include "framework/resources/cipher.h"
#include "framework/startup/app_android.h"
#include "framework/startup/app_dev.h"
#include "framework/startup/enter.h"
#include "framework/startup/startup_watch.h"
#include "gameengine/assets/bundle_format.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/prefs/player_prefs.h"
#include "support.h"

namespace fwtest {

using namespace PirnEngine;

// The smallest start module: it notes that it was woken.
class StartLoginModule : public ge::Object, public IModule {
public:
    // The body has nothing to wait for, so loading ends in the frame it begins. The frame number
    // in the note lets a test show that load and wake-up share one frame.
    ge::Routine Onload(const EventMessagePtr&) override {
        Note("Login.Onload@" + std::to_string(ge::Time::frameCount()));
        // This statement makes the function a coroutine; without it the body would run off its end
        // with no Routine to return.
        co_return;
    }
    void OnUnload(const EventMessagePtr&) override {}
    void OnAwake(const EventMessagePtr&) override { Note("Login.OnAwake"); }
    void OnWakeUp(const EventMessagePtr&) override {
        Note("Login.OnWakeUp@" + std::to_string(ge::Time::frameCount()));
    }
    void OnSleep(const EventMessagePtr&) override {}
};
// The registered name, not the C++ name, is what a module list's class attribute holds;
// WriteStartUp receives exactly this string.
GE_REGISTER(StartLoginModule, "Tests.Startup.Login.LoginModule");

// A start module whose load never ends.
class EndlessLoadModule : public ge::Object, public IModule {
public:
    // The coroutine suspends on a condition that is false in every frame, so it neither finishes
    // nor logs anything. That leaves the start-up waiting without an error, which only the
    // deadline can end.
    ge::Routine Onload(const EventMessagePtr&) override {
        ge::WaitUntil never{[] { return false; }};
        co_await std::move(never);
    }
    void OnUnload(const EventMessagePtr&) override {}
    void OnAwake(const EventMessagePtr&) override {}
    void OnWakeUp(const EventMessagePtr&) override {}
    void OnSleep(const EventMessagePtr&) override {}
};
GE_REGISTER(EndlessLoadModule, "Tests.Startup.EndlessLoadModule");

// Plug-in kinds for CreatePluginInstance.
class ComponentPlugin : public GBehavior, public IPlugin {
public:
    void Load(IPluginManager*) override {}
    void UnLoad() override {}
};
// Implements the plug-in interface without being a component, so CreatePluginInstance has to
// return it without attaching it to a game object.
class PlainPlugin : public ge::Object, public IPlugin {
public:
    void Load(IPluginManager*) override {}
    void UnLoad() override {}
};
// It is registered and can be made, but it lacks the IPlugin interface, so a cast to IPlugin
// yields null instead of an error.
class NoPlugin : public ge::Object {};
GE_REGISTER(ComponentPlugin, "Tests.Startup.ComponentPlugin");
GE_REGISTER(PlainPlugin, "Tests.Startup.PlainPlugin");
GE_REGISTER(NoPlugin, "Tests.Startup.NoPlugin");

}  // namespace fwtest

namespace {

using namespace PirnEngine;
using namespace fwtest;
namespace fs = std::filesystem;

// Missing parent folders are made first, so a name such as "sub/inner.bin" works. Binary mode
// keeps the bytes exact, which the MD5 comparisons depend on, and truncation replaces what an
// earlier case left.
void WriteFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A root object of the active scene or of the objects kept across scenes.
ge::GameObject* FindRoot(ge::testing::World& world, const std::string& name) {
    // The active scene is searched first, so its object wins when both scenes hold a root of the
    // same name. Children are not searched, and the result is null when no root matches.
    for (ge::Scene* scene : {&world.runtime().activeScene(), &world.runtime().dontDestroyScene()}) {
        for (ge::GameObject* go : scene->GetRootGameObjects()) {
            if (go->name() == name)
                return go;
        }
    }
    return nullptr;
}

// Index of the first log line holding the text, or -1.
int LineOf(const ge::LogCapture& log, const std::string& text) {
    // One copy of the lines is searched, and the first match counts. A text logged twice therefore
    // gives its earliest index, which is the one the order check compares.
    const auto lines = log.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

// Enter and Main as shipped, with the start module "Login" of class
// loginClass.
void WriteStartUp(ge::testing::World& world, const std::string& loginClass) {
    world.WriteContent("Resources/plugins.xml", kAllPlugins);
    // "Login" is both the start module's name and the name of the single list entry, so waking the
    // start module leads to loginClass. A test changes the start-up's outcome through that class
    // alone.
    WriteMeta(world, "TestMeta", "Login",
              "<modules><module module=\"Login\" class=\"" + loginClass + "\"/></modules>",
              "<values/>");
    world.WriteContent("Scenes/Enter.scene.xml",
                       "<scene><node name=\"Enter\"><component type=\"PirnEngine.Enter\"/>"
                       "</node></scene>");
    // The m_appMeta field holds the path "TestMeta" that WriteMeta was given above; the two must
    // stay the same or the engine has no configuration to load.
    world.WriteContent("Scenes/Main.scene.xml",
                       "<scene><node name=\"Engine\"><component type=\"PirnEngine.Engine\">"
                       "<field name=\"m_appMeta\">TestMeta</field></component></node></scene>");
}

TEST(StartUp, EnterLoadsMainAndTheDevelopmentAppWakesTheStartModule) {
    ge::testing::World world;
    WriteStartUp(world, "Tests.Startup.Login.LoginModule");
    world.runtime().LoadScene("Enter");
    // Stepping stops in the frame of the first note, so the frame count read next is the frame in
    // which the module was loaded.
    ASSERT_TRUE(world.StepUntil([] { return !Journal().empty(); }));
    const int mainAt = ge::Time::frameCount();
    // Two more frames are run before the journal is compared as a whole, so a second wake-up or
    // any other late call would appear as an extra line and fail the comparison.
    world.Step(2);

    // The wake-up reaches the module in the first publishing pass, in the
    // frame "Main" arrived, after the module list was read.
    EXPECT_EQ(TakeJournal(), (Lines{"Login.Onload@" + std::to_string(mainAt), "Login.OnAwake",
                                    "Login.OnWakeUp@" + std::to_string(mainAt)}));
    ge::GameObject* host = FindRoot(world, "Engine");
    ASSERT_TRUE(host);
    auto* engine = host->GetComponent<Engine>();
    ASSERT_TRUE(engine);
    EXPECT_TRUE(dynamic_cast<AppDev*>(engine->attachedApp()));
    const ge::LogCapture& log = world.log();
    // The log positions of five start-up steps and of the module's class name, in the order they
    // must occur. The check needs each text to be present and each position to be greater than the
    // one before it.
    const int order[] = {
        LineOf(log, "===== start load runtime managers ====="),
        LineOf(log, "Load runtime manager ：PirnEngine.AudioManager success!"),
        LineOf(log, "========= start load plugins =========="),
        LineOf(log, "Load plugin：PirnEngine.HotfixedPlugin success!"),
        LineOf(log, "scene 'Main' loaded"),
        LineOf(log, "Tests.Startup.Login.LoginModule"),
    };
    // The test against 0 comes first because LineOf gives -1 for a missing text, and -1 would pass
    // as being earlier than its successor. The streamed index tells which text failed.
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_GE(order[i], 0) << i;
        if (i > 0)
            EXPECT_LT(order[i - 1], order[i]) << i;
    }
    EXPECT_EQ(log.Count(ge::LogLevel::Error), 0u);
    EXPECT_EQ(StartupWatch::Of(world.runtime()).state(), StartupWatch::State::Reached);
    EXPECT_FALSE(world.runtime().quitRequested());
}

// A start-up that logs no error but never gets there fails at the deadline;
// errors of other threads are not the start-up's.
TEST(StartUp, AStartModuleThatNeverWakesFailsTheStartUpAtTheDeadline) {
    ge::testing::World world;
    WriteStartUp(world, "Tests.Startup.EndlessLoadModule");
    StartupWatch& watch = StartupWatch::Of(world.runtime());
    // The watch reads the world's own time, so the 30 s pass in simulated frames and the test does
    // not really wait. The clock is set before the scene loads, so the whole start-up is measured
    // on it.
    watch.SetClock([&world] { return world.runtime().time().unscaledTime; });
    world.runtime().LoadScene("Enter");
    // The thread is joined at once, so its error is in the log before the first frame runs. The
    // Running state checked below then proves that the error did not end the start-up.
    std::thread([] { ge::Log::Error("a worker's own trouble"); }).join();
    // With the deadline at 30 s this stops at 29 s, still within it. The further 2 s below reach
    // 31 s, so the two checks lie on either side of the limit and don't depend on the exact frame.
    world.StepSeconds(StartupWatch::kDeadlineSeconds - 1);
    EXPECT_EQ(watch.state(), StartupWatch::State::Running);
    EXPECT_FALSE(world.runtime().quitRequested());

    world.StepSeconds(2);
    EXPECT_EQ(watch.state(), StartupWatch::State::Failed);
    EXPECT_EQ(watch.failure(), "the start module 'Login' did not wake within 30 s");
    EXPECT_TRUE(world.runtime().quitRequested());
}

// The shipped content: Enter, Main, the development app; the start module
// "Login" is not built yet, which the module system reports in a log line.
TEST(StartUp, TheShippedScenesRunToTheStartModule) {
    // Unlike the other tests, this one writes no content; it reads the real content folder, whose
    // path comes from the build as a macro.
    ge::testing::WorldOptions o;
    o.contentDir = fs::path(QL_CONTENT_DIR);
    ge::testing::World world(o);
    world.runtime().LoadScene("Enter");
    const char* missing = "Class named: RareDaros.Quillory.Login.LoginModule is not exists!";
    // The pointer found becomes a bool. The test passes with or without the module class, and only
    // when the class is absent does it demand the missing-class message at the end.
    const bool built = ge::ClassRegistry::Instance().Find("RareDaros.Quillory.Login.LoginModule");
    // The wait ends at the first log text naming the class. The missing-class message contains
    // that name, so an unregistered module ends the wait too.
    ASSERT_TRUE(world.StepUntil([&] {
        return world.log().Contains("RareDaros.Quillory.Login.LoginModule") ||
               world.log().Contains(missing);
    }));
    // The extra frames let the start-up run on past that message, so the checks below see the app
    // and its managers after the missing module was reported.
    world.Step(120);
    ge::GameObject* host = FindRoot(world, "Engine");
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->GetComponent<AppDev>());
    auto* res = host->GetComponent<ResManager>();
    ASSERT_TRUE(res);
    // The scene's key setting works.
    EXPECT_EQ(res->Decrypt(*res->Encrypt("round trip")), std::optional<std::string>("round trip"));
    if (!built)
        EXPECT_TRUE(world.log().Contains(missing));
}

// ---- the device road

// An engine (started) whose app is the device app.
class Device : public ::testing::Test {
protected:
    // The device app must be on the host before Start, because activating the host runs the
    // engine's start-up at once. When a test body begins, the start-up has already stopped at its
    // failure, while the resource manager is in its slot.
    void SetUp() override {
        app = w.host->AddComponent<AppAndroid>();
        w.Start();
        res = dynamic_cast<ResManager*>(InternalGobalDefine::res.load());
        // A fatal failure in SetUp makes the framework skip the test body, so no test uses a null
        // res.
        ASSERT_TRUE(res);
        P = ResManager::PersistentPath();
    }
    std::string Md5(std::string_view bytes) { return ge::bundle::Md5Hex(bytes); }
    void Put(const std::string& name, std::string_view bytes) {
        WriteFile(fs::path(P) / name, bytes);
    }
    bool Has(const std::string& name) { return fs::exists(fs::path(P) / name); }

    // The engine world is built without TestApp, so the only app is the AppAndroid added in SetUp.
    // The app and res pointers refer to components inside this world and are valid only while its
    // host lives.
    EngineWorld w{{.pluginsXml = kAllPlugins, .withApp = false}};
    AppAndroid* app = nullptr;
    ResManager* res = nullptr;
    std::string P;
};

TEST_F(Device, StopsAtTheMetaPackageWithTheStubLoader) {
    EXPECT_TRUE(w.world.log().Contains("app init failed!"));
    // The plug-in list names three plug-ins, yet none is loaded: the start-up ends before it
    // reaches them.
    EXPECT_TRUE(w.engine->LoadedPlugins().empty());
    EXPECT_FALSE(w.host->GetComponent<ModulesPlugin>());
    EXPECT_TRUE(
        w.world.log().Contains("DoLoadAssetPackage" + res->GetAppStreamPath(Md5("appmeta")) + " "));
    // The persistent copy is preferred when its hashed file is there.
    Put(Md5("appmeta"), "x");
    // The start-up has already logged a load attempt, so the log is emptied to make sure that the
    // path checked below comes from this call.
    w.world.log().Clear();
    EXPECT_THROW(app->LoadMetaPackage(true), ge::SystemException);
    EXPECT_TRUE(w.world.log().Contains("DoLoadAssetPackage" + P + "/" + Md5("appmeta") + " "));
    // The same package that made the call with true throw gives null when the argument is false,
    // so the caller chooses between an exception and a null result.
    EXPECT_EQ(app->LoadMetaPackage(false), nullptr);
}

TEST_F(Device, DownloadedFilesCheck) {
    const std::string good = "good bytes", bad = "changed";
    // What one folder state must lead to. The deleted and refused names are compared in order,
    // while the remaining names are sorted before the comparison.
    struct Case {
        const char* name;
        std::string list;  // "" : no list
        Lines deleted;
        Lines refused;
        bool listDeleted;
        Lines remaining;  // files left in the folder (sorted)
    };
    // The first two entries carry the MD5 of "good bytes". Since match.bin holds that text and
    // mismatch.bin holds "changed", only the second is deleted. Names with a folder part and the
    // name ".." are refused before their MD5 matters. The last name is the number 7, which appears
    // in neither result list: such an entry is passed over.
    const std::string entries = "[{\"name\":\"match.bin\",\"md5\":\"" + Md5(good) +
                                "\",\"url\":\"u\",\"progress\":1},"
                                " {\"name\":\"mismatch.bin\",\"md5\":\"" +
                                Md5(good) +
                                "\"},"
                                " {\"name\":\"absent.bin\",\"md5\":\"00\"},"
                                " {\"name\":\"../outside.bin\",\"md5\":\"00\"},"
                                " {\"name\":\"sub/inner.bin\",\"md5\":\"00\"},"
                                " {\"name\":\"..\",\"md5\":\"00\"},"
                                " {\"name\":7,\"md5\":\"00\"}]";
    const Case cases[] = {
        {"no list: every file directly in the folder goes, subfolders stay",
         "",
         {"match.bin", "mismatch.bin"},
         {},
         false,
         {}},
        {"an unparsable list is deleted, nothing else",
         "{not json",
         {},
         {},
         true,
         {"match.bin", "mismatch.bin"}},
        {"a list that is no object is deleted",
         "[1,2]",
         {},
         {},
         true,
         {"match.bin", "mismatch.bin"}},
        {"md5 match stays, mismatch goes, absent skipped, traversal refused",
         "{\"version\":\"1\",\"fileMetas\":" + entries + "}",
         {"mismatch.bin"},
         {"../outside.bin", "sub/inner.bin", ".."},
         false,
         {"appfiles.txt", "match.bin"}},
        {"no file list inside: nothing checked",
         "{\"version\":\"1\"}",
         {},
         {},
         false,
         {"appfiles.txt", "match.bin", "mismatch.bin"}},
    };
    // This is the place that "../outside.bin" would reach if it were joined to the folder. A file
    // is put there so that a wrong deletion would show.
    const fs::path outside = fs::path(P).parent_path() / "outside.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied and filled again for each case, because a case may delete files or
        // leave a list that would change the next one.
        fs::remove_all(P);
        Put("match.bin", good);
        Put("mismatch.bin", bad);
        Put("sub/inner.bin", bad);
        WriteFile(outside, bad);
        // An empty list text means that appfiles.txt is not written at all, which is different
        // from an empty file. This absence is what sets off the purge.
        if (!c.list.empty())
            Put("appfiles.txt", c.list);
        AppAndroid::FilesCheck check = AppAndroid::CheckDownloadedFiles(P);
        EXPECT_EQ(check.deleted, c.deleted);
        EXPECT_EQ(check.refused, c.refused);
        EXPECT_EQ(check.listDeleted, c.listDeleted);
        // Only a missing list counts as a purge. A list that cannot be parsed is itself deleted,
        // but the other files stay, so purged is false there.
        EXPECT_EQ(check.purged, c.list.empty());
        Lines remaining;
        // The iterator does not enter subfolders and folders are not counted, so sub/inner.bin is
        // checked separately below. The order of iteration is unspecified, hence the sort.
        for (const auto& e : fs::directory_iterator(P)) {
            if (e.is_regular_file())
                remaining.push_back(e.path().filename().string());
        }
        std::sort(remaining.begin(), remaining.end());
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_TRUE(fs::exists(fs::path(P) / "sub/inner.bin"));  // never reached
        EXPECT_TRUE(fs::exists(outside));                        // never joined
    }
    // An empty folder name is rejected with an exception, so a missing path cannot turn into a
    // purge somewhere else.
    EXPECT_THROW(AppAndroid::CheckDownloadedFiles(""), ge::InvalidOperationException);
}

// The purge reaches only the downloaded-files folder: the preference store
// and the device id live beside it.
TEST_F(Device, ThePurgeSparesThePreferenceStore) {
    ge::PlayerPrefs::SetInt("KEY_USERINFO_COIN", 250);
    ge::PlayerPrefs::Save();
    // The result is dropped; the call is made so that the device id exists before the folder is
    // listed.
    ge::SystemInfo::deviceUniqueIdentifier();
    const fs::path root = ge::Application::persistentDataPath();
    // The root's entries are recorded before the purge, and each of them must still exist
    // afterwards, whatever its name.
    std::vector<fs::path> before;
    for (const auto& e : fs::directory_iterator(root))
        before.push_back(e.path());
    Put("downloaded.bin", "x");
    // No appfiles.txt was written, so this call takes the purge road, the widest deletion the
    // check can make.
    AppAndroid::CheckDownloadedFiles(P);
    EXPECT_FALSE(Has("downloaded.bin"));
    for (const fs::path& p : before)
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(ge::PlayerPrefs::GetInt("KEY_USERINFO_COIN"), 250);
}

TEST_F(Device, ConfigurationByVersion) {
    struct Case {
        const char* name;
        const char* builtInEngine;
        const char* builtInApp;
        const char* packageEngine;
        const char* packageApp;
        bool fromPackage;
        bool purgedAndReleased;
    };
    // The package's configuration is used when the engine versions count as equal and the
    // package's app version is not lower than the built-in one. With 0.0.1 on both sides the
    // package wins; with 0.0.2 built in and 0.0.1 packaged it loses. In each row, purge and
    // release happen exactly when the package is not used.
    const Case cases[] = {
        {"And-1.0.0 equals 1.0.0: the package's configuration", "And-1.0.0", "0.0.1", "1.0.0",
         "0.0.1", true, false},
        {"a newer package app version: the package's", "1.0.0", "0.0.1", "1.0.0", "0.0.2", true,
         false},
        {"different engine versions: purge, release, built-in", "1.0.0", "0.0.1", "2.0.0", "0.0.1",
         false, true},
        {"a lower package app version: purge, release, built-in", "1.0.0", "0.0.2", "1.0.0",
         "0.0.1", false, true},
        {"both: one purge, one release", "1.0.0", "0.0.2", "2.0.0", "0.0.1", false, true},
        {"1.10.0 equals 2.0.0 by the version rule", "1.10.0", "0.0.1", "2.0.0", "0.0.1", true,
         false},
    };
    // Writes an asset with the given versions and loads it. The value "from" holds the asset's own
    // path, so the values in force tell which configuration they came from. Both paths are written
    // again for each case.
    auto meta = [&](const std::string& path, const char* engine, const char* version) {
        WriteMeta(w.world, path, "Login", "<modules/>",
                  "<values><value key=\"from\" value=\"" + path + "\"/></values>",
                  std::string("<field name=\"m_engineVersion\">") + engine +
                      "</field><field name=\"m_appVersion\">" + version + "</field>");
        return ge::Resources::Load<AppMeta>(path);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is put back in each case, since a case that purges removes it. Whether it
        // survives shows that the purge really happened, not just that the flag was set.
        Put("downloaded.bin", "x");
        auto builtIn = meta("BuiltIn", c.builtInEngine, c.builtInApp);
        auto packaged = meta("Packaged", c.packageEngine, c.packageApp);
        auto package = std::make_shared<AssetPackageDev>();
        package->AddObjectLink(AssetObject::Of<AppMeta>("AppMeta", packaged));
        AppAndroid::ConfigurationChoice choice = app->ChooseConfiguration(builtIn, package);
        EXPECT_EQ(choice.meta, c.fromPackage ? packaged : builtIn);
        EXPECT_EQ(choice.fromPackage, c.fromPackage);
        EXPECT_EQ(choice.purged, c.purgedAndReleased);
        EXPECT_EQ(choice.packageReleased, c.purgedAndReleased);
        EXPECT_EQ(Has("downloaded.bin"), !c.purgedAndReleased);
        if (c.fromPackage)
            EXPECT_EQ(AppMeta::metas().at("from"), "Packaged");
        // The configuration values are reached through a static accessor, so they are dropped
        // here; otherwise the next case could read "from" as this one left it.
        AppMeta::UnLoad();
    }
    // A package without a configuration keeps the built-in one.
    auto builtIn = meta("BuiltIn", "1.0.0", "0.0.1");
    // The package has no object linked as "AppMeta", so there is no version to compare. The
    // built-in configuration stays and the downloaded files are not purged.
    auto choice = app->ChooseConfiguration(builtIn, std::make_shared<AssetPackageDev>());
    EXPECT_EQ(choice.meta, builtIn);
    EXPECT_FALSE(choice.purged);
}

TEST(StartUpPlugins, CreatePluginInstance) {
    // The outcome is reduced to one string, so a returned object, a null and an exception's text
    // can be compared in the same way.
    struct Case {
        const char* type;
        const char* made;  // "component", "plain", "null" or the error
    };
    const Case cases[] = {
        {"Tests.Startup.ComponentPlugin", "component"},
        {"Tests.Startup.PlainPlugin", "plain"},
        {"Tests.Startup.NoPlugin", "null"},
        {"Tests.Startup.Nope", "plugin with type: Tests.Startup.Nope is not exists!"},
    };
    ge::testing::World world;
    auto* host = ge::GameObject::Create("app");
    auto* dev = host->AddComponent<AppDev>();
    // The device app gets its own object, so a component plug-in made for it is not confused with
    // the one on the development app's object.
    auto* device = ge::GameObject::Create("device")->AddComponent<AppAndroid>();
    // The casts give both apps the common type that the list needs. Both loaders run through the
    // same cases and so must agree, down to the error text.
    for (IPluginLoader* loader :
         {static_cast<IPluginLoader*>(dev), static_cast<IPluginLoader*>(device)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            std::string made;
            std::shared_ptr<IPlugin> plugin;
            try {
                plugin = loader->CreatePluginInstance("name", "", "", c.type);
                // Null is tested first, since it means that the class was made but is no plug-in.
                // The cast to Component then tells an attached plug-in from a plain object.
                made = !plugin                                      ? "null"
                       : dynamic_cast<ge::Component*>(plugin.get()) ? "component"
                                                                    : "plain";
            } catch (const ge::SystemException& e) {
                made = e.what();
            }
            EXPECT_EQ(made, c.made);
        }
    }
    // A component plug-in already on the app's object is reused.
    auto* existing = host->GetComponent<ComponentPlugin>();
    ASSERT_TRUE(existing);
    // The loop has already made this plug-in on the host, so a second request must give the same
    // address. The cast is needed because the IPlugin part may lie at another address than the
    // component itself.
    EXPECT_EQ(dev->CreatePluginInstance("", "", "", "Tests.Startup.ComponentPlugin").get(),
              static_cast<IPlugin*>(existing));
}

// ---- the modules code

class ModulesCode : public ::testing::Test {
protected:
    void SetUp() override {
        holder = ge::GameObject::Create("res");
        res = holder->AddComponent<ResManager>();
        res->Load(nullptr,
                  {std::any(std::string(
                      "f1f2f3f4f5f6f7f8f9fafbfcfdfeff000102030405060708090a0b0c0d0e0f10"))});
        for (size_t i = 0; i < seed.size(); ++i)
            seed[i] = static_cast<uint8_t>(3 * i + 1);
        key = ModulesAssembly::PublicKeyOf(seed);
        // These four bytes are the ELF signature that marks a shared library on Android. The rest
        // is filler, so the bytes look like a library but cannot be loaded, which the loader test
        // uses.
        library.assign({0x7F, 'E', 'L', 'F'});
        library.resize(600, 0x42);
    }
    // Enciphers with the key set in SetUp. The loader is given the same res, so what this returns
    // can be deciphered there.
    std::vector<uint8_t> Encipher(const std::vector<uint8_t>& bytes) { return res->Encrypt(bytes); }

    ge::testing::World world;
    ge::GameObject* holder = nullptr;
    ResManager* res = nullptr;
    ModulesAssembly::PrivateKey seed{};
    ModulesAssembly::PublicKey key{};
    std::vector<uint8_t> library;
};

TEST_F(ModulesCode, TheSignatureCheck) {
    const std::vector<uint8_t> signedPackage = ModulesAssembly::Sign(library, seed);
    // Flips the lowest bit of one byte in a copy. The smallest possible change has to be noticed,
    // and the original stays intact for the other cases.
    auto tamper = [&](size_t at) {
        std::vector<uint8_t> t = signedPackage;
        t[at] ^= 1;
        return t;
    };
    auto truncated = signedPackage;
    truncated.pop_back();
    ModulesAssembly::PrivateKey otherSeed{};
    otherSeed.fill(9);
    // A refusal is matched as part of the exception's text, and an empty one means that Verify
    // must accept the bytes.
    struct Case {
        const char* name;
        std::vector<uint8_t> deciphered;
        const char* refusal;  // "" : accepted
    };
    // The tampered positions lie in different parts: 8 in the size, 20 in the signature, and 10
    // bytes past the header in the library. The last row is correctly signed but holds ten zero
    // bytes, which shows that a valid signature alone is not enough.
    const Case cases[] = {
        {"signed", signedPackage, ""},
        {"tampered library", tamper(ModulesAssembly::kHeaderSize + 10), "signature does not match"},
        {"tampered signature", tamper(20), "signature does not match"},
        {"tampered size", tamper(8), "does not match"},
        {"signed with another key", ModulesAssembly::Sign(library, otherSeed),
         "signature does not match"},
        {"unsigned: a bare shared library", library, "without a signature"},
        {"no envelope", std::vector<uint8_t>(100, 1), "not a signed modules package"},
        {"truncated", truncated, "does not match"},
        {"a signed file that is no library",
         ModulesAssembly::Sign(std::vector<uint8_t>(10, 0), seed), "not a shared library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string refusal;
        try {
            // Verify returns only the library, without the header, so the result must equal what
            // was signed. It is copied into a vector because spans have no equality operator.
            std::span<const uint8_t> lib = ModulesAssembly::Verify(c.deciphered, key);
            EXPECT_EQ(std::vector<uint8_t>(lib.begin(), lib.end()), library);
        } catch (const ModulesPackageException& e) {
            refusal = e.what();
        }
        if (*c.refusal == 0)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
    // The test's key must differ from the shipped one, and a package signed with the test seed
    // must be refused under the shipped key. The seed above therefore cannot sign code that the
    // app accepts.
    EXPECT_NE(ModulesAssembly::ShippedPublicKey(), key);
    EXPECT_THROW(ModulesAssembly::Verify(signedPackage, ModulesAssembly::ShippedPublicKey()),
                 ModulesPackageException);
}

// The device app's loader deciphers first: plain code never reaches the
// check, and a checked library that does not load is a clear error.
TEST_F(ModulesCode, TheLoaderRefusesPlainCode) {
    const std::vector<uint8_t> signedPackage = ModulesAssembly::Sign(library, seed);
    struct Case {
        const char* name;
        std::vector<uint8_t> delivered;
        const char* refusal;
    };
    // The rows follow the loader's steps: deciphering, then the signature, then loading the
    // library. Each row passes the steps before its own, so the text shows which step refused it.
    const Case cases[] = {
        {"plain: signed but not enciphered", signedPackage, "does not decipher"},
        {"plain: a bare library", library, "does not decipher"},
        {"enciphered but unsigned", Encipher(library), "without a signature"},
        {"enciphered and signed, not loadable", Encipher(signedPackage), "does not load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The call must throw in each row. If it returns, the next line records a failure,
            // because even the fully signed package holds no loadable library.
            AppAndroid::LoadModulesAssembly(*res, c.delivered, key);
            ADD_FAILURE() << "loaded";
        } catch (const ModulesPackageException& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
    EXPECT_GE(world.log().Count(ge::LogLevel::Error), std::size(cases));
    // Without code there is no module and no protocol class.
    auto* device = holder->AddComponent<AppAndroid>();
    // The class is registered in this program, yet the device app returns null, as it makes
    // modules only from loaded modules code. A protocol lookup gives null for the same reason.
    EXPECT_EQ(device->CreateModule("Tests.Startup.Login.LoginModule", "", "", false), nullptr);
    EXPECT_EQ(device->FindProtocolType(1001), nullptr);
}

}  // namespace
