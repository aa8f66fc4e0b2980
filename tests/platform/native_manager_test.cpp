// The native manager over the real JVM: the component registry and its
// counts, the pause relays, the clipboard and the URI entry point.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gameengine/core/class_registry.h"
#include "native_fixture.h"
#include "platform/native/native_component.h"
#include "platform/native/umeng_app_plugin.h"

namespace platformtest {
namespace {

using PirnEngine::INativeComponent;
using PirnEngine::NativeManager;

// A component that records its loads and counts how many were made.
class Counting final : public PirnEngine::Native::NativeComponent {
public:
    // The counter is static, so it keeps growing across rows and tests in one process. A test
    // reads it beforehand and checks the difference, not the number itself.
    Counting() { ++made; }
    // Keeps each config in the order of the calls, so the list shows both how often a component
    // was loaded and with what.
    void Load(const std::string& config) override { loads.push_back(config); }
    std::vector<std::string> loads;
    static inline int made = 0;
};
// A request gives only the short name "Counting"; the manager looks it up under the
// "PirnEngine.Native." prefix, so the registered name has to carry it.
GE_REGISTER(Counting, "PirnEngine.Native.Counting");

// Registered under the same prefix but not derived from NativeComponent: the lookup succeeds and
// the request has to fail on the type instead.
class NotAComponent : public PirnEngine::GObject {};
GE_REGISTER(NotAComponent, "PirnEngine.Native.NotAComponent");

TEST_F(NativeTest, OnlyTheCreatingRequestCountsAndOneUnloadReleases) {
    // Each row: the requests made, in order, then what the registry shows.
    struct Case {
        const char* what;
        std::function<void(NativeManager&)> requests;
        // Read after the test has made one more plain request of its own to reach the object. A
        // value of 1 therefore means that neither the repeats nor that last request were counted.
        int refCount;
        // The test's own extra request must add nothing here: in the first row three plain
        // requests leave a single load.
        std::vector<std::string> loads;
    };
    const Case cases[] = {
        {"two plain requests",
         [](NativeManager& m) {
             m.GetNativeComponent("Counting");
             m.GetNativeComponent("Counting");
         },
         1,
         {""}},
        {"a configured request on a fresh registry loads twice",
         [](NativeManager& m) { m.GetNativeComponent("Counting", "cfg"); },
         1,
         {"cfg", "cfg"}},
        {"later configured requests load again, uncounted",
         [](NativeManager& m) {
             m.GetNativeComponent("Counting");
             m.GetNativeComponent("Counting", "a");
             m.GetNativeComponent("Counting", "b");
         },
         1,
         {"", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture clears the Java counts only once, when it is built. Each row expects exactly
        // one unload call, so the counts start again here.
        ge::java::JavaClass("com.pirn.engine.Native").CallStatic("resetCallCounts");
        const int madeBefore = Counting::made;
        c.requests(*manager);
        // This shared pointer keeps the object alive after the manager lets go of it, which the
        // checks after the unload depend on.
        auto held = std::dynamic_pointer_cast<Counting>(manager->GetNativeComponent("Counting"));
        ASSERT_TRUE(held);
        EXPECT_EQ(Counting::made, madeBefore + 1);
        EXPECT_EQ(held->refCount(), c.refCount);
        EXPECT_EQ(held->loads, c.loads);

        // One unload releases it however often it was asked for, and tells Java.
        manager->UnLoadNativeComponent("Counting");
        EXPECT_TRUE(NativeManager::components().empty());
        EXPECT_EQ(JavaCalls("unloadNativeComponent:Counting"), 1);
        // The holder's object is not destroyed under it.
        EXPECT_EQ(held->refCount(), 0);
        held->Load("still usable");
        EXPECT_EQ(held->loads.back(), "still usable");
        // The next request makes a new one.
        auto next = manager->GetNativeComponent("Counting");
        // Comparing addresses proves something only because `held` still owns the old object, so
        // its memory cannot have been reused for the new one.
        EXPECT_NE(next.get(), held.get());
        EXPECT_EQ(Counting::made, madeBefore + 2);
        // The next row needs an empty registry. With a component left in it, the row's first
        // request would find that one, and `made` would not rise by one.
        manager->UnLoadNativeComponent("Counting");
    }
}

TEST_F(NativeTest, AFamilyIsMadeByItsGetComponentAndSharedUntilReleased) {
    auto first = manager->GetNativeComponent("UMengAppPlugin");
    auto second = manager->GetNativeComponent("UMengAppPlugin");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_NE(dynamic_cast<PirnEngine::Native::UMengAppPluginAnd*>(first.get()), nullptr);
    manager->UnLoadNativeComponent("UMengAppPlugin");
    EXPECT_EQ(JavaCalls("unloadNativeComponent:UMengAppPlugin"), 1);
    // This request registers a fresh component, which is why another unload follows before the
    // desktop variant is asked for.
    EXPECT_NE(manager->GetNativeComponent("UMengAppPlugin"), first);

    // The desktop variant on another platform.
    PirnEngine::Native::SetRunningPlatform(PirnEngine::Runtime::Windows);
    // A component already registered is handed out again as it is, so the Android one has to go
    // before the platform can decide what is made.
    manager->UnLoadNativeComponent("UMengAppPlugin");
    auto desktop = manager->GetNativeComponent("UMengAppPlugin");
    // Put back before the check, for whatever runs next. The component is already made, so its
    // type no longer depends on the setting.
    PirnEngine::Native::SetRunningPlatform(PirnEngine::Runtime::Android);
    EXPECT_NE(dynamic_cast<PirnEngine::Native::UMengAppPluginWin*>(desktop.get()), nullptr);
}

TEST_F(NativeTest, RequestErrorsNameTheFullTypeAndRegisterNothing) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"Nope", "NativeComponent : PirnEngine.Native.Nope is not exists!"},
        {"NotAComponent",
         "NativeComponent : PirnEngine.Native.NotAComponent is not a NativeComponent!"},
    };
    for (const Case& c : cases) {
        try {
            manager->GetNativeComponent(c.name);
            // Reached only when the request returns normally. An exception of another type is not
            // caught here and fails the test through the framework.
            ADD_FAILURE() << c.name;
        } catch (const ge::SystemException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The failed request must not leave an entry behind, or a later request for the name would
        // find it.
        EXPECT_TRUE(NativeManager::components().empty());
    }
    // Unloading a name that was never requested neither throws nor calls Java.
    manager->UnLoadNativeComponent("NeverAsked");
    EXPECT_EQ(JavaCalls("unloadNativeComponent:NeverAsked"), 0);
}

TEST_F(NativeTest, UnloadReleasesEveryComponentOnce) {
    manager->GetNativeComponent("Counting");
    manager->GetNativeComponent("SplashPlugin");
    manager->UnLoad();
    EXPECT_TRUE(NativeManager::components().empty());
    EXPECT_EQ(JavaCalls("unloadNativeComponent:Counting"), 1);
    EXPECT_EQ(JavaCalls("unloadNativeComponent:SplashPlugin"), 1);
    // A second unload finds an empty registry and tells Java nothing, so the count stays at 1. The
    // fixture's destructor relies on this, as it unloads once more.
    manager->UnLoad();
    EXPECT_EQ(JavaCalls("unloadNativeComponent:Counting"), 1);
}

TEST_F(NativeTest, PauseCallbackRegisteredTwiceAndRemovedOnceRunsOnce) {
    manager->DoApplicationPause();  // no listener: nothing
    int runs = 0;
    ge::Action<> onPause = [&runs] { ++runs; };
    manager->RegisterApplicationPauseCallback(onPause);
    manager->RegisterApplicationPauseCallback(onPause);
    manager->DoApplicationPause();
    // The same callback is kept twice and runs twice. Removing it takes away one registration
    // only, so the next pause adds one run: 2 + 1 = 3.
    EXPECT_EQ(runs, 2);
    manager->UnRegisterApplicationPauseCallback(onPause);
    manager->DoApplicationPause();
    EXPECT_EQ(runs, 3);
    manager->UnRegisterApplicationPauseCallback(onPause);
    manager->UnRegisterApplicationPauseCallback(onPause);  // absent: nothing
    manager->DoApplicationPause();
    EXPECT_EQ(runs, 3);
}

TEST_F(NativeTest, ClipboardGoesThroughTheJavaSide) {
    // The last character lies outside ASCII and takes three bytes in UTF-8, so the comparison also
    // covers the text conversion in both directions.
    manager->CopyClipboardString("copied \xE2\x9C\x93");
    EXPECT_EQ(manager->GetClipboardString(), "copied \xE2\x9C\x93");
    EXPECT_EQ(JavaCalls("copyToClipboard"), 1);
    EXPECT_EQ(JavaCalls("getClipboardString"), 1);
}

TEST_F(NativeTest, UriEntryChecksLengthAndDecodesUtf8) {
    std::vector<nlohmann::json> heard;
    // Kept in a variable because the same callback is handed over again to unregister it.
    NativeManager::UriCallback listener = [&](const nlohmann::json& v) { heard.push_back(v); };
    manager->RegisterUriCallback(listener);

    // The bytes after the closing brace are not JSON, so parsing works only if the manager stops
    // at the length it is given: 9 bytes up to the text, 6 of text and 2 to close make 17.
    const std::string good = "{\"text\":\"\xE4\xB8\xAD\xE6\x96\x87\"} trailing";
    const int goodLength = static_cast<int>(good.find(" trailing"));
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte.
    const char* notUtf8 = "{\"a\":\"\xC3\x28\"}";
    struct Case {
        const char* what;
        const char* data;
        int length;
        bool delivered;
    };
    const Case cases[] = {
        {"the length given, not the buffer's", good.c_str(), goodLength, true},
        {"not JSON", "not json", 8, false},
        {"a null buffer", nullptr, 4, false},
        {"a negative length", good.c_str(), -1, false},
        {"no text", good.c_str(), 0, false},
        {"beyond the limit", good.c_str(), NativeManager::kMaxUriLength + 1, false},
        {"bytes that are not UTF-8", notUtf8, static_cast<int>(std::strlen(notUtf8)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        world.log().Clear();
        manager->OnUriCallback(c.data, 0, c.length);
        EXPECT_EQ(heard.size(), c.delivered ? 1u : 0u);
        // A refused input is reported in the log and not by an exception, so exactly one of
        // delivery and log entry is expected per row.
        EXPECT_EQ(world.log().Contains("uri error: "), !c.delivered);
    }
    heard.clear();
    // The middle argument is no offset into the data: from byte 7 on the text begins with a colon
    // and would not parse, yet the whole object arrives.
    manager->OnUriCallback(good.c_str(), 7, goodLength);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]["text"], "\xE4\xB8\xAD\xE6\x96\x87");

    // A listener's own error is caught and logged too.
    manager->UnRegisterUriCallback(listener);
    manager->RegisterUriCallback(
        [](const nlohmann::json&) { throw ge::ArgumentException("boom"); });
    world.log().Clear();
    // The input is valid JSON of two bytes, so the logged error can only come from the listener.
    manager->OnUriCallback("{}", 0, 2);
    EXPECT_TRUE(world.log().Contains("uri error: boom"));
}

}  // namespace
}  // namespace platformtest
