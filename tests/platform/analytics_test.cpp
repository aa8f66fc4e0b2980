// The analytics component end to end: each C++ operation reaches its Java
// method with the argument kinds and values in order, read back from the
// JSON lines the Java side wrote.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/api.h"
#include "native_fixture.h"
#include "platform/native/umeng_app_plugin.h"

namespace platformtest {
namespace {

using nlohmann::json;
using PirnEngine::Native::EventMap;
using PirnEngine::Native::UMengAppPlugin;

// One table of calls drives the main test: it makes the calls in order, reads the lines back once
// and pairs line i with row i, so a row must write exactly one line. NowMillis and UtcMillis put
// the test's clock and a line's text on the same scale, milliseconds since 1970, so a recorded
// time can be bounded from both sides. The other tests cover the JSON text of an event map, a log
// that cannot be written, and the same component reached through the module facade.
long long NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Milliseconds since 1970 of a line's time ("2026-01-01T10:00:00.000Z"), or
// -1 when the text has another form.
long long UtcMillis(const std::string& text) {
    // Zeroed first, because sscanf fills just six of the fields and timegm reads the structure as
    // a whole.
    std::tm tm{};
    int ms = -1;
    char zone = 0;
    // The length test refuses trailing text, which sscanf would ignore. Eight conversions mean
    // that every field was read, the zone letter included.
    if (text.size() != 24 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms, &zone) != 8 ||
        zone != 'Z')
        return -1;
    // A tm counts years from 1900 and months from 0, so 2026-01 becomes 126 and 0.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm takes the fields as UTC, so the machine's time zone has no effect; mktime would shift
    // the result by it. Example: 2026-01-01T10:00:00.250Z gives 1767261600 * 1000 + 250 =
    // 1767261600250.
    return static_cast<long long>(timegm(&tm)) * 1000 + ms;
}

TEST_F(NativeTest, AnalyticsOperationsReachTheirJavaMethods) {
    auto analytics =
        std::dynamic_pointer_cast<UMengAppPlugin>(manager->GetNativeComponent("UMengAppPlugin"));
    // The cast gives null for a missing component or one of another type, and the test must stop
    // before the calls dereference it.
    ASSERT_TRUE(analytics);
    // The keys are not in alphabetical order, so a map that sorted them would fail the "sign" row.
    // The second value holds UTF-8 bytes outside ASCII, expected to arrive unescaped.
    const EventMap signIn = {{"signTimes", "3"}, {"day", "\xE5\x91\xA8\xE4\xB8\x80"}};

    // The kinds are kept beside the args because a JSON number does not tell a Java int from a
    // double. Rows without arguments spell out json::array(), since empty braces would make a JSON
    // null, which is not equal to an empty array.
    struct Case {
        std::function<void(UMengAppPlugin&)> call;
        const char* method;
        json kinds;
        json args;
    };
    // Overloads that share a Java name, such as the two __pay rows, are told apart by their kinds.
    const Case cases[] = {
        {[](auto& a) { a.Init(); }, "__init", json::array(), json::array()},
        {[](auto& a) { a.OnProfileSignIn("device-1"); },
         "__onProfileSignIn",
         {"String"},
         {"device-1"}},
        {[](auto& a) { a.OnProfileSignIn("device-1", "guest"); },
         "__onProfileSignIn",
         {"String", "String"},
         {"device-1", "guest"}},
        {[](auto& a) { a.OnProfileSignOff(); }, "__onProfileSignOff", json::array(), json::array()},
        {[](auto& a) { a.OnEvent("openview_shop_coin"); },
         "__onEvent",
         {"String"},
         {"openview_shop_coin"}},
        {[&](auto& a) { a.OnEvent("sign", signIn); },
         "__onEvent",
         {"String", "String"},
         {"sign", "{\"signTimes\":\"3\",\"day\":\"\xE5\x91\xA8\xE4\xB8\x80\"}"}},
        {[](auto& a) { a.OnEvent("empty", EventMap{}, 12); },
         "__onEvent",
         {"String", "String", "int"},
         {"empty", "{}", 12}},
        {[](auto& a) { a.SetCatchUncaughtExceptions(false); },
         "__setCatchUncaughtExceptions",
         {"boolean"},
         {false}},
        {[](auto& a) { a.ReportError("oops \"quoted\"\n"); },
         "__reportError",
         {"String"},
         {"oops \"quoted\"\n"}},
        {[](auto& a) { a.SetPlayerLevel(17); }, "__setPlayerLevel", {"int"}, {17}},
        {[](auto& a) { a.StartLevel("level-007"); }, "__startLevel", {"String"}, {"level-007"}},
        {[](auto& a) { a.FailLevel("level-007"); }, "__failLevel", {"String"}, {"level-007"}},
        {[](auto& a) { a.FinishLevel("level-008"); }, "__finishLevel", {"String"}, {"level-008"}},
        {[](auto& a) { a.Pay(0.99, 200.0, 1); },
         "__pay",
         {"double", "double", "int"},
         {0.99, 200.0, 1}},
        {[](auto& a) { a.Pay(4.99, "coin_1200", 2, 2.495, 1); },
         "__pay",
         {"double", "String", "int", "double", "int"},
         {4.99, "coin_1200", 2, 2.495, 1}},
        {[](auto& a) { a.Exchange(9.99, "USD", 2500.0, 3, "order-9"); },
         "__exchange",
         {"double", "String", "double", "int", "String"},
         {9.99, "USD", 2500.0, 3, "order-9"}},
        {[](auto& a) { a.Buy("item_add5", 2, 50.0); },
         "__buy",
         {"String", "int", "double"},
         {"item_add5", 2, 50.0}},
        {[](auto& a) { a.Use("item_add5", 1, 50.0); },
         "_use",
         {"String", "int", "double"},
         {"item_add5", 1, 50.0}},
        {[](auto& a) { a.Bonus(30.0, 1); }, "__bonus", {"double", "int"}, {30.0, 1}},
        {[](auto& a) { a.Bonus("item_bomb", 1, 0.0, 2); },
         "__bonus",
         {"String", "int", "double", "int"},
         {"item_bomb", 1, 0.0, 2}},
    };
    // Taken before the first call, while its partner is taken after the lines are read, so each
    // recorded time must fall between the two.
    const long long before = NowMillis();
    for (const Case& c : cases)
        c.call(*analytics);

    const std::vector<json> lines = AnalyticsLines();
    const long long after = NowMillis();
    // A missing or extra line would pair the later lines with the wrong rows, or index past the
    // table, so the test stops here.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].method);
        EXPECT_EQ(lines[i]["method"], cases[i].method);
        EXPECT_EQ(lines[i]["kinds"], cases[i].kinds);
        // Numbers compare by value here, so 200 would equal 200.0; the check of the kinds above
        // catches such a change of type.
        EXPECT_EQ(lines[i]["args"], cases[i].args);
        // Only the step between neighbours is checked, so the numbering may start anywhere.
        if (i > 0)
            EXPECT_EQ(lines[i]["seq"].get<int>(), lines[i - 1]["seq"].get<int>() + 1);
        // UTC of the call, to the millisecond.
        const std::string time = lines[i]["time"];
        // Text of another form gives -1, which then fails the lower bound below, so it needs no
        // check of its own.
        const long long at = UtcMillis(time);
        EXPECT_GE(at, before) << time;
        EXPECT_LE(at, after) << time;
    }
    // The item report is not a reference; the object was found once for all.
    EXPECT_EQ(analytics->refCount(), 1);
    EXPECT_EQ(JavaCalls("findNativeComponent:com.pirn.engine.umeng.UMengAppPlugin"), 1);
}

