// The TCP client against loopback servers: connect outcomes with their
// state codes, frame reassembly on a real socket, sends.

#include <gtest/gtest.h>

#include "framework/log/log_util.h"
#include "net/codec/net_serialize_stream.h"
#include "net/tcp/net_state.h"
#include "net/tcp/socket_client.h"
#include "support.h"

namespace {

using namespace PirnEngine;
using namespace nettest;
using States = std::vector<int>;

// A request frame without a message.
Bytes Header16(int32_t protocol) {
    // The length prefix does not count itself: 8 bytes of gate id, 4 of sequence id and 4 of
    // protocol make 16. The whole frame is therefore 20 bytes, the length that the send log lines
    // show.
    Bytes b;
    PutInt(b, 16);
    PutLong(b, 0);
    PutInt(b, 1);
    PutInt(b, protocol);
    return b;
}

// A client with every listener recorded.
struct Rig {
    // Records one client's states along three paths: `bound` from the listener set on the client,
    // `heard` from the callback given to a single Connect, and `events` from the bus. Comparing
    // them shows which path a state took.
    Rig() {
        client = net.Add<SocketClient>("tcp");
        // One second, about 60 frames, so the time-out cases end well inside the default budget of
        // StepUntilState.
        client->SetConnectTimeOut(1);
        client->BindConnectState([this](int s) { bound.push_back(s); });
        client->BindBufferReceiver([this](std::span<const uint8_t> body) {
            // Bodies are delivered from the receive side while the test reads them, hence the
            // lock. The span owns nothing, so its bytes are copied.
            std::lock_guard lock(mutex);
            bodies.emplace_back(body.begin(), body.end());
        });
        onEvent = ObjectAction([this](const EventObject& o) {
            const auto& s = *o.As<std::shared_ptr<NetState>>();
            events.push_back(s->state);
            // The pointer form of any_cast yields null instead of throwing when the sender is
            // empty or not a string; such a sender is recorded as "".
            const std::string* tag = std::any_cast<std::string>(&s->sender);
            eventSenders.push_back(tag ? *tag : "");
        });
        onEventConnection = net.bus->Subscribe(typeid(NetState), onEvent);
    }
    ge::Action<int> Callback() {
        return [this](int s) { heard.push_back(s); };
    }
    // Searches the whole list, so a state recorded earlier satisfies it at once. To wait for a
    // second 1 or 5, compare the size of the list instead, as the ReConnect case does.
    bool StepUntilState(int state, States& list, int frames = 2000) {
        return net.StepUntil(
            [&] { return std::find(list.begin(), list.end(), state) != list.end(); }, frames);
    }
    // Returns a copy made under the lock, so the caller can walk it while more bodies arrive.
    std::vector<Bytes> Bodies() {
        std::lock_guard lock(mutex);
        return bodies;
    }
    size_t BodyCount() {
        std::lock_guard lock(mutex);
        return bodies.size();
    }

