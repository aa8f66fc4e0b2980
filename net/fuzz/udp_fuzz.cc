// Fuzzes what a UDP peer controls: datagrams from a few senders, parsed and
// fed to the fragment table as the connector's receive thread does, with
// the clock moved by the input. Any crash, out-of-bounds access, allocation
// above -malloc_limit_mb, or a table past its bounds is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/udp/udp_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace PirnEngine;
    FragmentTable::Limits limits;
    limits.maxMessages = 8;
    limits.maxBytes = 64 * 1024;
    limits.lifetime = std::chrono::milliseconds(500);
    limits.maxCompleted = 16;
    FragmentTable table(limits);
    auto now = FragmentTable::Clock::time_point{} + std::chrono::hours(1);
    // Records: [sender][clock step][length] then `length` bytes of datagram.
    size_t at = 0;
    while (at + 3 <= size) {
        const UdpEndpoint from{0x7F000001, static_cast<uint16_t>(data[at] % 4)};
        now += std::chrono::milliseconds(data[at + 1] * 4);
        const size_t length = std::min<size_t>(data[at + 2] * 32u, size - at - 3);
        const std::span<const uint8_t> datagram(data + at + 3, length);
        at += 3 + length;
        const UdpWire::Datagram d = UdpWire::Parse(datagram);
        if (d.kind == UdpWire::DatagramKind::Fragment) {
            if (auto message = table.Add(from, d.packetId, d.count, d.index, d.data, now)) {
                if (message->size() < 4 ||
                    message->size() > static_cast<size_t>(d.count) * UdpWire::kPieceSize)
                    std::abort();
                (void)UdpWire::GetInt(*message, 0);
            }
        } else if (d.kind == UdpWire::DatagramKind::Whole && d.messageKind == UdpWire::kAck) {
            (void)UdpWire::ParseAck(d.data);
        }
        if (table.size() > limits.maxMessages || table.bytes() > limits.maxBytes ||
            table.completedCount() > limits.maxCompleted)
            std::abort();
    }
    return 0;
}