// Insertion order must survive: z stays ahead of a.
TEST(NativeAnalyticsMaps, JsonTextKeepsTheMapsOrder) {
    using PirnEngine::Native::EventMapJson;
    EXPECT_EQ(EventMapJson({}), "{}");
    EXPECT_EQ(EventMapJson({{"z", "1"}, {"a", "2"}}), "{\"z\":\"1\",\"a\":\"2\"}");
    // The byte 0xFF cannot occur in UTF-8. It comes out as the replacement character U+FFFD, bytes
    // EF BF BD, and the rest of the text is kept.
    EXPECT_EQ(EventMapJson({{"k", "bad \xFF"}}), "{\"k\":\"bad \xEF\xBF\xBD\"}");
}

TEST_F(NativeTest, AnalyticsWithoutADataFolderIsDroppedQuietly) {
    auto analytics =
        std::dynamic_pointer_cast<UMengAppPlugin>(manager->GetNativeComponent("UMengAppPlugin"));
    // A folder where the file should be: the Java side cannot write and says so.
    const auto folder = world.runtime().persistentDataPath();
    // The parent has to exist first, because create_directory makes a single level only.
    std::filesystem::create_directories(folder);
    std::filesystem::create_directory(folder / "analytics.jsonl");
    // Besides the log line expected below, the call has to return normally: an exception here
    // would fail the test.
    analytics->StartLevel("level-001");
    EXPECT_TRUE(world.log().Contains("UMengAppPlugin: __startLevel not recorded"));
}

// What the login module does at start-up, through the module facade: the
// whole chain from game code to the JSON line on disk.
class HostBehaviour : public PirnEngine::GBehavior {};

TEST_F(NativeTest, StartUpSignInThroughTheFacadeIsRecorded) {
    using PirnEngine::HotfixedObject;
    // The facade's lookup takes no manager argument, so the behaviour and the manager are put in
    // their shared places before GetNativeComponent is called.
    HotfixedObject::gbehavior = ge::GameObject::Create("Host")->AddComponent<HostBehaviour>();
    PirnEngine::InternalGobalDefine::nativeManager = manager;
    auto analytics = std::dynamic_pointer_cast<UMengAppPlugin>(
        HotfixedObject::GetNativeComponent("UMengAppPlugin"));
    ASSERT_TRUE(analytics);
    analytics->Init();
    analytics->OnProfileSignIn(ge::SystemInfo::deviceUniqueIdentifier());
    // These shared places outlive the test, so they are emptied before the fixture's objects go
    // away.
    PirnEngine::InternalGobalDefine::Clear();
    HotfixedObject::gbehavior.Reset();

    const std::vector<json> lines = AnalyticsLines();
    // Two lines for two calls: the lookup through the facade records nothing itself. The check
    // also guards the indexing below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["method"], "__init");
    EXPECT_EQ(lines[1]["method"], "__onProfileSignIn");
    EXPECT_EQ(lines[1]["args"], json::array({ge::SystemInfo::deviceUniqueIdentifier()}));
}

}  // namespace
}  // namespace platformtest
