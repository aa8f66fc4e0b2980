#pragma once
// The frame codec of the game-server protocol and the reader of response
// frames.
//
// Request frame (client to server), all integers little-endian:
//   0  int32  length: the bytes after this field, 16 + body length
//   4  int64  gate id, sign-extended from 32 bits
//   12 int32  sequence id: the next value of NetworkPlugin::GetAutoHashID
//   16 int32  protocol id (NCProtocol)
//   20 ...    the Protocol Buffers encoding of the message (absent when the
//             request has no message)
// Response frame (server to client):
//   0  int32  length: the bytes after this field (the TCP client accepts
//             0 to 65536, FrameReader)
//   4  int32  sequence id (not used to match requests)
//   8  int32  protocol id (NSProtocol): the request's id + 1
//   12 ...    the message, of the type found for the protocol id
// The TCP client strips the length field and hands on the frame body, so
// the response handler reads the sequence id at 0, the protocol id at 4 and
// the message from 8.
//
// Message types are found by "protohead" + protocol id among the types of
// ProtoRegistry only (the default type finder); a frame's id therefore never
// makes the codec create a type that was not registered.
//
// Threads: the codec lock `sync` (static, re-entrant, one for all codecs)
// serialises encoding on the main thread with decoding on the TCP client's
// worker threads, and guards the stream pool and the sequence counter. No
// other lock is taken while it is held; it may itself be taken while the
// network plug-in's lock is held. Bind* and Init are main-thread calls made
// before connections decode (the callbacks are read under the lock).

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "framework/core/gobject.h"
#include "gameengine/core/delegate.h"
#include "net/codec/net_serialize_stream.h"
#include "net/codec/proto_registry.h"

namespace PirnEngine {

class BaseProto;

// The message type of a response protocol id, or null.
using ProtoTypeFinder = ge::Func<ProtoType, int>;
// An empty message of a type.
using ProtoInstanceCreater = ge::Func<ProtoMessage, ProtoType>;

class INetSerializer {
public:
    virtual ~INetSerializer() = default;
    // Reads the type-name prefix ("protohead") and installs the default
    // type finder and instance creator.
    virtual void Init() = 0;
    // Builds a request frame with the given gate id. With both type and
    // data the message is the body; data must be of that type (else
    // ge::ArgumentException) and complete (required fields set, else
    // ge::SystemException). Errors write "Encode {0}" and reach the caller.
    virtual std::shared_ptr<INetSerializeStream> Encode(int NCProtocol, ProtoType type,
                                                        const google::protobuf::Message* data,
                                                        int serverID) = 0;
    // Decodes `length` bytes of `bytes` from `offset` as a message of type.
    // Bounds outside `bytes`, no type, or bytes that are not a message of
    // the type: the line "Decode: {0} " and an error to the caller
    // (ge::ArgumentException, ge::ArgumentNullException("protoType"),
    // ge::SystemException). Required fields may be missing.
    virtual ProtoMessage Decode(ProtoType type, std::span<const uint8_t> bytes, int length,
                                int offset) = 0;
    // The same with the type found for the response protocol id;
    // ge::SystemException "ProtocolType for id: {0} is not exist!" when none.
    virtual ProtoMessage Decode(int NSProtocol, std::span<const uint8_t> NSBytes, int length,
                                int offset) = 0;
    // A stream from the pool; the caller owns it.
    virtual std::shared_ptr<INetSerializeStream> GetEncodingStream() = 0;
    // Replace the callbacks; an empty callback makes every decode fail.
    virtual void BindProtoInstanceCreater(ProtoInstanceCreater creater) = 0;
    virtual void BindProtoTypeFinder(ProtoTypeFinder finder) = 0;
};

class NetSerializer : public GBehavior, public INetSerializer {
public:
    // The codec lock.
    static std::recursive_mutex sync;

    NetSerializer() = default;

