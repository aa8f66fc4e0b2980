/*
 * Builds frames in a byte vector owned by a pooled stream. Integer and block writes all end in
 * Reserve, which grows the vector, zeroes skipped bytes and advances the position; the methods
 * above it only choose where to write and in which byte order. Pool calls take the codec lock,
 * while writes take none and rely on the stream having one user at a time.
 */
#include "net/codec/net_serialize_stream.h"

#include <cstring>
#include <mutex>

#include "gameengine/core/errors.h"
#include "net/codec/net_serializer.h"

namespace PirnEngine {

namespace {

// Built on first use. It does no locking of its own here, so callers hold NetSerializer::sync.
ObjectPool<NetSerializeStream>& StreamPool() {
    static ObjectPool<NetSerializeStream> pool(
        [] { return std::make_shared<NetSerializeStream>(); },
        [](const std::shared_ptr<NetSerializeStream>& s) { s->Clear(); });
    return pool;
}

void PutInt32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

std::shared_ptr<NetSerializeStream> NetSerializeStream::Get() {
    std::lock_guard lock(NetSerializer::sync);
    return StreamPool().Get();
}

void NetSerializeStream::Clean() {
    std::lock_guard lock(NetSerializer::sync);
    StreamPool().Clean();
}

int NetSerializeStream::PooledCount() {
    std::lock_guard lock(NetSerializer::sync);
    return StreamPool().countInactive();
}

void NetSerializeStream::Release() {
    std::lock_guard lock(NetSerializer::sync);
    // shared_from_this works only on a stream already held by a shared_ptr, as those made by the
    // pool's factory are.
    StreamPool().Release(shared_from_this());
}

std::vector<uint8_t> NetSerializeStream::ToArray() const {
    return std::vector<uint8_t>(m_buffer.begin(),
                                m_buffer.begin() + static_cast<std::ptrdiff_t>(length_));
}

// Leaves the position at 4, so a following write without a position would overwrite the bytes
// after the length field.
void NetSerializeStream::WriteLength(int length) {
    m_position = 0;
    WriteInt(length);
}

void NetSerializeStream::Write(std::span<const uint8_t> buffer, int offset, int count) {
    if (offset < 0 || count < 0 ||
        static_cast<size_t>(offset) + static_cast<size_t>(count) > buffer.size())
        throw ge::ArgumentException("Offset and length were out of bounds for the array.");
    WriteBytes(buffer.data() + offset, static_cast<size_t>(count));
}

void NetSerializeStream::WriteInt(int value, int position) {
    SetPosition(position);
    WriteInt(value);
}

void NetSerializeStream::WriteLong(int64_t value) {
    const auto v = static_cast<uint64_t>(value);
    // The value 1 becomes 00 00 00 00 01 00 00 00 here, but 01 00 00 00 00 00 00 00 in the
    // overload with a position.
    WriteInt(static_cast<int>(static_cast<uint32_t>(v >> 32)));
    WriteInt(static_cast<int>(static_cast<uint32_t>(v)));
}

void NetSerializeStream::WriteLong(int64_t value, int position) {
    SetPosition(position);
    const auto v = static_cast<uint64_t>(value);
    WriteInt(static_cast<int>(static_cast<uint32_t>(v)));
    WriteInt(static_cast<int>(static_cast<uint32_t>(v >> 32)));
}

void NetSerializeStream::WriteInt(int value) {
    uint8_t bytes[4];
    PutInt32(bytes, static_cast<uint32_t>(value));
    WriteBytes(bytes, 4);
}

void NetSerializeStream::SetPosition(int64_t position) {
    if (position < 0)
        throw ge::ArgumentException("Non-negative number required. (Parameter 'value')");
    m_position = static_cast<size_t>(position);
}

// The vector keeps its size and old bytes, which is why Reserve has to zero gaps itself.
void NetSerializeStream::Clear() {
    length_ = 0;
    m_position = 0;
}

void NetSerializeStream::WriteType(uint8_t netType) {
    if (m_buffer.empty())
        m_buffer.resize(1);
    m_buffer[0] = netType;
}

// With length 0, position 4 and count 4, bytes 0 to 3 are zeroed, index 4 is returned and the
// length becomes 8. The pointer is valid only until a later write grows the vector.
uint8_t* NetSerializeStream::Reserve(size_t count) {
    const size_t end = m_position + count;
    if (m_buffer.size() < end)
        m_buffer.resize(end);
    // Bytes between the old length and the position read as zero.
    if (m_position > length_)
        std::memset(m_buffer.data() + length_, 0, m_position - length_);
    uint8_t* at = m_buffer.data() + m_position;
    m_position = end;
    // Overwriting earlier bytes must not shorten the stream; Encode fills in the length field last
    // and depends on this.
    if (length_ < end)
        length_ = end;
    return at;
}

void NetSerializeStream::WriteBytes(const uint8_t* bytes, size_t count) {
    uint8_t* at = Reserve(count);
    if (count)
        std::memcpy(at, bytes, count);
}

}  // namespace PirnEngine
