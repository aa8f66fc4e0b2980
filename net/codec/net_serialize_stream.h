#pragma once
// The pooled, growable byte buffer in which a request frame is built and
// from which the TCP client sends it.
//
// A stream has a length (the bytes that belong to it) and a position; its
// internal buffer may be longer than its length and keeps its capacity
// while the stream waits in the pool. Writing past the end extends the
// length; bytes skipped by a move past the end read as zero. Integers are
// written little-endian.
//
// Ownership: streams are shared (std::shared_ptr); whoever takes one from
// the pool (GetEncodingStream, Encode) owns it until it gives it back with
// Release. The TCP client releases the streams handed to its sends. A
// released stream must not be used again by its former owner.
//
// Threads: one stream is used by one thread at a time. The pool is guarded
// by the codec lock (NetSerializer::sync), so Get, Release and Clean may be
// called from any thread.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/data/object_pool.h"

namespace PirnEngine {

class INetSerializeStream {
public:
    virtual ~INetSerializeStream() = default;
    // A slot for the caller's use; nothing in the network layer sets it.
    virtual int Protocol() const = 0;
    virtual void SetProtocol(int protocol) = 0;
    virtual int Length() const = 0;
    // The internal buffer, not a copy: only its first Length() bytes
    // belong to the stream.
    virtual const std::vector<uint8_t>& GetBuffer() const = 0;
    // Gives the stream back to its pool, which empties it.
    virtual void Release() = 0;
    // A copy of the first Length() bytes.
    virtual std::vector<uint8_t> ToArray() const = 0;
    // The same as Clear.
    virtual void ResetHead() = 0;
    // Moves to 0 and writes length as an int32.
    virtual void WriteLength(int length) = 0;
    // Writes count bytes of buffer from offset at the position. Throws
    // ge::ArgumentException when offset and count do not lie in buffer.
    virtual void Write(std::span<const uint8_t> buffer, int offset, int count) = 0;
    // Moves to position and writes the int32.
    virtual void WriteInt(int value, int position) = 0;
    // Writes the high 32 bits, then the low 32 bits, each as a
    // little-endian int32, at the position (a mixed order kept for peers
    // that read it so).
    virtual void WriteLong(int64_t value) = 0;
    // Moves to position and writes a plain little-endian int64.
    virtual void WriteLong(int64_t value, int position) = 0;
    // Writes the int32 at the position.
    virtual void WriteInt(int value) = 0;
    virtual int64_t Position() const = 0;
    // Throws ge::ArgumentException for a negative position.
    virtual void SetPosition(int64_t position) = 0;
    // Length 0, position 0; the capacity stays.
    virtual void Clear() = 0;
};

class NetSerializeStream final : public INetSerializeStream,
                                 public std::enable_shared_from_this<NetSerializeStream> {
public:
    NetSerializeStream() = default;

    // A stream from the pool (a new one when the pool is empty).
    static std::shared_ptr<NetSerializeStream> Get();
    // Empties the pool.
    static void Clean();
    // Streams waiting in the pool (tests).
    static int PooledCount();

    int Protocol() const override { return protocol_; }
    void SetProtocol(int protocol) override { protocol_ = protocol; }
    int Length() const override { return static_cast<int>(length_); }
    const std::vector<uint8_t>& GetBuffer() const override { return m_buffer; }
    void Release() override;
    std::vector<uint8_t> ToArray() const override;
    void ResetHead() override { Clear(); }
    void WriteLength(int length) override;
    void Write(std::span<const uint8_t> buffer, int offset, int count) override;
    void WriteInt(int value, int position) override;
    void WriteLong(int64_t value) override;
    void WriteLong(int64_t value, int position) override;
    void WriteInt(int value) override;
    int64_t Position() const override { return static_cast<int64_t>(m_position); }
    void SetPosition(int64_t position) override;
    void Clear() override;

    // Stores the byte at index 0 of the internal buffer (a frame-type slot
    // that nothing in the network layer uses).
    void WriteType(uint8_t netType);
    // Room for `count` bytes at the position, extending the length; returns
    // where to write them (the serializer writes a message body here).
    uint8_t* Reserve(size_t count);
    // The internal buffer's capacity in bytes (tests).
    size_t capacity() const { return m_buffer.capacity(); }

private:
    void WriteBytes(const uint8_t* bytes, size_t count);

    std::vector<uint8_t> m_buffer;
    size_t length_ = 0;
    size_t m_position = 0;
    int protocol_ = 0;
};

}  // namespace PirnEngine
