// The reliable UDP connector: the size rules, round trips over loopback, the
// resend schedule on a fake clock, acknowledgements, and what a peer may
// send that is not a datagram of ours.

#include <gtest/gtest.h>

#include "net/udp/network_udp_client.h"
#include "udp_support.h"

namespace {

using namespace PirnEngine;
using namespace nettest;

// The bytes depend on both position and size: Payload(3) is 3, 10, 17. Swapped fragments or a
// payload of another size therefore fail the comparison.
Bytes Payload(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + n);
    return b;
}

// Lays out the 16-byte header, four ints, and then the rest. Nothing is checked, so tests can also
// build datagrams that break the rules.
Bytes Datagram(int32_t meta, int32_t packet, int32_t count, int32_t index, const Bytes& rest) {
    Bytes d;
    PutInt(d, meta);
    PutInt(d, packet);
    PutInt(d, count);
    PutInt(d, index);
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}

// An unfragmented message has count 0 and index 0 and carries its kind ahead of the payload, 20
// bytes before the first payload byte. The packet id simply repeats the meta id.
Bytes Whole(int32_t meta, int32_t kind, const Bytes& payload) {
    Bytes m;
    PutInt(m, kind);
    m.insert(m.end(), payload.begin(), payload.end());
    return Datagram(meta, meta, 0, 0, m);
}

// An acknowledgement is a message of kind 1 whose payload is the acknowledged meta id in decimal
// text: 51 travels as the characters "51". The 999 is the acknowledgement's own id.
Bytes AckOf(int32_t meta) {
    const std::string text = std::to_string(meta);
    return Whole(999, 1, Bytes(text.begin(), text.end()));
}

