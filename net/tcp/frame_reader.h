#pragma once
// Cuts a TCP byte stream into frame bodies by their 4-byte little-endian
// length prefix (the response frame of net/codec/net_serializer.h).
//
// Bounds: a prefix from 1 to kMaxBodyLength (65536) announces a body of that
// many bytes; a prefix of 0 is an empty frame that is skipped (the next four
// bytes are the next prefix). A prefix above the limit or below zero is a
// protocol error: Feed stops at it and returns BadLength, and the stream
// must not be read further (the TCP client closes the connection), since
// the bytes after it cannot be framed.
//
// The body buffer starts at 4096 bytes, grows to the longest body seen and
// never shrinks, so it never exceeds 64 KiB. A body is handed to the
// callback in place: the callback must be done with it when it returns.
//
// Not thread-safe: one reader belongs to one receive loop.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace PirnEngine {

class FrameReader {
public:
    static constexpr int kHeadLength = 4;
    static constexpr int kMaxBodyLength = 65536;
    static constexpr size_t kInitialBuffer = 4096;

    enum class Status { Ok, BadLength };

    FrameReader() : m_buffer(kInitialBuffer) {}

    // Feeds received bytes. onFrame(std::span<const uint8_t> body) runs for
    // every body completed by them, in stream order. An exception from
    // onFrame leaves Feed at once (the connection is then given up).
    template <class OnFrame>
    Status Feed(std::span<const uint8_t> data, OnFrame&& onFrame) {
        size_t i = 0;
        while (i < data.size()) {
            if (m_msgLength == 0) {
                while (i < data.size() && m_receivedLength < kHeadLength)
                    head_[m_receivedLength++] = data[i++];
                if (m_receivedLength < kHeadLength)
                    break;
                m_receivedLength = 0;
                const int32_t length = static_cast<int32_t>(
                    static_cast<uint32_t>(head_[0]) | (static_cast<uint32_t>(head_[1]) << 8) |
                    (static_cast<uint32_t>(head_[2]) << 16) |
                    (static_cast<uint32_t>(head_[3]) << 24));
                if (length < 0 || length > kMaxBodyLength) {
                    badLength_ = length;
                    return Status::BadLength;
                }
                m_msgLength = length;
                if (m_buffer.size() < static_cast<size_t>(length))
                    m_buffer.resize(static_cast<size_t>(length));
                continue;
            }
            const size_t want = static_cast<size_t>(m_msgLength - m_receivedLength);
            const size_t take = want < data.size() - i ? want : data.size() - i;
            std::copy(data.begin() + static_cast<std::ptrdiff_t>(i),
                      data.begin() + static_cast<std::ptrdiff_t>(i + take),
                      m_buffer.begin() + m_receivedLength);
            i += take;
            m_receivedLength += static_cast<int>(take);
            if (m_receivedLength == m_msgLength) {
                const size_t length = static_cast<size_t>(m_msgLength);
                m_msgLength = 0;
                m_receivedLength = 0;
                onFrame(std::span<const uint8_t>(m_buffer.data(), length));
            }
        }
        return Status::Ok;
    }

    // The refused prefix after BadLength.
    int32_t badLength() const { return badLength_; }
    size_t bufferSize() const { return m_buffer.size(); }
    // True between frames (no prefix or body half read).
    bool idle() const { return m_msgLength == 0 && m_receivedLength == 0; }

private:
    uint8_t head_[kHeadLength] = {};
    int m_msgLength = 0;
    int m_receivedLength = 0;
    int32_t badLength_ = 0;
    std::vector<uint8_t> m_buffer;
};

}  // namespace PirnEngine
