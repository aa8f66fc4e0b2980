/*
 * Turns messages into datagram bytes and back, and rebuilds fragmented messages at the receiver.
 * On the way out, SplitMessage cuts what MakeMessage built into bodies, and MakeDatagram puts the
 * two ids in front of each. On the way in, Parse classifies the bytes and returns a view into
 * them, and FragmentTable::Add collects pieces until a message is complete. The table's byte total
 * must match its entries, so entries are removed through Erase, which updates both.
 */
#include "net/udp/udp_wire.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

UdpEndpoint UdpEndpoint::From(const sockaddr_in& a) {
    return UdpEndpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

// inet_pton takes only dotted numeric text, so a host name throws. The port is checked before the
// cast because uint16_t would wrap it: 65536 would become 0.
UdpEndpoint UdpEndpoint::Parse(const std::string& ip, int port) {
    in_addr address{};
    if (::inet_pton(AF_INET, ip.c_str(), &address) != 1)
        throw ge::ArgumentException("An invalid IP address was specified: " + ip);
    if (port < 0 || port > 65535)
        throw ge::ArgumentException(ge::Format("The port {0} is outside 0 to 65535.", port));
    return UdpEndpoint{ntohl(address.s_addr), static_cast<uint16_t>(port)};
}

sockaddr_in UdpEndpoint::ToSockaddr() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

std::string UdpEndpoint::ToString() const {
    return ge::Format("{0}.{1}.{2}.{3}:{4}", address >> 24, (address >> 16) & 0xFF,
                      (address >> 8) & 0xFF, address & 0xFF, static_cast<int>(port));
}

namespace UdpWire {

// Shifting instead of copying memory gives little-endian bytes on any machine: 258 is written as
// 2, 1, 0, 0. The unsigned cast gives a negative value its two's complement bytes, so -1 becomes
// four bytes of 255.
void PutInt(std::vector<uint8_t>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
}

int32_t GetInt(std::span<const uint8_t> b, size_t offset) {
    if (offset + 4 > b.size())
        throw ge::ArgumentException("Offset and length were out of bounds for the array.");
    const uint32_t v =
        static_cast<uint32_t>(b[offset]) | (static_cast<uint32_t>(b[offset + 1]) << 8) |
        (static_cast<uint32_t>(b[offset + 2]) << 16) | (static_cast<uint32_t>(b[offset + 3]) << 24);
    return static_cast<int32_t>(v);
}

std::vector<uint8_t> MakeMessage(int kind, std::span<const uint8_t> payload) {
    std::vector<uint8_t> m;
    m.reserve(4 + payload.size());
    PutInt(m, kind);
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

std::vector<std::vector<uint8_t>> SplitMessage(std::span<const uint8_t> message) {
    std::vector<std::vector<uint8_t>> bodies;
    if (message.size() <= static_cast<size_t>(kWholeLimit)) {
        // Eight zero bytes are count 0 and index 0, which Parse reads as a whole message.
        std::vector<uint8_t> body(8, 0);
        body.insert(body.end(), message.begin(), message.end());
        bodies.push_back(std::move(body));
        return bodies;
    }
    // Rounds up: 10000 bytes give 3 pieces of 4094, 4094 and 1812. A message of 4077 to 4094 bytes
    // is over the whole limit yet gives count 1, so it travels as a single fragment.
    const size_t count = (message.size() + kPieceSize - 1) / kPieceSize;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> body;
        const size_t start = i * kPieceSize;
        const size_t n = std::min<size_t>(kPieceSize, message.size() - start);
        body.reserve(8 + n);
        PutInt(body, static_cast<int32_t>(count));
        PutInt(body, static_cast<int32_t>(i));
        body.insert(body.end(), message.begin() + static_cast<std::ptrdiff_t>(start),
                    message.begin() + static_cast<std::ptrdiff_t>(start + n));
        bodies.push_back(std::move(body));
    }
    return bodies;
}

std::vector<uint8_t> MakeDatagram(int metaId, int packetId, std::span<const uint8_t> body) {
    std::vector<uint8_t> d;
    d.reserve(8 + body.size());
    PutInt(d, metaId);
    PutInt(d, packetId);
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

std::vector<uint8_t> MakeAck(int metaId) {
    const std::string text = std::to_string(metaId);
    return MakeMessage(kAck, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Datagram Parse(std::span<const uint8_t> bytes) {
    Datagram d;
    if (bytes.empty())
        return d;
    // Stays Malformed until the checks have passed, so each early return below only has to set a
    // reason.
    d.kind = DatagramKind::Malformed;
    if (bytes.size() < 12) {
        d.reason = "shorter than its 12-byte header";
        return d;
    }
    d.metaId = GetInt(bytes, 0);
    d.packetId = GetInt(bytes, 4);
    d.count = GetInt(bytes, 8);
    // Checked before use: the count decides the layout that follows and, in FragmentTable::Add,
    // how many slots are allocated.
    if (d.count < 0 || d.count > kMaxFragments) {
        d.reason = "fragment count out of range";
        return d;
    }
    if (d.count == 0) {
        if (bytes.size() < 20) {
            d.reason = "whole message shorter than its 20-byte header";
            return d;
        }
        d.index = GetInt(bytes, 12);
        d.messageKind = GetInt(bytes, 16);
        // A view, not a copy: it holds only while the caller's buffer is unchanged.
        d.data = bytes.subspan(20);
        d.kind = DatagramKind::Whole;
        return d;
    }
    if (bytes.size() < 16) {
        d.reason = "fragment shorter than its 16-byte header";
        return d;
    }
    d.index = GetInt(bytes, 12);
    if (d.index < 0 || d.index >= d.count) {
        d.reason = "fragment index out of range";
        return d;
    }
    d.data = bytes.subspan(16);
    if (d.data.size() > static_cast<size_t>(kPieceSize)) {
        d.reason = "fragment longer than a piece";
        return d;
    }
    d.kind = DatagramKind::Fragment;
    return d;
}

// The number must fill the payload: "12" gives 12, while "12x", an empty payload or a value too
// large for int gives 0. Ids are handed out from 1, so 0 can stand for no id.
int ParseAck(std::span<const uint8_t> payload) {
    const char* begin = reinterpret_cast<const char*>(payload.data());
    const char* end = begin + payload.size();
    int value = 0;
    const auto [at, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && at == end && !payload.empty() ? value : 0;
}

}  // namespace UdpWire

// ---- FragmentTable

void FragmentTable::Erase(std::map<Key, Entry>::iterator at) {
    bytes_ -= at->second.bytes;
    entries_.erase(at);
}

void FragmentTable::EvictOldest() {
    auto oldest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.started < b.second.started; });
    if (oldest != entries_.end())
        Erase(oldest);
}

void FragmentTable::Expire(Clock::time_point now) {
    // Completed records are queued in order of completion, so the loop can stop at the first one
    // that is young enough and within the cap.
    while (!completedOrder_.empty() && (now - completedOrder_.front().second >= limits_.lifetime ||
                                        completedOrder_.size() > limits_.maxCompleted)) {
        // The time must match too, so a queue item cannot remove a later record of the same key.
        auto found = completed_.find(completedOrder_.front().first);
        if (found != completed_.end() && found->second == completedOrder_.front().second)
            completed_.erase(found);
        completedOrder_.pop_front();
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (now - it->second.started >= limits_.lifetime)
            Erase(it);
        it = next;
    }
}

std::optional<std::vector<uint8_t>> FragmentTable::Add(const UdpEndpoint& from, int32_t messageId,
                                                       int32_t count, int32_t index,
                                                       std::span<const uint8_t> piece,
                                                       Clock::time_point now) {
    // Repeats Parse's limits because the count sizes a vector below and the index selects a slot
    // in it.
    if (count <= 0 || count > UdpWire::kMaxFragments || index < 0 || index >= count ||
        piece.size() > static_cast<size_t>(UdpWire::kPieceSize))
        return std::nullopt;
    Expire(now);
    const Key key{from, messageId};
    if (completed_.count(key))
        return std::nullopt;
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.pieces.size() != static_cast<size_t>(count)) {
        Erase(it);
        return std::nullopt;
    }
    if (it == entries_.end()) {
        while (!entries_.empty() && entries_.size() >= limits_.maxMessages)
            EvictOldest();
        Entry e;
        e.pieces.resize(static_cast<size_t>(count));
        e.started = now;
        it = entries_.emplace(key, std::move(e)).first;
    }
    Entry& e = it->second;
    auto& slot = e.pieces[static_cast<size_t>(index)];
    // A repeated index gives back its old size first, so the limit below sees only the new copy,
    // and it does not raise received again.
    if (slot) {
        e.bytes -= slot->size();
        bytes_ -= slot->size();
    } else {
        ++e.received;
    }
    // Erasing other map nodes leaves it, e and slot valid. The size test ensures there is another
    // entry to pick, so oldest is found before Erase.
    while (bytes_ + piece.size() > limits_.maxBytes && entries_.size() > 1) {
        // Make room from the oldest other message.
        auto oldest = entries_.end();
        for (auto o = entries_.begin(); o != entries_.end(); ++o) {
            if (o != it && (oldest == entries_.end() || o->second.started < oldest->second.started))
                oldest = o;
        }
        Erase(oldest);
    }
    if (bytes_ + piece.size() > limits_.maxBytes) {
        Erase(it);
        return std::nullopt;
    }
    slot.emplace(piece.begin(), piece.end());
    e.bytes += piece.size();
    bytes_ += piece.size();
    // received counts distinct indexes, so once it equals count each slot is filled and the join
    // below may dereference them all.
    if (e.received < count)
        return std::nullopt;
    std::vector<uint8_t> joined;
    joined.reserve(e.bytes);
    for (const auto& p : e.pieces)
        joined.insert(joined.end(), p->begin(), p->end());
    Erase(it);
    // Recorded before the length test below, so resent fragments of a message that is too short
    // are ignored as well.
    completed_[key] = now;
    completedOrder_.emplace_back(key, now);
    if (completedOrder_.size() > limits_.maxCompleted)
        Expire(now);
    if (joined.size() < 4)
        return std::nullopt;
    return joined;
}

}  // namespace PirnEngine