TEST(UdpWireTest, MessagesAreCutByTheSizeRules) {
    // The kind adds 4 bytes to the payload before cutting. 10000 becomes 10004, cut into 4094,
    // 4094 and 1816. 4072 still goes whole, while 4073 already takes the fragment form with a
    // count of 1. The last row fills three pieces exactly and must not produce an empty fourth.
    struct Case {
        size_t payload;
        std::vector<size_t> datagrams;
        int count;
    } cases[] = {
        {0, {20}, 0},
        {4072, {4092}, 0},
        {4073, {16 + 4077}, 1},
        {10000, {16 + 4094, 16 + 4094, 16 + 1816}, 3},
        {3 * 4094 - 4, {4110, 4110, 4110}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const Bytes message = UdpWire::MakeMessage(50, Payload(c.payload));
        const auto bodies = AUdpConnector::BufferProcesser(message);
        ASSERT_EQ(bodies.size(), c.datagrams.size());
        for (size_t i = 0; i < bodies.size(); ++i) {
            // The bodies start at the count; the meta and packet ids, 8 bytes together, are not
            // part of them yet.
            EXPECT_EQ(bodies[i].size() + 8, c.datagrams[i]);
            EXPECT_EQ(GetInt(bodies[i], 0), c.count);
            // A whole message has index 0, as does the first fragment, so only the count tells the
            // two forms apart.
            EXPECT_EQ(GetInt(bodies[i], 4), c.count == 0 ? 0 : static_cast<int>(i));
        }
    }
}

TEST(UdpWireTest, IdsRunToTheirLimitAndStartAgainAtOne) {
    // Set just below the limit to reach the wrap in two steps. The last id given out is
    // 2147483646, and 0 is skipped on starting again.
    UDPPacket::SetLastPacketID(2147483645);
    EXPECT_EQ(UDPPacket::NewPacketID(), 2147483646);
    EXPECT_EQ(UDPPacket::NewPacketID(), 1);
    EXPECT_EQ(UDPPacket::NewPacketID(), 2);
}

TEST(UdpWireTest, TheFragmentTableIsBoundedAndForgets) {
    using Clock = FragmentTable::Clock;
    // Times are passed into the table, so expiry can be tested without waiting.
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    // Small limits, so that four full pieces are enough to go past them.
    FragmentTable table(FragmentTable::Limits{3, 3 * 4094, 1000ms});
    const UdpEndpoint a{1, 1}, b{1, 2};
    const Bytes piece(4094, 1);
    EXPECT_FALSE(table.Add(a, 7, 2, 0, piece, t0));
    // Another sender's fragments of the same message id stay apart.
    EXPECT_FALSE(table.Add(b, 7, 2, 0, Bytes(4094, 2), t0));
    auto joined = table.Add(b, 7, 2, 1, Bytes{9}, t0);
    ASSERT_TRUE(joined);
    // 4094 bytes from the first piece and 1 from the second. The leading 2 below shows that the
    // piece came from b and not from a, which sent 1s under the same id.
    EXPECT_EQ(joined->size(), 4095u);
    EXPECT_EQ((*joined)[0], 2);
    // Only a's unfinished message is left.
    EXPECT_EQ(table.size(), 1u);
    // A piece of a completed message sent again is not a new message.
    EXPECT_FALSE(table.Add(b, 7, 2, 1, Bytes{9}, t0));
    EXPECT_EQ(table.size(), 1u);
    // The finished message is remembered by its id, which is how the repeated piece above was
    // recognised.
    EXPECT_EQ(table.completedCount(), 1u);
    // A count that changes drops the message.
    EXPECT_FALSE(table.Add(a, 7, 3, 1, piece, t0));
    EXPECT_EQ(table.size(), 0u);
    // The byte bound evicts the oldest.
    for (int id = 0; id < 4; ++id)
        EXPECT_FALSE(table.Add(a, id, 2, 0, piece, t0 + std::chrono::milliseconds(id)));
    // Four unfinished messages of one full piece each were added, so one had to make room.
    EXPECT_EQ(table.size(), 3u);
    EXPECT_LE(table.bytes(), 3u * 4094);
    // Incomplete messages expire, and so does the memory of completed ones.
    table.Expire(t0 + 2000ms);
    // The newest entry dates from 3 ms after t0, so at 2000 ms all of them are past the 1000 ms
    // limit.
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.completedCount(), 0u);
    EXPECT_EQ(table.bytes(), 0u);
}

TEST(UdpConnectorTest, MessagesOfEverySizeRoundTrip) {
    Recorder got;
    AUdpConnector sender, receiver;
    // The sender expects no messages, only acknowledgements, so its callback does nothing. Port 0
    // lets the system choose a free one.
    sender.Init([](const std::vector<uint8_t>*, const UdpEndpoint&, int) {}, 0);
    receiver.Init(got.Receiver(), 0);
    // Covers both sides of the border between whole and fragmented, an exact multiple of the piece
    // size, and 60000, which needs 15 fragments. Ascending and without repeats, which the
    // comparison below relies on.
    const size_t sizes[] = {0, 1, 4072, 4073, 10000, 3 * 4094 - 4, 60000};
    // The kind follows from the size and stays within 40 to 46, away from the acknowledgement's 1:
    // 10000 is sent with kind 44.
    for (size_t n : sizes)
        sender.OnSend(Payload(n), "127.0.0.1", receiver.localPort(), 40 + static_cast<int>(n % 7),
                      true);
    ASSERT_TRUE(got.WaitCount(std::size(sizes)));
    auto deliveries = got.got();
    // UDP promises no order, so deliveries are sorted by size to line up with the sizes array.
    std::sort(deliveries.begin(), deliveries.end(), [](const Delivery& a, const Delivery& b) {
        return a.payload->size() < b.payload->size();
    });
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        ASSERT_TRUE(deliveries[i].payload);
        EXPECT_EQ(*deliveries[i].payload, Payload(sizes[i]));
        EXPECT_EQ(deliveries[i].kind, 40 + static_cast<int>(sizes[i] % 7));
        EXPECT_EQ(deliveries[i].from.port, sender.localPort());
    }
    // Every datagram was acknowledged: nothing waits to be sent again.
    for (int i = 0; i < 200 && sender.queuedCount() > 0; ++i)
        std::this_thread::sleep_for(5ms);
    // The loop above allows about a second for the last acknowledgements to come in.
    EXPECT_EQ(sender.queuedCount(), 0u);
    EXPECT_EQ(receiver.droppedCount(), 0);
}