    void Init() override;
    std::shared_ptr<INetSerializeStream> Encode(int NCProtocol, ProtoType type,
                                                const google::protobuf::Message* data,
                                                int serverID) override;
    ProtoMessage Decode(ProtoType type, std::span<const uint8_t> bytes, int length,
                        int offset) override;
    ProtoMessage Decode(int NSProtocol, std::span<const uint8_t> NSBytes, int length,
                        int offset) override;
    std::shared_ptr<INetSerializeStream> GetEncodingStream() override;
    void BindProtoInstanceCreater(ProtoInstanceCreater creater) override;
    void BindProtoTypeFinder(ProtoTypeFinder finder) override;

    // The type-name prefix; Init reads it from the app's configuration.
    const std::string& protoHead() const { return m_protoHead; }
    void SetProtoHead(std::string head);

    // The default type finder: the registered type named protohead + id.
    ProtoType DefaultTypeFinder(int protocol) const;
    // The default instance creator: a new empty message of a registered
    // type; ge::ArgumentNullException("protoType") for none,
    // ge::ArgumentException for a type that is not registered.
    static ProtoMessage DefaultInstanceCreater(ProtoType type);

    // A BaseProto envelope read from a frame body (its message from offset
    // 8); errors as Decode. Nothing in the network layer calls it.
    std::shared_ptr<BaseProto> ReadBaseProto(std::span<const uint8_t> body);
    static std::shared_ptr<BaseProto> CreateBaseProto();
    // The little-endian int32 at offset; ge::ArgumentException outside.
    static int ToInt(std::span<const uint8_t> buffer, int offset);

private:
    ProtoInstanceCreater m_protoInstanceCreater;
    ProtoTypeFinder m_protoTypFinder;
    std::string m_protoHead;
};

// Reads the ids of a response frame body and hands its message to a codec.
class INetResponseHandler {
public:
    virtual ~INetResponseHandler() = default;
    // The protocol id at offset 4 of a body of at least 8 bytes; -1 for a
    // shorter body (which then carries no message).
    virtual int GetNSProtocol(std::span<const uint8_t> body) = 0;
    // The sequence id at offset 0 of a body of at least 8 bytes; else -1.
    virtual int GetNSHashCode(std::span<const uint8_t> body) = 0;
    // Decodes the message after the two ids (body.size() - 8 bytes from 8);
    // a body shorter than 8 bytes is a ge::SystemException.
    virtual ProtoMessage HandleNetResponse(int NSProtocol, std::span<const uint8_t> body,
                                           INetSerializer& serializer) = 0;
};

class DefaultResponseHandler final : public INetResponseHandler {
public:
    int GetNSProtocol(std::span<const uint8_t> body) override;
    int GetNSHashCode(std::span<const uint8_t> body) override;
    ProtoMessage HandleNetResponse(int NSProtocol, std::span<const uint8_t> body,
                                   INetSerializer& serializer) override;
    static int ToInt(std::span<const uint8_t> buffer, int offset) {
        return NetSerializer::ToInt(buffer, offset);
    }
};

// The interface of a response envelope; BaseProto is read through
// BaseProtoBody. Nothing in the network layer uses it.
class INetResponseBody {
public:
    virtual ~INetResponseBody() = default;
    virtual int64_t time() const = 0;
    virtual void set_time(int64_t v) = 0;
    virtual int32_t cmd() const = 0;
    virtual void set_cmd(int32_t v) = 0;
    virtual int64_t cid() const = 0;
    virtual void set_cid(int64_t v) = 0;
    virtual std::string data() const = 0;
    virtual void set_data(std::string v) = 0;
    virtual ProtoType realType() const = 0;
};

// INetResponseBody over a shared BaseProto.
class BaseProtoBody final : public INetResponseBody {
public:
    explicit BaseProtoBody(std::shared_ptr<BaseProto> proto);
    int64_t time() const override;
    void set_time(int64_t v) override;
    int32_t cmd() const override;
    void set_cmd(int32_t v) override;
    int64_t cid() const override;
    void set_cid(int64_t v) override;
    std::string data() const override;
    void set_data(std::string v) override;
    ProtoType realType() const override;
    const std::shared_ptr<BaseProto>& proto() const { return proto_; }

private:
    std::shared_ptr<BaseProto> proto_;
};

}  // namespace PirnEngine
