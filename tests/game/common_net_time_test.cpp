// The network time: the Date header read strictly, the four addresses in
// turn, a retry every 2 s after any failure, the time cached and announced
// once, and a request that can never leave the timer waiting.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <any>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/i_app.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/events/event_dispatcher.h"
#include "framework/managers/data_cacher.h"
#include "framework/meta/app_meta.h"
#include "framework/modules/hotfixed_object.h"
#include "game/common/net_timer.h"
#include "game/common/time_util.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "net/plugin/net_hotfixed_object.h"
#include "net/plugin/network_plugin.h"

namespace {

using namespace RareDaros::Quillory::Common;
using PirnEngine::InternalGobalDefine;

// A local zone eight hours east of UTC for the whole test, without tzdata.
class ZoneEast8 {
public:
    // In a POSIX TZ string the number is what must be added to local time to get UTC, so CST-8
    // lies east of Greenwich, not west. tzset makes the C library take up the new value.
    ZoneEast8() {
        // The old value is copied into a string because the setenv below may invalidate the
        // pointer that getenv returned.
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
        setenv("TZ", "CST-8", 1);
        tzset();
    }
    // Puts the old zone back. An empty saved string means TZ was not set before, so it is removed
    // rather than set to nothing.
    ~ZoneEast8() {
        if (saved_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", saved_.c_str(), 1);
        tzset();
    }

private:
    std::string saved_;
};

TEST(NetTimeDate, OnlyTheExactFixedDateFormIsATime) {
    ZoneEast8 zone;
    // The header is in GMT and the expected ticks are local time: 08:49:37 plus eight hours is
    // 16:49:37. A parser that forgot the zone would be eight hours off.
    const int64_t expected = ge::DateTime(1994, 11, 6, 16, 49, 37).Ticks();
    EXPECT_EQ(TimeUtil::ParseDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    // The eight hours carry this time over midnight, and over the end of a leap February: 29 Feb
    // 23:59:59 becomes 1 Mar 07:59:59.
    EXPECT_EQ(TimeUtil::ParseDate("Thu, 29 Feb 2024 23:59:59 GMT"),
              ge::DateTime(2024, 3, 1, 7, 59, 59).Ticks());
    for (const char* bad : {
             "Sun 06 Nov 1994 08:49:37 GMT",     // no comma
             "Sun, 06 nov 1994 08:49:37 GMT",    // month in lower case
             "Sun, 06 Nov 08:49:37 GMT",         // fewer pieces
             "Sun, 06 Nov 1994 GMT",             // no time
             "Sun,  06 Nov 1994 08:49:37 GMT",   // an extra blank
             "Sun, 06 Nov 1994  08:49:37 GMT",   // another
             "Sun, 06 Nov 94 08:49:37 GMT",      // a two-digit year
             "Sun, 06 Nov 0000 08:49:37 GMT",    // year 0
             "Sun, 31 Nov 1994 08:49:37 GMT",    // no such day
             "Sun, 29 Feb 2023 08:49:37 GMT",    // not a leap year
             "Sun, 00 Nov 1994 08:49:37 GMT",    // day 0
             "Sun, 06 Nov 1994 24:00:00 GMT",    // hour out of range
             "Sun, 06 Nov 1994 08:60:00 GMT",    // minute out of range
             "Sun, 06 Nov 1994 08:49:37",        // no zone
             "Sun, 06 Nov 1994 08:49:37 GMT x",  // something after it
             "Sun, 06 Nov 1994 08:49 GMT",       // a short time
             "Sun, +6 Nov 1994 08:49:37 GMT",    // a sign
             "Sun, 06 Nov 1994 08:49:37 UTC",    // another zone
             "Sun, 06, Nov 1994 08:49:37 GMT",   // two commas
             "",
         }) {
        EXPECT_FALSE(TimeUtil::ParseDate(bad)) << bad;
    }
}

// An HTTP server on 127.0.0.1 that answers each request with the status and
// Date header that `answer` gives for its path ("" sends no Date).
class TimeServer {
public:
    // What to send back for one request. The defaults give a 200 without a Date header.
    struct Reply {
        int status = 200;
        std::string date;
        bool hang = false;  // read the request, never answer
    };
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns; its connection waits in the backlog until it is accepted. The
    // answer function is called on the server thread, not on the test's.
    explicit TimeServer(std::function<Reply(const std::string& path)> answer)
        : answer_(std::move(answer)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which makes the system pick a free one.
        // getsockname reads it back below, since url() needs the real number.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, in the constructor body, when all members exist, including those declared
        // after the thread.
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters: the flag is set first, then shutting the socket down wakes a blocked
    // accept so that the loop ends and the join can return. Only after the join may the list of
    // held sockets be read, because until then it belongs to the server thread.
    ~TimeServer() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
        for (int fd : hung_)
            ::close(fd);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy made under the lock, since the server thread may append at the same time.
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }

private:
    // Serves one connection after another on the server thread until accept fails. A request that
    // is to hang does not block the loop: its socket is set aside, left open, and the next
    // connection is accepted.
    void Serve() {
        while (!stop_) {
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                return;
            std::string request;
            char buffer[1024];
            // The request may arrive in pieces, so reading goes on until the blank line that ends
            // the headers, or until the client closes or an error occurs.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // Takes the text between the first two blanks: in "GET /1 HTTP/1.1" start is 4 and the
            // next blank is at 6, which gives "/1". If nothing was received, find gives npos,
            // start wraps to 0 and the path is empty.
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            {
                std::lock_guard lock(mutex_);
                // Recorded before the reply goes out, so a client that has its answer can rely on
                // its path being in the list. The tests compare the count right after an answer.
                paths_.push_back(path);
            }
            const Reply r = answer_(path);
            if (r.hang) {
                // Kept open on purpose: closing it would end the request at once, and the client's
                // own time limit would not be tested.
                hung_.push_back(fd);
                continue;
            }
            std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\n";
            if (!r.date.empty())
                out += "Date: " + r.date + "\r\n";
            // No body and a closing connection, so the client knows the reply is complete after
            // the headers.
            out += "Content-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    std::function<Reply(const std::string&)> answer_;
    int listen_ = -1;
    int port_ = 0;
    // Written by the destructor's thread and read by the server thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    std::vector<int> hung_;  // the server thread's own
};

class Host : public PirnEngine::GBehavior {};

// An app with fixed answers; only the meta changes, and a test may swap it while the app stays
// registered.
class MetaApp final : public PirnEngine::IApp {
public:
    std::shared_ptr<PirnEngine::AppMeta> meta() const override { return appMeta; }
    std::string AppName() const override { return "test"; }
    int AppId() const override { return 1; }
    std::string AppVersion() const override { return "1.0.0"; }
    std::string EngineVersion() const override { return "1.0.0"; }
    std::shared_ptr<PirnEngine::AppMeta> appMeta;
};

// A runtime with the framework's host, bus and data cache, the network
// plug-in, and an app meta whose four time addresses are /0 .. /3 of the
// server.
class NetTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The address index and the timer instance are static and survive from test to test.
        // Resetting both makes each test begin with /0.
        TimeUtil::useIndex = 0;
        NetTimer::DestroyInstance();
        std::string values;
        // The order of the keys sets the order of the paths: the first becomes /0, the last /3.
        // All of them lead to the local server by plain HTTP, whatever the key is called.
        const char* keys[] = {"time_url_google_https", "time_url_baidu_https", "time_url_google",
                              "time_url_baidu"};
        for (int i = 0; i < 4; ++i)
            values += std::string("<value key=\"") + keys[i] + "\" value=\"" +
                      server.url("/" + std::to_string(i)) + "\"/>";
        // The values file is written first, then the asset that refers to it by its resource path,
        // and only then is the asset loaded.
        world.WriteContent("Resources/T/values.xml", "<values>" + values + "</values>");
        world.WriteContent("Resources/T/AppMeta.asset.xml",
                           "<asset type=\"PirnEngine.AppMeta\">"
                           "<field name=\"m_valueMetasAsset\">T/values</field></asset>");
        app.appMeta = ge::Resources::Load<PirnEngine::AppMeta>("T/AppMeta");
        app.appMeta->Init();
        InternalGobalDefine::app = &app;
        ge::GameObject* go = ge::GameObject::Create("Engine");
        PirnEngine::HotfixedObject::gbehavior = go->AddComponent<Host>();
        bus = go->AddComponent<PirnEngine::EventDispatcher>();
        bus->Load(bus, {std::any(true)});
        InternalGobalDefine::eventDispatcher = bus;
        cache = go->AddComponent<PirnEngine::DataCacher>();
        cache->Load(cache, {});
        InternalGobalDefine::dataCacher = cache;
        plugin = go->AddComponent<PirnEngine::NetworkPlugin>();
        plugin->Load(nullptr);
        PirnEngine::NetHotfixedObject::network = plugin;
        // Counts each announcement of the time. It is subscribed here, after the bus is in place
        // and before a test starts the timer, so none can be missed.
        success = PirnEngine::HotfixedObject::Subscribe(
            std::string(NetTimer::kSuccessEvent),
            PirnEngine::MessageAction([this](const PirnEngine::EventMessagePtr&) { ++announced; }));
    }
    // The subscription and the timer go first, while the plug-in and the bus still exist. The
    // static pointers are cleared afterwards, because they refer to components of a world that is
    // destroyed with the fixture.
    void TearDown() override {
        success.Disconnect();
        NetTimer::DestroyInstance();
        plugin->UnLoad();
        PirnEngine::NetHotfixedObject::network = nullptr;
        PirnEngine::HotfixedObject::gbehavior = nullptr;
        InternalGobalDefine::Clear();
        PirnEngine::AppMeta::UnLoad();
    }
    // Steps until the timer has an answer for the request that is out.
    bool Answered() {
        // The instance is looked up on each step rather than captured, as a test may destroy and
        // recreate the timer. The result is false if the step limit is reached first.
        return world.StepUntil([] { return !NetTimer::instance().isGetting(); }, 3000);
    }

    // Declared first and so destroyed last: the zone holds for as long as the other members live.
    ZoneEast8 zone;
    ge::testing::World world;
    // Must stay declared before the server. Members are destroyed in reverse order, so the server
    // joins its thread before the function that the thread calls is gone.
    std::function<TimeServer::Reply(const std::string&)> answer = [](const std::string&) {
        return TimeServer::Reply{200, ""};
    };
    // The lambda reads the answer member on each request, so a test can replace the behaviour
    // without a new server. It should do so before starting the timer, since the call comes from
    // the server thread.
    TimeServer server{[this](const std::string& path) { return answer(path); }};
    MetaApp app;
    PirnEngine::EventDispatcher* bus = nullptr;
    PirnEngine::DataCacher* cache = nullptr;
    PirnEngine::NetworkPlugin* plugin = nullptr;
    ge::Connection success;
    int announced = 0;
};

TEST_F(NetTimeTest, FailuresRetryEveryTwoSecondsThroughTheFourAddressesInTurn) {
    // No Date, then an unusable one, then a bad month, then nothing at all.
    answer = [](const std::string& path) {
        // /0 and /3 fall through to the reply without a Date, so the four addresses cover a
        // missing header, plain garbage and a date with a wrong month.
        if (path == "/1")
            return TimeServer::Reply{200, "garbage"};
        if (path == "/2")
            return TimeServer::Reply{200, "Sun, 06 nov 1994 08:49:37 GMT"};
        return TimeServer::Reply{200, ""};
    };
    NetTimer& timer = NetTimer::instance();
    timer.StartGetNetTime();
    EXPECT_TRUE(timer.isGetting());
    // This second start must send nothing; otherwise the first round below would already count two
    // requests.
    timer.StartGetNetTime();  // one request at a time
    // Five rounds for four addresses, so that the last one shows the turn starting over at /0.
    for (size_t attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        // Stepped from the frame the request went out, so the 2 s count
        // from the frame its answer came in, however fast that was.
        ASSERT_TRUE(Answered());
        EXPECT_EQ(server.paths().size(), attempt);
        EXPECT_FALSE(timer.HasNetTime());
        // Nothing new before the 2 s are up, the next address after them.
        world.StepSeconds(1.9);
        EXPECT_EQ(server.paths().size(), attempt);
        EXPECT_FALSE(timer.isGetting());
        // Leaves the next request on its way, which is what the following round waits for.
        ASSERT_TRUE(world.StepUntil([&] { return timer.isGetting(); }, 12));
    }
    const std::vector<std::string> expected = {"/0", "/1", "/2", "/3", "/0"};
    // The loop ends with a sixth request already out, which the server thread may or may not have
    // recorded yet. Cutting the list to five keeps the comparison independent of that race.
    std::vector<std::string> first = server.paths();
    first.resize(5);
    EXPECT_EQ(first, expected);
    EXPECT_TRUE(world.log().Contains("**********获取时间失败**********"));
    EXPECT_TRUE(world.log().Contains("网络验证失败，请重新启动或检查网络设置"));

    // Stopping ends the retries; a new start goes on with the next address.
    ASSERT_TRUE(Answered());
    // The sixth answer is in and its retry is pending, so stopping has something to cancel. The 5
    // s below would be enough for two more retries.
    timer.StopGetNetTime();
    const size_t before = server.paths().size();
    world.StepSeconds(5);
    EXPECT_EQ(server.paths().size(), before);
    EXPECT_EQ(announced, 0);
}

TEST_F(NetTimeTest, AnErrorStatusWithAGoodDateIsTheTimeAnnouncedOnceAtTheNextUpdate) {
    // The status is an error but the date is good. The time is taken from the header alone, so
    // this counts as success.
    answer = [](const std::string&) {
        return TimeServer::Reply{404, "Sun, 06 Nov 1994 08:49:37 GMT"};
    };
    NetTimer& timer = NetTimer::instance();
    timer.StartGetNetTime();
    ASSERT_TRUE(world.StepUntil([&] { return timer.HasNetTime(); }, 600));
    EXPECT_FALSE(timer.isGetting());
    // Stored as local ticks, eight hours ahead of the GMT header.
    EXPECT_EQ(std::any_cast<int64_t>(cache->FindCachedData(NetTimer::kNetTimeKey)),
              ge::DateTime(1994, 11, 6, 16, 49, 37).Ticks());
    EXPECT_TRUE(std::any_cast<float>(cache->FindCachedData(NetTimer::kRealTimeKey)) >= 0);
    // The event is queued by the answer and published by the bus once.
    world.Step(2);
    EXPECT_EQ(announced, 1);
    // The clock runs on from the received time, so the result is checked against a window of 3 s
    // instead of one exact value.
    const std::optional<int64_t> now = NetTimer::NowTicks();
    ASSERT_TRUE(now);
    EXPECT_GE(*now, ge::DateTime(1994, 11, 6, 16, 49, 37).Ticks());
    EXPECT_LT(*now, ge::DateTime(1994, 11, 6, 16, 49, 40).Ticks());

    // Cached for the run: later starts ask nobody.
    timer.StartGetNetTime();
    world.StepSeconds(3);
    // The 3 s are longer than the retry interval, so a request or a retry caused by the second
    // start would show up here.
    EXPECT_EQ(server.paths().size(), 1u);
    EXPECT_EQ(announced, 1);
}

TEST_F(NetTimeTest, AServerThatNeverAnswersIsGivenUpAfterThreeSecondsForTheNextAddress) {
    answer = [](const std::string& path) {
        if (path == "/0")
            return TimeServer::Reply{200, "", true};
        return TimeServer::Reply{500, "Sun, 06 Nov 1994 08:49:37 GMT"};
    };
    NetTimer& timer = NetTimer::instance();
    // Measured in real time with a clock that cannot be set back, because the server's silence
    // lasts for real time too.
    const auto start = std::chrono::steady_clock::now();
    timer.StartGetNetTime();
    ASSERT_TRUE(world.StepUntil([&] { return !timer.isGetting(); }, 6000));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bounds leave room around the 3 s limit: a little below it for timing error, more above
    // it for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::milliseconds(5500));
    // Giving up counts as a failure like any other: no time is kept, and the retry after 2 s goes
    // to /1, whose date is accepted in spite of its status 500.
    EXPECT_FALSE(timer.HasNetTime());
    world.StepSeconds(2.1);
    ASSERT_TRUE(world.StepUntil([&] { return timer.HasNetTime(); }, 600));
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/0", "/1"}));
}

TEST_F(NetTimeTest, NoNetworkOrNoAddressIsAFailureThatIsRetriedNeverAWaitForever) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"no network plug-in", [] { PirnEngine::NetHotfixedObject::network = nullptr; }},
        {"nobody listening",
         [this] {
             // The old meta is released and unloaded before the new one is loaded in its place.
             // The new one has only the first key, pointing at a port where nobody listens; the
             // second attempt then asks for a key that has no address.
             app.appMeta.reset();
             world.WriteContent("Resources/U/values.xml",
                                "<values><value key=\"time_url_google_https\" "
                                "value=\"http://127.0.0.1:1/\"/></values>");
             world.WriteContent("Resources/U/AppMeta.asset.xml",
                                "<asset type=\"PirnEngine.AppMeta\">"
                                "<field name=\"m_valueMetasAsset\">U/values</field></asset>");
             PirnEngine::AppMeta::UnLoad();
             app.appMeta = ge::Resources::Load<PirnEngine::AppMeta>("U/AppMeta");
             app.appMeta->Init();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh timer and index 0 make the case begin with the first key, the only one that the
        // second case defines.
        NetTimer::DestroyInstance();
        TimeUtil::useIndex = 0;
        c.spoil();
        // The counts below must cover this case alone.
        world.log().Clear();
        NetTimer& timer = NetTimer::instance();
        timer.StartGetNetTime();
        ASSERT_TRUE(Answered());
        EXPECT_FALSE(timer.HasNetTime());
        EXPECT_TRUE(world.log().Contains("**********获取时间失败**********"));
        // An offline device is not an error: warnings, the cause then the failure.
        EXPECT_EQ(world.log().Count(ge::LogLevel::Warning), 2u);
        EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
        // And again 2 s later.
        world.StepSeconds(2.1);
        ASSERT_TRUE(Answered());
        // Lines are counted here because Contains would be satisfied by the first failure; two
        // show that the retry took place and failed as well.
        int failures = 0;
        for (const std::string& line : world.log().lines())
            failures += line.find("**********获取时间失败**********") != std::string::npos ? 1 : 0;
        EXPECT_EQ(failures, 2);
        EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
        // Stopped before the plug-in is put back; a retry still pending could otherwise reach the
        // server and break the last check.
        timer.StopGetNetTime();
        PirnEngine::NetHotfixedObject::network = plugin;
    }
    // Neither case may have got through to the server, not even the first, whose addresses still
    // point at it.
    EXPECT_TRUE(server.paths().empty());
}

}  // namespace