// A connector without its send thread, on a clock the test moves.
struct Scheduled {
    Scheduled() {
        AUdpConnector::Options o;
        // Without the send thread nothing leaves until the test calls SendPass.
        o.sendThread = false;
        o.clock = [this] { return now.load(); };
        connector = std::make_unique<AUdpConnector>(o);
        connector->Init([](const std::vector<uint8_t>*, const UdpEndpoint&, int) {}, 0);
    }
    // Moves the clock to `ms` and runs one pass; returns the datagrams sent.
    std::vector<Bytes> At(int ms) {
        // Counted from start, not from the previous call, so a test passes rising values.
        now = start + std::chrono::milliseconds(ms);
        connector->SendPass();
        return peer.Drain();
    }
    AUdpConnector::Clock::time_point start =
        AUdpConnector::Clock::time_point{} + std::chrono::hours(5);
    // Atomic, so that the clock can be read from a thread other than the one moving it.
    std::atomic<AUdpConnector::Clock::time_point> now{start};
    RawPeer peer;
    // Declared last and so destroyed first, while the clock value its callback reads still exists.
    std::unique_ptr<AUdpConnector> connector;
};

TEST(UdpConnectorTest, AReliableDatagramIsSentTenTimes200msApartThenDropped) {
    Scheduled s;
    s.connector->OnSend("hello", "127.0.0.1", s.peer.port(), 77, true);
    std::vector<int> sentAt;
    // Passes run every 100 ms, twice as often as the resend interval, so a datagram sent too early
    // would show up. Going on to 2400 leaves room for an eleventh send, which must not come.
    for (int ms = 0; ms <= 2400; ms += 100) {
        if (!s.At(ms).empty())
            sentAt.push_back(ms);
    }
    EXPECT_EQ(sentAt, (std::vector<int>{0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}));
    EXPECT_EQ(s.connector->queuedCount(), 0u);

    // Passing false asks for no resends: the first pass sends the datagram and takes it off the
    // queue.
    s.connector->OnSend("once", "127.0.0.1", s.peer.port(), 77, false);
    EXPECT_EQ(s.At(3000).size(), 1u);
    EXPECT_EQ(s.connector->queuedCount(), 0u);
    EXPECT_TRUE(s.At(3400).empty());
}