    // Declared first and so destroyed last, after the records that its client and bus write into.
    NetWorld net;
    SocketClient* client = nullptr;
    States bound, heard, events;
    std::vector<std::string> eventSenders;
    ObjectAction onEvent;
    std::mutex mutex;
    std::vector<Bytes> bodies;
    // Last, so the handler leaves the bus before anything it touches goes.
    ge::Connection onEventConnection;
};

// Each case drives a fresh client, checks `heard` or `events` itself, and leaves the full sequence
// in `bound` for the loop to compare. As the cases show, 3 opens an attempt, 1 is connected, 2 is
// a time-out, 5 is a close and 9 means no network.
TEST(SocketClientTest, ConnectOutcomesReportTheirStates) {
    struct Case {
        const char* name;
        std::function<void(Rig&, FrameServer&)> run;
        States bound;
    };
    const Case cases[] = {
        {"success with a callback: the callback hears it, no event",
         [](Rig& r, FrameServer& s) {
             r.client->Connect("127.0.0.1", s.port(), r.Callback(), std::string("me"));
             ASSERT_TRUE(r.StepUntilState(1, r.heard));
             EXPECT_EQ(r.heard, (States{3, 1}));
             EXPECT_TRUE(r.events.empty());
             EXPECT_TRUE(r.client->IsConnect());
         },
         {3, 1}},
        {"success without a callback: events, the sender only on 3",
         [](Rig& r, FrameServer& s) {
             r.client->Connect("127.0.0.1", s.port(), std::string("me"));
             ASSERT_TRUE(r.StepUntilState(1, r.events));
             EXPECT_EQ(r.events, (States{3, 1}));
             EXPECT_EQ(r.eventSenders, (std::vector<std::string>{"me", ""}));
         },
         {3, 1}},
        {"time-out: 2, then 5 from the close",
         [](Rig& r, FrameServer&) {
             SilentServer silent;
             r.client->Connect("127.0.0.1", silent.port(), r.Callback(), {});
             ASSERT_TRUE(r.StepUntilState(5, r.bound));
             // The callback's part ends with the outcome of the attempt, here 2; the 5 from the
             // close that follows shows up in `bound` only.
             EXPECT_EQ(r.heard, (States{3, 2}));
             EXPECT_FALSE(r.client->IsConnect());
         },
         {3, 2, 5}},
        {"refused: reported by the time-out watch",
         [](Rig& r, FrameServer&) {
             // A refusal has no state of its own: the sequence is the same 3, 2, 5 as for a server
             // that stays silent.
             r.client->Connect("127.0.0.1", ClosedPort(), r.Callback(), {});
             ASSERT_TRUE(r.StepUntilState(5, r.bound));
             EXPECT_EQ(r.heard, (States{3, 2}));
         },
         {3, 2, 5}},
        {"no network: 9 with the sender, no socket",
         [](Rig& r, FrameServer& s) {
             // The probe is static, so the answer holds for the class and not just for this
             // client.
             SocketClient::reachability = [] { return false; };
             r.client->Connect("127.0.0.1", s.port(), std::string("me"));
             r.net.Step(5);
             EXPECT_EQ(r.events, (States{9}));
             EXPECT_EQ(r.eventSenders, (std::vector<std::string>{"me"}));
             EXPECT_EQ(s.accepted(), 0);
         },
         {9}},
        {"the peer closes: 5 once",
         [](Rig& r, FrameServer& s) {
             r.client->Connect("127.0.0.1", s.port(), r.Callback(), {});
             ASSERT_TRUE(r.StepUntilState(1, r.heard));
             // The client can see itself connected before the server has taken the connection, and
             // CloseClient needs one to close.
             ASSERT_TRUE(s.WaitClients(1));
             s.CloseClient();
             ASSERT_TRUE(r.StepUntilState(5, r.bound));
             // About a second and a half of frames, longer than the connect time-out, in which a
             // second 5 would turn up in `bound`.
             r.net.Step(90);
             EXPECT_FALSE(r.client->IsConnect());
         },
         {3, 1, 5}},
        {"ReConnect on a connected client: 5, then a new attempt",
         [](Rig& r, FrameServer& s) {
             r.client->Connect("127.0.0.1", s.port(), r.Callback(), {});
             ASSERT_TRUE(r.StepUntilState(1, r.heard));
             EXPECT_TRUE(r.client->ReConnect());
             // Waits for the fifth state because a 1 from the first connection is already in the
             // list.
             ASSERT_TRUE(r.net.StepUntil([&] { return r.bound.size() == 5; }));
             EXPECT_TRUE(s.WaitClients(2));
             EXPECT_EQ(r.client->ip(), "127.0.0.1");
             EXPECT_EQ(r.client->port(), s.port());
         },
         {3, 1, 5, 3, 1}},
        {"a connect while connected is refused without a state",
         [](Rig& r, FrameServer& s) {
             r.client->Connect("127.0.0.1", s.port(), r.Callback(), {});
             ASSERT_TRUE(r.StepUntilState(1, r.heard));
             r.client->Connect("127.0.0.1", s.port(), r.Callback(), {});
             r.net.Step(3);
             EXPECT_TRUE(
                 r.net.log().Contains("Socket is connected,this connect request will be aborted!"));
         },
         {3, 1}},
        {"a connect during an attempt ends the old one first",
         [](Rig& r, FrameServer& s) {
             SilentServer silent;
             r.client->Connect("127.0.0.1", silent.port(), r.Callback(), {});
             // About a sixth of a second, well short of the one-second time-out, so the first
             // attempt is still under way when the second starts.
             r.net.Step(10);
             r.client->Connect("127.0.0.1", s.port(), r.Callback(), {});
             ASSERT_TRUE(r.StepUntilState(1, r.heard));
             // Past the old attempt's time-out: its watches are gone and
             // cannot fail or close the new connection.
             r.net.Step(120);
             EXPECT_TRUE(r.client->IsConnect());
             // The abandoned attempt gives no 2: its end appears only as the 5 between the two 3s
             // in `bound`.
             EXPECT_EQ(r.heard, (States{3, 3, 1}));
         },
         {3, 5, 3, 1}},
    };
    // The rig is declared after the server, so the client goes first. A failed ASSERT inside a
    // case leaves only its lambda, and the comparison below still runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameServer server;
        Rig rig;
        c.run(rig, server);
        EXPECT_EQ(rig.bound, c.bound);
    }
}

