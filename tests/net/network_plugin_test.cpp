// The network plug-in and the module network facade against a loopback
// frame server: request and response matching, time-outs ageing over
// frames, the lanes, listeners, named events, unloading.

#include <gtest/gtest.h>

#include "framework/core/internal_gobal_define.h"
#include "framework/events/event_message.h"
#include "gameengine/core/api.h"
#include "net/plugin/net_hotfixed_object.h"
#include "net/plugin/network_plugin.h"
#include "net/tcp/net_state.h"
#include "support.h"

namespace {

using namespace PirnEngine;
using namespace nettest;
namespace proto = RareDaros::Quillory::Protocol;
using Ints = std::vector<int>;

proto::P101 Reply(const std::string& text) {
    proto::P101 r;
    r.set_text(text);
    return r;
}

// The plug-in loaded on its own object, connected to a frame server that
// answers the protocols in `answered` with a P101 whose text names the id.
class Plugin : public ::testing::Test {
protected:
    // Loads the plug-in, then binds the four intercepts to the vectors that tests compare. The
    // server's answer keeps to one convention that the tests rely on: the response id is the
    // request id plus one, so request 100 comes back as id 101 with the text "100".
    void SetUp() override {
        RegisterSampleProtocol();
        server = std::make_unique<FrameServer>([this](const FrameServer::Request& r) {
            // The handler is called by the frame server while the test edits the set, so both
            // sides take the same mutex.
            std::lock_guard lock(mutex);
            if (!answered.count(r.protocol))
                return Bytes{};
            return ResponseFrame(r.seq, r.protocol + 1,
                                 Serialize(Reply(std::to_string(r.protocol))));
        });
        plugin = net.Add<NetworkPlugin>("network");
        plugin->Load(nullptr);
        static_cast<NetSerializer*>(plugin->serializer())->SetProtoHead(kProtoHead);
        plugin->BindProtocolRequestIntercept([this](int id) { requestHook.push_back(id); });
        plugin->BindProtocolResponseIntercept([this](int id) { responseHook.push_back(id); });
        plugin->BindProtocolLostIntercept([this](int id) { lostHook.push_back(id); });
        plugin->BindConnectIntercept([this](int s) { connectHook.push_back(s); });
    }
    // Unloads before the fixture's members go, because the intercepts bound in SetUp write into
    // its vectors. The pointer is null after a test that destroyed the plug-in's object itself.
    void TearDown() override {
        if (plugin)
            plugin->UnLoad();
    }
    // Waits in real time (no frames) until the worker has queued the lanes.
    bool WaitLanes(size_t socket, size_t http) {
        // Polls up to 2000 times with a sleep of 1 ms, so it gives up after two seconds or
        // somewhat more. Both sizes must match exactly at the same poll; a lane that holds more
        // than asked for counts as not ready.
        for (int i = 0; i < 2000; ++i) {
            if (plugin->socketLaneSize() == socket && plugin->httpLaneSize() == http)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    void AnswerIds(std::initializer_list<int> ids) {
        std::lock_guard lock(mutex);
        answered.insert(ids);
    }
    // Looks for state 1 anywhere in connectHook, so it suits one call a test: a second call would
    // be satisfied by the old entry. It then waits for the server to hold the client, so that a
    // test can push frames with server->Send straight away. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void Connect() {
        plugin->Connect("127.0.0.1", server->port(), {});
        ASSERT_TRUE(net.StepUntil([&] {
            return std::find(connectHook.begin(), connectHook.end(), 1) != connectHook.end();
        }));
        ASSERT_TRUE(server->WaitClients(1));
    }
    // Records what a listener of `id` hears: the P101 text, or "null".
    void Listen(int id) {
        plugin->Register(id, [this, id](const NetObject& o) {
            heard.push_back(std::to_string(id) + ":" +
                            (o.isNull()            ? "null"
                             : o.As<proto::P101>() ? o.As<proto::P101>()->text()
                                                   : "?"));
            // Stored in step with `heard`, so frames[i] is the frame in which heard[i] arrived.
            // Tests subtract these to prove how publications are spread.
            frames.push_back(ge::Time::frameCount());
        });
    }
    // Encodes a request without a message. The bytes are copied out before Release, since the
    // stream must not be read once it is given back.
    Bytes Frame(int protocol) {
        auto s = plugin->Encode(protocol, nullptr, nullptr);
        Bytes b = s->ToArray();
        s->Release();
        return b;
    }

    NetWorld net;
    std::unique_ptr<FrameServer> server;
    // A test that destroys the plug-in's object must set this to null, or TearDown would call into
    // a dead object.
    NetworkPlugin* plugin = nullptr;
    std::mutex mutex;
    // Request ids the server answers; a request for an id outside the set gets an empty reply from
    // the handler. Guarded by `mutex`.
    std::set<int> answered;
    Ints requestHook, responseHook, lostHook, connectHook;
    std::vector<std::string> heard;
    Ints frames;
};

TEST_F(Plugin, ConnectingRestartsTheNetAndReportsEveryState) {
    Connect();
    // StartNet's StopNet, then its time-out check restart, then the attempt.
    EXPECT_EQ(connectHook, (Ints{5, 5, 3, 1}));
    EXPECT_TRUE(plugin->isRunning());
}

// Runs each way of sending against each kind of answer. Tracked and NoMask both leave a pending
// request and differ only in the request hook; Undirection leaves none, so its answer reaches the
// listener without the response hook. When a request is lost, the response hook still gets the
// request id 100, the lost hook gets the response id 101, and the listener of 101 is called with
// null.
TEST_F(Plugin, ResponsesMatchTheirRequestsAndLostOnesTimeOut) {
    enum class Kind { Tracked, NoMask, Undirection };
    enum class Answer { Now, Never, Late };
    struct Case {
        const char* name;
        Kind kind;
        Answer answer;
        Ints request, response, lost;
        std::vector<std::string> heard;
    } cases[] = {
        {"tracked, answered", Kind::Tracked, Answer::Now, {100}, {100}, {}, {"101:100"}},
        {"tracked, lost", Kind::Tracked, Answer::Never, {100}, {100}, {101}, {"101:null"}},
        {"tracked, answered late",
         Kind::Tracked,
         Answer::Late,
         {100},
         {100},
         {101},
         {"101:null", "101:100"}},
        {"no mask, answered", Kind::NoMask, Answer::Now, {}, {100}, {}, {"101:100"}},
        {"no mask, lost", Kind::NoMask, Answer::Never, {}, {100}, {101}, {"101:null"}},
        {"undirected, answered", Kind::Undirection, Answer::Now, {}, {}, {}, {"101:100"}},
        {"undirected, unanswered", Kind::Undirection, Answer::Never, {}, {}, {}, {}},
    };
    Connect();
    Listen(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one connection and one listener, so what the last case recorded has to
        // go before the next one sends.
        requestHook.clear();
        responseHook.clear();
        lostHook.clear();
        heard.clear();
        {
            std::lock_guard lock(mutex);
            answered.clear();
        }
        // Done before the send, because the server consults the set when the request arrives.
        if (c.answer == Answer::Now)
            AnswerIds({100});
        const Bytes frame = Frame(100);
        const int length = static_cast<int>(frame.size());
        switch (c.kind) {
            case Kind::Tracked:
                plugin->Send(100, frame.data(), length);
                break;
            case Kind::NoMask:
                plugin->SendNoMask(100, frame.data(), length);
                break;
            case Kind::Undirection:
                plugin->SendUndirection(100, frame.data(), length);
                break;
        }
        // No frame has been stepped since the send, so a tracked request still counts as pending
        // even if the server has answered already.
        EXPECT_EQ(plugin->RequestProtocolCount(), c.kind == Kind::Undirection ? 0 : 1);
        // Past the 3-second time-out in frame time.
        net.StepUntil([&] { return false; }, 200);
        // The 200 frames above are about 3.3 seconds at 60 frames a second, so the null has been
        // delivered by now. The late answer finds no pending request, yet it is still published:
        // `heard` grows from one entry to two while the hooks stay as they were.
        if (c.answer == Answer::Late) {
            server->Send(ResponseFrame(1, 101, Serialize(Reply("100"))));
            ASSERT_TRUE(net.StepUntil([&] { return heard.size() == 2; }));
        }
        EXPECT_EQ(plugin->RequestProtocolCount(), 0);
        EXPECT_EQ(requestHook, c.request);
        EXPECT_EQ(responseHook, c.response);
        EXPECT_EQ(lostHook, c.lost);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(Plugin, LostRequestsAreReportedOneAFrameAndTimeScaleZeroStopsTheClock) {
    Connect();
    Listen(101);
    Listen(103);
    const Bytes a = Frame(100), b = Frame(102);
    // Stopped before the sends, so that the three requests gather no age at all until the scale is
    // set back to 1.
    ge::Time::SetTimeScale(0);
    plugin->Send(100, a.data(), static_cast<int>(a.size()));
    plugin->Send(102, b.data(), static_cast<int>(b.size()));
    plugin->Send(100, a.data(), static_cast<int>(a.size()));
    const int sent = ge::Time::frameCount();
    // At 60 frames a second 400 frames would be well over six seconds, twice the time-out, so only
    // the stopped clock can keep lostHook empty.
    net.Step(400);
    EXPECT_TRUE(lostHook.empty()) << "no frame time passed";
    ge::Time::SetTimeScale(1);
    const int resumed = ge::Time::frameCount();
    ASSERT_TRUE(net.StepUntil([&] { return lostHook.size() == 3; }, 400));
    // The losses come in sending order, each as request id plus one: 100, 102, 100 become 101,
    // 103, 101.
    EXPECT_EQ(lostHook, (Ints{101, 103, 101}));
    ASSERT_EQ(frames.size(), 3u);
    // All three requests expire together, so the gaps of exactly one frame come from the limit of
    // one report a frame, not from their ages.
    EXPECT_EQ(frames[1], frames[0] + 1);
    EXPECT_EQ(frames[2], frames[1] + 1);
    // About three seconds of frames after the clock ran again.
    EXPECT_NEAR(frames[0] - resumed, 180, 3);
    // The frame counter goes on while the time scale is zero; only the scaled time stands still.
    EXPECT_GT(resumed, sent);
    EXPECT_TRUE(net.log().Contains(">>> 没有收到消息: 103!"));
}

TEST_F(Plugin, TwoPendingRequestsOfOneIdAreMatchedOldestFirst) {
    Connect();
    Listen(101);
    const Bytes a = Frame(100);
    plugin->Send(100, a.data(), static_cast<int>(a.size()));
    // Puts about one second between the ages of the two requests, so that they cannot expire
    // together.
    net.Step(60);
    plugin->Send(100, a.data(), static_cast<int>(a.size()));
    // A single answer for id 101 may settle just one of the two requests, which leaves a count of
    // 1.
    server->Send(ResponseFrame(1, 101, Serialize(Reply("first"))));
    ASSERT_TRUE(net.StepUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(plugin->RequestProtocolCount(), 1);
    // The newer one times out about three seconds after it was sent.
    ASSERT_TRUE(net.StepUntil([&] { return lostHook.size() == 1; }, 400));
    EXPECT_EQ(heard, (std::vector<std::string>{"101:first", "101:null"}));
}

TEST_F(Plugin, EachLanePublishesAtMostOneResponseAFrame) {
    Connect();
    Listen(101);
    int httpLane = 0;
    plugin->Register(0, [&](const NetObject& o) {
        EXPECT_TRUE(o.isNull());
        // Stored negative so that this lane's entries can be told from those of Listen, which
        // share the vector.
        frames.push_back(-ge::Time::frameCount());
        ++httpLane;
    });
    server->Send(Concat({ResponseFrame(1, 101, Serialize(Reply("a"))), ResponseFrame(2, 0, {}),
                         ResponseFrame(3, 101, Serialize(Reply("b"))),
                         ResponseFrame(4, 101, Serialize(Reply("c")))}));
    // No frame runs during this wait, so all four responses are queued before the first
    // publication. Otherwise the frame numbers checked below would depend on when the bytes
    // arrived.
    ASSERT_TRUE(WaitLanes(3, 1));
    ASSERT_TRUE(net.StepUntil([&] { return heard.size() == 3 && httpLane == 1; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"101:a", "101:b", "101:c"}));
    // Socket publications in three successive frames; the id-0 frame in the
    // HTTP step of the first of them, without the receive line.
    ASSERT_EQ(frames.size(), 4u);
    // If the first socket response is published in frame n, the vector reads n, -n, n+1, n+2.
    EXPECT_EQ(frames[1], -frames[0]);
    EXPECT_EQ(frames[2], frames[0] + 1);
    EXPECT_EQ(frames[3], frames[0] + 2);
    EXPECT_FALSE(net.log().Contains("Net ===> 收到Net消息： cmd: 0"));
    EXPECT_TRUE(net.log().Contains("Net ===> 收到Net消息： cmd: 101"));
}

TEST_F(Plugin, ListenersRegisterOnceAndMayUnregisterThemselves) {
    Connect();
    Ints calls;
    NetListener once([&](const NetObject&) { calls.push_back(1); });
    // The same listener is registered twice on purpose; the second call must not make it run twice
    // for one response.
    plugin->Register(101, once);
    plugin->Register(101, once);
    // Declared before it is assigned because the lambda captures it by reference and needs the
    // finished handle to unregister itself.
    NetListener self;
    self = NetListener([&](const NetObject&) {
        calls.push_back(2);
        plugin->UnRegister(101, self);
    });
    plugin->Register(101, self);
    plugin->Register(101, [&](const NetObject&) { calls.push_back(3); });
    // The last frame has an id without a listener. The socket lane keeps its order, so the log
    // line for 201 proves that both publications of 101 are over.
    server->Send(
        Concat({ResponseFrame(1, 101, {}), ResponseFrame(2, 101, {}), ResponseFrame(3, 201, {})}));
    ASSERT_TRUE(net.StepUntil(
        [&] { return net.log().Contains("Protocol: 201 response callback is not exists!"); }));
    // The self-removal makes the listener after it miss that publication.
    EXPECT_EQ(calls, (Ints{1, 2, 1, 3}));
}

TEST_F(Plugin, AListenersErrorEndsItsPublicationOnly) {
    Connect();
    // The exception must stay within the publication of 101: its message is logged, and the
    // response for 201 behind it is still delivered.
    plugin->Register(101, [](const NetObject&) { throw ge::SystemException("listener broke"); });
    Listen(201);
    server->Send(Concat({ResponseFrame(1, 101, {}), ResponseFrame(2, 201, {})}));
    ASSERT_TRUE(net.StepUntil([&] { return heard.size() == 1; }));
    EXPECT_TRUE(net.log().Contains("listener broke"));
}

TEST_F(Plugin, SerializerCallbacksComeFromTheirEventAndAWrongTypeUnbinds) {
    Connect();
    Listen(101);
    // Posts the callback wrapped in std::any, so a value of any type can be put under the key; the
    // type is checked only on the receiving side.
    auto bind = [&](std::any finder) {
        auto m = EventMessage::Get("network.serializer.bindcallbacks");
        (*m)["ProtoTypeFinder"] = std::move(finder);
        net.bus->PostSync(m);
    };
    // A finder of the right type: every id decodes as P101.
    bind(ProtoTypeFinder([](int) { return proto::P101::descriptor(); }));
    server->Send(ResponseFrame(1, 101, Serialize(Reply("found"))));
    ASSERT_TRUE(net.StepUntil([&] { return heard.size() == 1; }));
    // Anything else in its place leaves no finder: the next frame cannot be
    // decoded and the connection closes.
    bind(std::string("not a finder"));
    server->Send(ResponseFrame(2, 101, Serialize(Reply("lost"))));
    // The receive thread marks the connection down before it reports why,
    // so wait for both.
    ASSERT_TRUE(net.StepUntil([&] {
        // Both conditions are polled together, since either one may become true a moment before
        // the other.
        return !plugin->IsConnect() && net.log().Contains("ProtocolType for id: 101 is not exist!");
    }));
    EXPECT_EQ(heard, (std::vector<std::string>{"101:found"}));
}

TEST_F(Plugin, ConfigCallbacksFillTheBridgesAndTheTypeAdapter) {
    auto m = EventMessage::Get("network.configcallbacks");
    (*m)["GetTypeBrige"] = ge::Func<ProtoType, const std::string&>([](const std::string& name) {
        // Knows one name only, which is why guidType is set below while uriType stays null.
        return name == "System.Guid" ? proto::P200::descriptor() : nullptr;
    });
    (*m)["CreateInstanceBrige"] = 42;  // not a bridge: stays empty
    net.bus->PostSync(m);
    EXPECT_EQ(plugin->guidType(), proto::P200::descriptor());
    EXPECT_EQ(plugin->uriType(), nullptr);
    EXPECT_EQ(NetworkPlugin::typeAdapter(), plugin);
    // The 42 was not accepted as a bridge, so the call finds none and throws instead of returning
    // null.
    EXPECT_THROW(plugin->CreateInstance(nullptr), ge::NullReferenceException);
    plugin->UnLoad();
    EXPECT_EQ(NetworkPlugin::typeAdapter(), nullptr);
    // Puts the plug-in back into the loaded state before TearDown unloads it.
    plugin->Load(nullptr);
}

// UnLoad stops the routine and the time-out check: after it the plug-in
// can go without the bus or the routine scheduler calling into it.
TEST_F(Plugin, UnLoadStopsEverythingThatCallsBack) {
    Connect();
    const Bytes a = Frame(100);
    plugin->Send(100, a.data(), static_cast<int>(a.size()));
    // Called with a request still pending: the count drops to 0, and the request must not be
    // reported as lost later.
    plugin->UnLoad();
    EXPECT_FALSE(plugin->isRunning());
    EXPECT_EQ(plugin->RequestProtocolCount(), 0);
    EXPECT_TRUE(server->WaitPeerClosed());
    ge::DestroyImmediate(plugin->gameObject());
    // More than twice the 180 frames or so of the time-out, so a check that had survived UnLoad
    // would have filled lostHook.
    net.Step(400);
    EXPECT_TRUE(lostHook.empty());
    plugin = nullptr;
    net.bus->PostSync(EventMessage::Get("network.configcallbacks"));  // nobody left to call
}

// ---- the module facade

class Module final : public NetInterceptHotFixedModule {};

TEST_F(Plugin, TheFacadeEncodesSendsAndTracks) {
    // Hands the plug-in to the facade through a static call; the module created next reaches it
    // without being given a pointer.
    NetHotfixedObject::ReceiveNetwork(plugin);
    Module module;
    module.SetGateID(7);
    EXPECT_EQ(plugin->GetGateID(), 7);
    Connect();
    proto::P100 hello;
    hello.set_text("hi");
    hello.set_value(3);
    ge::LogCapture log;
    // The sequence counter is static and carries over between tests. Starting it at 40 gives the
    // three sends below the ids 40, 41 and 42.
    NetworkPlugin::HashID = 40;
    module.Send(100, hello);
    EXPECT_EQ(module.RequestProtocolCount(), 1);
    EXPECT_EQ(requestHook, (Ints{100}));
    module.SendSync(100, hello);
    module.SendSyncUndirection(100, hello);
    EXPECT_EQ(module.RequestProtocolCount(), 2) << "only SendSync is tracked";
    const auto requests = server->WaitRequests(3);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].protocol, 100);
    EXPECT_EQ(requests[0].gate, 7);
    EXPECT_EQ(requests[0].seq, 40);
    EXPECT_EQ(requests[0].body, Serialize(hello));
    Bytes sync = requests[1].raw, undirected = requests[2].raw;
    // The sequence id takes bytes 12 to 15 of a request, after the length (0 to 3) and the gate id
    // (4 to 11).
    EXPECT_EQ(GetInt(sync, 12), 41);
    EXPECT_EQ(GetInt(undirected, 12), 42);
    // With the sequence ids blanked in both copies, what is left to compare is length, gate,
    // protocol and body.
    std::fill(sync.begin() + 12, sync.begin() + 16, 0);
    std::fill(undirected.begin() + 12, undirected.begin() + 16, 0);
    EXPECT_EQ(sync, undirected) << "the same frame but for the sequence id";
#ifdef NDEBUG
    EXPECT_FALSE(log.Contains("\"text\":\"hi\"")) << "release builds never log message contents";
#else
    EXPECT_TRUE(log.Contains("\"text\":\"hi\""));
#endif
}

TEST_F(Plugin, TheFacadeNeedsThePlugin) {
    Module module;
    // Holds only while no plug-in has been handed over; one kept from an earlier test would let
    // this send through.
    EXPECT_THROW(module.Send(100), ge::NullReferenceException);
    NetHotfixedObject::ReceiveNetwork(plugin);
    EXPECT_NO_THROW(module.Send(100));  // not connected: state 6, no error
    EXPECT_EQ(connectHook.back(), NetState::SOCKET_STATE_LOSTCONNECTED);
}

TEST_F(Plugin, TheFacadePostsAFrameOverHttpAndItsResultReachesTheListeners) {
    HttpServer http([](const HttpServer::Seen&) {
        HttpServer::Reply r;
        r.body = "done";
        return r;
    });
    NetHotfixedObject::ReceiveNetwork(plugin);
    Module module;
    int httpRequests = 0, httpResponses = 0;
    module.BindHttpRequestIntercept([&] { ++httpRequests; });
    module.BindHttpResponseIntercept([&] { ++httpResponses; });
    std::string body;
    plugin->Register(101, [&](const NetObject& o) {
        // The HTTP result comes as the raw response in `http`, not as a decoded message. On
        // failure the ASSERT leaves just this lambda, before the pointer is used.
        ASSERT_NE(o.http, nullptr);
        body.assign(o.http->body().begin(), o.http->body().end());
    });
    proto::P100 hello;
    hello.set_text("over http");
    NetworkPlugin::HashID = 5;
    // Starts the net without a TCP connection, which is enough for the HTTP lane to be published.
    plugin->StartNet();
    // Posted as request 100 with gate id 9; the result is delivered to listeners of 101, by the
    // same plus-one rule as on the socket.
    module.HttpPost(100, http.url("/frame"), hello, 9);
    ASSERT_TRUE(net.StepUntil([&] { return body == "done"; }));
    ASSERT_TRUE(http.WaitSeen(1));
    const auto seen = http.seen()[0];
    const Bytes sent(seen.body.begin(), seen.body.end());
    // The length prefix counts what follows it, not its own four bytes, so it equals the posted
    // size minus 4.
    EXPECT_EQ(GetInt(sent, 0), static_cast<int32_t>(sent.size() - 4))
        << "the frame and nothing after it";
    EXPECT_EQ(GetLong(sent, 4), 9);
    EXPECT_EQ(GetInt(sent, 12), 5);
    EXPECT_EQ(GetInt(sent, 16), 100);
    EXPECT_EQ(Bytes(sent.begin() + 20, sent.end()), Serialize(hello));
    EXPECT_EQ(seen.headers.at("content-type"), "application/json; charset=UTF-8");
    EXPECT_EQ(httpRequests, 1);
    EXPECT_EQ(httpResponses, 1);
    EXPECT_EQ(plugin->httpLaneSize(), 0u);
}

}  // namespace