TEST(UdpConnectorTest, AnAcknowledgementStopsItsDatagramOnlyAndOnlyFromThePeer) {
    Scheduled s;
    // Large enough for three fragments, each queued and acknowledged by itself.
    s.connector->OnSend(Payload(10000), "127.0.0.1", s.peer.port(), 60, true);
    const auto first = s.At(0);
    ASSERT_EQ(first.size(), 3u);
    RawPeer stranger;
    // The right id from the wrong sender. Offset 0 of the middle datagram holds its meta id.
    stranger.SendTo(s.connector->localPort(), AckOf(GetInt(first[1], 0)));
    // There is no event to wait for when nothing should happen, so the test allows a fixed time
    // before looking.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(s.connector->queuedCount(), 3u) << "a stranger cannot settle a datagram";
    s.peer.SendTo(s.connector->localPort(), AckOf(GetInt(first[1], 0)));
    // Polls for up to about a second, as the acknowledgement is handled on another thread.
    for (int i = 0; i < 200 && s.connector->queuedCount() != 2; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(s.connector->queuedCount(), 2u);
    const auto again = s.At(200);
    ASSERT_EQ(again.size(), 2u);
    // Offset 12 holds the fragment index: 0 and 2 are sent again, and the acknowledged 1 is not.
    EXPECT_EQ(GetInt(again[0], 12), 0);
    EXPECT_EQ(GetInt(again[1], 12), 2);
    // An acknowledgement that names no number settles nothing.
    s.peer.SendTo(s.connector->localPort(), Whole(5, 1, Bytes{'x', 'y'}));
    std::this_thread::sleep_for(50ms);
    // The payload "xy" has the acknowledgement's kind but no number in it, so both fragments stay
    // queued.
    EXPECT_EQ(s.connector->queuedCount(), 2u);
}

TEST(UdpConnectorTest, ABroadcastIsSentOnceWithItsKind) {
    Scheduled s;
    s.connector->OnSendOnBroadcast("anyone", s.peer.port());
    EXPECT_EQ(s.connector->queuedCount(), 1u);
    // One pass empties the queue, where a reliable datagram would stay for its resends.
    s.At(0);
    EXPECT_EQ(s.connector->queuedCount(), 0u);
}

// Each bad datagram is dropped (or, empty, reported) and the next good one
// still arrives: reception never stops.
TEST(UdpConnectorTest, MalformedDatagramsAreDroppedAndReceptionGoesOn) {
    Recorder got;
    AUdpConnector connector;
    connector.Init(got.Receiver(), 0);
    RawPeer peer;
    struct Case {
        const char* name;
        Bytes datagram;
        // Whether droppedCount must rise. Two cases leave it alone: the empty datagram, which
        // reaches the receiver without a payload, and the complete one-piece message of 2 bytes,
        // which is neither counted nor delivered.
        bool dropped;
    } cases[] = {
        {"empty", {}, false},
        {"shorter than the header", Bytes{1, 2, 3, 4, 5}, true},
        {"a whole message without its kind", Datagram(1, 1, 0, 0, {}), true},
        {"a negative count", Datagram(1, 1, -1, 0, Bytes(10, 0)), true},
        {"a huge count", Datagram(1, 1, 100000000, 0, Bytes(10, 0)), true},
        {"an index at the count", Datagram(1, 1, 2, 2, Bytes(10, 0)), true},
        {"a negative index", Datagram(1, 1, 2, -1, Bytes(10, 0)), true},
        {"a fragment without its index", Bytes{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0}, true},
        {"a piece longer than a piece", Datagram(1, 1, 2, 0, Bytes(5000, 0)), true},
        {"a fragment too short for a kind", Datagram(1, 9, 1, 0, Bytes{1, 2}), false},
    };
    int good = 0;
    int dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = got.size();
        peer.SendTo(connector.localPort(), c.datagram);
        // A good datagram follows each bad one, carrying the case's number as its payload. Its
        // arrival shows that the connector has got past the bad one, so the counts can be checked
        // without sleeping.
        peer.SendTo(connector.localPort(),
                    Whole(100 + good, 70, Bytes{static_cast<uint8_t>(good)}));
        ++good;
        dropped += c.dropped;
        // One delivery for the good datagram, and one more when the bad one was empty.
        const size_t expected = before + 1 + (c.datagram.empty() ? 1 : 0);
        ASSERT_TRUE(got.WaitCount(expected));
        const auto all = got.got();
        const Delivery& last = all.back();
        ASSERT_TRUE(last.payload);
        // good has already been raised for the next case, hence the minus one.
        EXPECT_EQ(*last.payload, Bytes{static_cast<uint8_t>(good - 1)});
        if (c.datagram.empty()) {
            EXPECT_FALSE(all[before].payload);
            EXPECT_EQ(all[before].kind, 0);
            EXPECT_EQ(all[before].from, peer.endpoint());
        }
        // The count runs on over all the cases, since they share one connector.
        EXPECT_EQ(connector.droppedCount(), dropped);
    }
}