TEST(SocketClientTest, ReConnectRules) {
    Rig r;
    // With no Connect before it there is no address to go back to, so the call throws rather than
    // returning false.
    EXPECT_THROW(r.client->ReConnect(), ge::NullReferenceException);
    SilentServer silent;
    r.client->Connect("127.0.0.1", silent.port(), {});
    try {
        r.client->ReConnect();
        ADD_FAILURE() << "no error";
    } catch (const ge::SystemException& e) {
        // The text is checked as well, so that another SystemException cannot pass for the refusal
        // during an attempt.
        EXPECT_STREQ(e.what(), "Socket is connecting!");
    }
}

TEST(SocketClientTest, AddressTextNeedsExactlyOneColonAndANumber) {
    FrameServer server;
    Rig r;
    const std::string port = std::to_string(server.port());
    // There are two ways to fail. A wrong number of colons just returns false, while one colon
    // followed by something that is not a number, or by nothing, also logs an error.
    struct Case {
        std::string text;
        bool result;
        bool errorLine;
    } cases[] = {
        {"127.0.0.1", false, false},        {"127.0.0.1:" + port + ":1", false, false},
        {"127.0.0.1:port", false, true},    {"127.0.0.1:", false, true},
        {"127.0.0.1:" + port, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh capture for each row, so an error line from one text is not counted against the
        // next.
        ge::LogCapture log;
        EXPECT_EQ(r.client->Connect(c.text, std::any()), c.result);
        EXPECT_EQ(log.Count(ge::LogLevel::Error) > 0, c.errorLine);
    }
    EXPECT_TRUE(r.StepUntilState(1, r.events));
    EXPECT_EQ(r.events, (States{3, 1})) << "only the good text started an attempt";
}

// The reassembly on a real connection; the bad prefixes close it.
TEST(SocketClientTest, FramesArriveWholeAndBadPrefixesClose) {
    // The receiver gets eight header bytes in front of the payload, so 3000 bytes arrive as a body
    // of 3008 and the single byte of `b` as 9.
    const Bytes a = ResponseFrame(1, 101, Bytes(3000, 1));
    const Bytes b = ResponseFrame(2, 103, Bytes{5});
    // The first row cuts its first segment after two bytes, inside the length prefix itself. A
    // zero prefix delivers nothing and reading goes on with the next frame. An oversized or
    // negative prefix ends the connection: bodies completed before it are kept, and the frame
    // behind the oversized one never arrives.
    struct Case {
        const char* name;
        std::vector<Bytes> segments;
        std::vector<size_t> bodySizes;
        bool closes;
    } cases[] = {
        {"a frame over several segments",
         {Bytes(a.begin(), a.begin() + 2), Bytes(a.begin() + 2, a.begin() + 1000),
          Bytes(a.begin() + 1000, a.end())},
         {3008},
         false},
        {"two frames in one segment", {Concat({a, b})}, {3008, 9}, false},
        {"exactly the largest body", {RawFrame(65536, Bytes(65536, 3))}, {65536}, false},
        {"one byte over it", {RawFrame(65537, Bytes(65537, 3)), b}, {}, true},
        {"a zero prefix", {Concat({RawFrame(0, {}), b})}, {9}, false},
        {"a negative prefix", {Concat({b, RawFrame(-5, Bytes(12, 0))})}, {9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameServer server;
        Rig r;
        r.client->Connect("127.0.0.1", server.port(), r.Callback(), {});
        ASSERT_TRUE(r.StepUntilState(1, r.heard));
        ASSERT_TRUE(server.WaitClients(1));
        server.Send(c.segments);
        if (c.closes) {
            ASSERT_TRUE(r.StepUntilState(5, r.bound));
            EXPECT_TRUE(r.net.log().Contains("Net ===> Wrong Message length！"));
            EXPECT_TRUE(server.WaitPeerClosed());
        } else {
            // Stops as soon as enough bodies are there; the five extra frames then give a surplus
            // body or an unwanted close the chance to show.
            ASSERT_TRUE(r.net.StepUntil([&] { return r.BodyCount() >= c.bodySizes.size(); }));
            r.net.Step(5);
            EXPECT_TRUE(r.client->IsConnect());
        }
        std::vector<size_t> sizes;
        for (const Bytes& body : r.Bodies())
            sizes.push_back(body.size());
        EXPECT_EQ(sizes, c.bodySizes);
    }
}

TEST(SocketClientTest, AnErrorFromTheReceiverClosesTheConnection) {
    FrameServer server;
    Rig r;
    // Takes the place of the recording receiver that Rig bound.
    r.client->BindBufferReceiver(
        [](std::span<const uint8_t>) { throw ge::SystemException("cannot decode this"); });
    r.client->Connect("127.0.0.1", server.port(), r.Callback(), {});
    ASSERT_TRUE(r.StepUntilState(1, r.heard));
    server.Send(ResponseFrame(1, 101, {}));
    // An exception from the receiver ends the connection with the ordinary close state 5, and its
    // message goes to the log.
    ASSERT_TRUE(r.StepUntilState(5, r.bound));
    EXPECT_TRUE(r.net.log().Contains("cannot decode this"));
}

TEST(SocketClientTest, SendsGoOutWholeAndInOrder) {
    FrameServer server;
    Rig r;
    r.client->Connect("127.0.0.1", server.port(), r.Callback(), {});
    ASSERT_TRUE(r.StepUntilState(1, r.heard));
    Bytes first = Header16(1);
    auto stream = NetSerializeStream::Get();
    const Bytes second = Header16(2);
    stream->Write(second, 0, static_cast<int>(second.size()));
    const Bytes third = Header16(3);
    r.client->Send(1, first.data(), static_cast<int>(first.size()));
    // The stream is handed over here and must not be used or released by the test afterwards.
    r.client->Send(2, stream);
    r.client->SendSync(3, third.data(), static_cast<int>(third.size()));
    // The blocking send comes last and must not overtake the two queued ones.
    const auto requests = server.WaitRequests(3);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].protocol, 1);
    EXPECT_EQ(requests[1].protocol, 2);
    EXPECT_EQ(requests[2].protocol, 3);
    // The success line of a queued send appears only once frames run, so the test steps until it
    // is there.
    EXPECT_TRUE(r.net.StepUntil([&] {
        return r.net.log().Contains("Net ===> 发送Net消息： cmd: 2 length: 20 -> Success");
    }));
    EXPECT_TRUE(r.net.log().Contains("Net ===> 发送Net消息： cmd: 3 length :20 —————— 20"));
}

TEST(SocketClientTest, ASendWithoutConnectionReportsSixAndGivesTheStreamBack) {
    Rig r;
    std::vector<int> failed;
    r.client->BindSendFailCallback([&](int cmd) { failed.push_back(cmd); });
    // Empties the pool, so that the count of 1 below can only be the stream passed to the second
    // send.
    NetSerializeStream::Clean();
    const Bytes frame = Header16(9);
    r.client->Send(7, frame.data(), static_cast<int>(frame.size()));
    r.client->Send(8, NetSerializeStream::Get());
    r.client->SendSync(9, frame.data(), static_cast<int>(frame.size()));
    // The fail callback gets the command passed to the send, not the protocol in the frame: the
    // bytes say 9, yet the first send reports 7.
    EXPECT_EQ(failed, (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(r.bound, (States{6, 6, 6}));
    EXPECT_EQ(r.events, (States{6, 6, 6}));
    EXPECT_EQ(NetSerializeStream::PooledCount(), 1);
    EXPECT_EQ(r.net.log().Count(ge::LogLevel::Error), 1u)
        << "only the blocking send's line is an error";
}

TEST(SocketClientTest, CloseTwiceReportsOnceAndCloseWithCallbackRunsOnTheMainThread) {
    FrameServer server;
    Rig r;
    r.client->Connect("127.0.0.1", server.port(), r.Callback(), {});
    ASSERT_TRUE(r.StepUntilState(1, r.heard));
    bool closed = false;
    r.client->Close(ge::Action<>([&] { closed = true; }));
    // The callback is queued rather than run inside Close, so it is still false here and turns
    // true once frames are stepped.
    EXPECT_FALSE(closed);
    r.net.Step(2);
    EXPECT_TRUE(closed);
    r.client->Close();
    // A single 5 for two calls: the second Close finds nothing open and reports no state.
    EXPECT_EQ(r.bound, (States{3, 1, 5}));
    EXPECT_TRUE(server.WaitPeerClosed());
}

}  // namespace
