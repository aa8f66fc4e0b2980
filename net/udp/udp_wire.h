#pragma once
// The UDP datagram format of the reliable UDP connector, and the parts of
// its receive path that read what a peer sent. All integers are 32-bit
// signed little-endian.
//
// Message (what a sender hands over and a receiver gets back):
//   0 int32 kind: 1 acknowledgement, 2 broadcast, other values the
//           application's; 4.. payload
// Datagram:
//   0  int32 packetMetaID: the datagram's own id, which the receiver
//            acknowledges
//   4  int32 packetID: the id of the message it belongs to
//   8  int32 fragment count: 0 when the datagram carries the whole message
//   12 int32 fragment index: 0 for a whole message, else 0 .. count - 1
//   16 ...   the whole message (count 0) or this fragment's piece of it
// A message of at most 4076 bytes travels whole; a longer one in pieces of
// 4094 bytes (the last holds the rest), one datagram each, so a datagram is
// at most 4110 bytes. An acknowledgement is a whole message of kind 1 whose
// payload is the decimal text of the acknowledged packetMetaID.
//
// Bounds on what a peer sends: a datagram shorter than its header (12
// bytes; 16 for a fragment, 20 for a whole message), a negative count, a
// count above kMaxFragments, an index outside 0 .. count - 1 or a piece
// longer than 4094 bytes is malformed and dropped. Fragments are joined per
// (sender, message id) in a FragmentTable that holds a bounded number of
// messages and bytes and forgets an incomplete message after a lifetime.

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace PirnEngine {

// An IPv4 address and port, both in host byte order.
struct UdpEndpoint {
    uint32_t address = 0;
    uint16_t port = 0;

    static UdpEndpoint From(const sockaddr_in& a);
    // ge::ArgumentException for text that is not a dotted IPv4 address.
    static UdpEndpoint Parse(const std::string& ip, int port);
    sockaddr_in ToSockaddr() const;
    std::string ToString() const;
    friend bool operator==(const UdpEndpoint&, const UdpEndpoint&) = default;
    friend auto operator<=>(const UdpEndpoint&, const UdpEndpoint&) = default;
};

namespace UdpWire {

constexpr int kBufferSize = 4096;
// The longest message that travels whole.
constexpr int kWholeLimit = kBufferSize - 20;
// The piece of a fragmented message in one datagram.
constexpr int kPieceSize = kBufferSize - 2;
constexpr int kHeaderSize = 16;
// The most fragments of one message (so at most about 1 MiB).
constexpr int kMaxFragments = 256;
// Room for any datagram: a whole fragment (4110 bytes) and more.
constexpr size_t kReceiveBufferSize = 65536;

constexpr int kAck = 1;
constexpr int kBroadcast = 2;

void PutInt(std::vector<uint8_t>& out, int32_t value);
int32_t GetInt(std::span<const uint8_t> bytes, size_t offset);

// 4 bytes of the kind, then the payload.
std::vector<uint8_t> MakeMessage(int kind, std::span<const uint8_t> payload);
// Datagram bodies (count, index, data) of a message by the size rules.
std::vector<std::vector<uint8_t>> SplitMessage(std::span<const uint8_t> message);
// metaId, packetId, then the body.
std::vector<uint8_t> MakeDatagram(int metaId, int packetId, std::span<const uint8_t> body);
// The whole message of the acknowledgement of a datagram id.
std::vector<uint8_t> MakeAck(int metaId);

enum class DatagramKind { Empty, Malformed, Whole, Fragment };

struct Datagram {
    DatagramKind kind = DatagramKind::Empty;
    int32_t metaId = 0;
    int32_t packetId = 0;
    int32_t count = 0;
    int32_t index = 0;
    // Whole: the message's kind.
    int32_t messageKind = 0;
    // Whole: the payload after the kind; Fragment: the piece.
    std::span<const uint8_t> data;
    // Malformed: why.
    const char* reason = "";
};

// Reads one datagram; never reads outside `bytes`.
Datagram Parse(std::span<const uint8_t> bytes);
// The id an acknowledgement's payload names; 0 when it is not a decimal number.
int ParseAck(std::span<const uint8_t> payload);

}  // namespace UdpWire

// Joins the fragments of messages per (sender, message id).
//
// Bounds: at most maxMessages incomplete messages and maxBytes of stored
// pieces (the oldest message goes first when a new piece would pass
// either); a message still incomplete `lifetime` after its first piece is
// forgotten, so a message id met again after the id counter wraps starts
// afresh. A completed message is remembered (at most maxCompleted of them)
// for the same lifetime: a fragment of it sent again after a lost
// acknowledgement is then ignored instead of starting a new entry that
// would take the room of live ones.
// Not thread-safe (the connector's lock guards it).
class FragmentTable {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        size_t maxMessages = 256;
        size_t maxBytes = 8u << 20;
        std::chrono::milliseconds lifetime{5000};
        size_t maxCompleted = 4096;
    };

    FragmentTable() = default;
    explicit FragmentTable(Limits limits) : limits_(limits) {}

    // Stores one piece (replacing an earlier copy of the same index);
    // returns the joined message when it completes it. A count that
    // differs from the one the message started with, or a joined message
    // shorter than its 4-byte kind, drops the piece (and the message).
    std::optional<std::vector<uint8_t>> Add(const UdpEndpoint& from, int32_t messageId,
                                            int32_t count, int32_t index,
                                            std::span<const uint8_t> piece, Clock::time_point now);
    // Forgets what has outlived its lifetime.
    void Expire(Clock::time_point now);

    // Incomplete messages held.
    size_t size() const { return entries_.size(); }
    size_t completedCount() const { return completed_.size(); }
    size_t bytes() const { return bytes_; }

private:
    struct Entry {
        std::vector<std::optional<std::vector<uint8_t>>> pieces;
        int32_t received = 0;
        size_t bytes = 0;
        Clock::time_point started;
    };
    using Key = std::pair<UdpEndpoint, int32_t>;
    void Erase(std::map<Key, Entry>::iterator at);
    void EvictOldest();

    Limits limits_;
    std::map<Key, Entry> entries_;
    std::map<Key, Clock::time_point> completed_;
    std::deque<std::pair<Key, Clock::time_point>> completedOrder_;
    size_t bytes_ = 0;
};

}  // namespace PirnEngine