TEST(UdpConnectorTest, FragmentsOfTwoSendersWithOneMessageIdStayApart) {
    Recorder got;
    AUdpConnector connector;
    connector.Init(got.Receiver(), 0);
    RawPeer one, two;
    // With the kind, each message has 5004 bytes and splits into pieces of 4094 and 910. The fill
    // byte tells whose data arrived.
    auto message = [](uint8_t fill) { return UdpWire::MakeMessage(80, Bytes(5000, fill)); };
    const Bytes m1 = message(1), m2 = message(2);
    // Interleaved pieces of message id 9 from both.
    one.SendTo(connector.localPort(), Datagram(1, 9, 2, 0, Bytes(m1.begin(), m1.begin() + 4094)));
    two.SendTo(connector.localPort(), Datagram(2, 9, 2, 0, Bytes(m2.begin(), m2.begin() + 4094)));
    one.SendTo(connector.localPort(), Datagram(3, 9, 2, 1, Bytes(m1.begin() + 4094, m1.end())));
    two.SendTo(connector.localPort(), Datagram(4, 9, 2, 1, Bytes(m2.begin() + 4094, m2.end())));
    ASSERT_TRUE(got.WaitCount(2));
    for (const Delivery& d : got.got()) {
        // A piece joined to the wrong message would mix 1s and 2s and fail the comparison.
        const uint8_t fill = d.from == one.endpoint() ? 1 : 2;
        EXPECT_EQ(*d.payload, Bytes(5000, fill));
        EXPECT_EQ(d.kind, 80);
    }
    // Each fragment was acknowledged to its own sender.
    EXPECT_EQ(one.Drain().size(), 2u);
    // Two fragments from each sender, so two acknowledgements back to each.
    EXPECT_EQ(two.Drain().size(), 2u);
}

TEST(UdpConnectorTest, ShutdownEndsTheThreadsAndInitBindsAgain) {
    Recorder got;
    AUdpConnector connector;
    connector.Init(got.Receiver(), 0);
    EXPECT_GT(connector.localPort(), 0);
    connector.Shutdown();
    // A port of 0 stands for no open socket.
    EXPECT_EQ(connector.localPort(), 0);
    connector.Init(got.Receiver(), 0);
    connector.Init(got.Receiver(), 0);  // the first socket is shut down first
    RawPeer peer;
    // Sent to the port of the latest Init, which shows that reception works again after both a
    // shutdown and a repeated Init.
    peer.SendTo(connector.localPort(), Whole(1, 70, Bytes{1}));
    EXPECT_TRUE(got.WaitCount(1));
}

}  // namespace

namespace {

TEST(NetworkUdpClientTest, GreetsItsPeerAndKeepsTheSenderOfTheAnswer) {
    NetWorld net;
    RawPeer peer;
    auto* go = net.Make("udp");
    // Kept inactive while the ports are set, so the client does not start on its default ones.
    go->SetActive(false);
    auto* client = go->AddComponent<NetworkUdpClient>();
    client->m_peerPort = peer.port();
    client->m_localPort = 0;  // any free port instead of 8001
    go->SetActive(true);
    net.Step();
    int clientPort = 0;
    // The client's port was chosen by the system, so the test learns it from the sender of the
    // greeting.
    const auto hello = peer.Receive(2s, &clientPort);
    ASSERT_TRUE(hello);
    EXPECT_EQ(*hello, (Bytes{0, 1, 2, 3, 4}));
    // Nothing has been sent to the client yet; only the answer below may set this.
    EXPECT_FALSE(client->received());
    peer.SendTo(clientPort, Bytes{9});
    // Frames are stepped while waiting, so the client gets to run its updates.
    ASSERT_TRUE(net.StepUntil([&] { return client->received(); }));
    EXPECT_EQ(client->ipEnd(), peer.endpoint());
}

}  // namespace
