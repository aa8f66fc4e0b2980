/*
 * Turns messages into request frames and response bodies back into messages, all under one
 * recursive lock. Encode fills a pooled stream with the header, then the body, and writes the
 * length last. On the way in, a response handler passes the body to Decode by protocol id, which
 * asks the bound finder for a type and then has the bound creator make the message to parse into.
 * Init installs the default finder and creator, so it has to run before decoding unless both are
 * bound by hand.
 */
#include "net/codec/net_serializer.h"

#include <limits>

#include "framework/core/i_app.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/log/log_util.h"
#include "framework/meta/app_meta.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "net/plugin/network_plugin.h"
#include "net/proto/base_proto.pb.h"

namespace PirnEngine {

GE_REGISTER(NetSerializer, "PirnEngine.NetSerializer");

// Recursive because Encode holds it while calling the stream's Get and Release, which lock it
// again.
std::recursive_mutex NetSerializer::sync;

void NetSerializer::Init() {
    std::string head;
    // Without an app (tools, tests) there is no configuration: class names
    // are then the bare ids, as with a missing value.
    if (IApp* a = InternalGobalDefine::app) {
        if (auto meta = a->meta())
            head = meta->GetMetaValue("protohead");
    }
    // The configuration is read before this point, so no app code runs while the codec lock is
    // held.
    std::lock_guard lock(sync);
    m_protoHead = std::move(head);
    // The lambda holds a plain this pointer, so the finder must not outlive the codec. It reads
    // the prefix on each call, so SetProtoHead takes effect without binding again. Running Init
    // later replaces callbacks bound earlier.
    m_protoTypFinder = ProtoTypeFinder([this](int id) { return DefaultTypeFinder(id); });
    m_protoInstanceCreater = ProtoInstanceCreater(&NetSerializer::DefaultInstanceCreater);
}

void NetSerializer::SetProtoHead(std::string head) {
    std::lock_guard lock(sync);
    m_protoHead = std::move(head);
}

// With the prefix "Msg" and id 1001 the name looked up is "Msg1001". Takes no lock itself; Decode
// calls it with sync held.
ProtoType NetSerializer::DefaultTypeFinder(int protocol) const {
    return ProtoRegistry::Find(ge::Format("{0}{1}", m_protoHead, protocol));
}

ProtoMessage NetSerializer::DefaultInstanceCreater(ProtoType type) {
    if (!type)
        throw ge::ArgumentNullException("protoType");
    ProtoMessage message = ProtoRegistry::New(type);
    if (!message)
        throw ge::ArgumentException(
            ge::Format("Type {0} is not a registered message type.", type->full_name()));
    return message;
}

std::shared_ptr<INetSerializeStream> NetSerializer::GetEncodingStream() {
    return NetSerializeStream::Get();
}

void NetSerializer::BindProtoInstanceCreater(ProtoInstanceCreater creater) {
    std::lock_guard lock(sync);
    m_protoInstanceCreater = std::move(creater);
}

void NetSerializer::BindProtoTypeFinder(ProtoTypeFinder finder) {
    std::lock_guard lock(sync);
    m_protoTypFinder = std::move(finder);
}

std::shared_ptr<INetSerializeStream> NetSerializer::Encode(int NCProtocol, ProtoType type,
                                                           const google::protobuf::Message* data,
                                                           int serverID) {
    std::lock_guard lock(sync);
    std::shared_ptr<NetSerializeStream> stream;
    try {
        stream = NetSerializeStream::Get();
        stream->Clear();
        // Starting at 4 leaves room for the length field, and Reserve zeroes those four bytes
        // until it is written. Widening to 64 bits keeps the sign: -1 fills all eight bytes with
        // FF.
        stream->WriteLong(static_cast<int64_t>(serverID), 4);
        // Taken before the message is checked, so a rejected message still uses up a sequence id.
        stream->WriteInt(NetworkPlugin::GetAutoHashID(), 12);
        stream->WriteInt(NCProtocol, 16);
        // If either argument is null, the frame is only the 20-byte header.
        if (data && type) {
            // Compares descriptor pointers, so a type with the same name from another descriptor
            // pool does not match.
            if (data->GetDescriptor() != type) {
                throw ge::ArgumentException(
                    ge::Format("Message of type {0} cannot be written as {1}.",
                               data->GetDescriptor()->full_name(), type->full_name()));
            }
            // Checked here because the serialization call below does not test for required fields.
            if (!data->IsInitialized()) {
                throw ge::SystemException(ge::Format("Message {0} is missing required fields: {1}",
                                                     type->full_name(),
                                                     data->InitializationErrorString()));
            }
            // ByteSizeLong also caches the sizes that SerializeWithCachedSizesToArray uses, so the
            // message must not change between the two calls.
            const size_t size = data->ByteSizeLong();
            // A frame's length field is an int32 and the peer reads at most
            // 64 KiB, but a request is the caller's own data: only the
            // int32 bound is a hard limit here.
            if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max() - 16))
                throw ge::ArgumentException("Message is too large for one frame.");
            uint8_t* at = stream->Reserve(size);
            if (size)
                data->SerializeWithCachedSizesToArray(at);
            // A 10-byte body makes the stream 30 bytes long and this field 26. It comes last
            // because the length is known only now and the write moves the position back to 4.
            stream->WriteLength(stream->Length() - 4);
        } else {
            stream->WriteLength(16);
        }
        return stream;
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("Encode {0}", e.what());
        // The caller never receives this stream, so it goes back to the pool here. It is null if
        // taking it from the pool failed.
        if (stream)
            stream->Release();
        throw;
    }
}

ProtoMessage NetSerializer::Decode(ProtoType type, std::span<const uint8_t> bytes, int length,
                                   int offset) {
    std::lock_guard lock(sync);
    try {
        // Negative values are rejected first, since they would become huge numbers when cast to
        // size_t. A length of 0 is allowed and gives a message with no fields set.
        if (offset < 0 || length < 0 ||
            static_cast<size_t>(offset) + static_cast<size_t>(length) > bytes.size()) {
            throw ge::ArgumentException(
                ge::Format("Decode range {0}+{1} lies outside a buffer of {2} bytes.", offset,
                           length, static_cast<int64_t>(bytes.size())));
        }
        if (!m_protoInstanceCreater)
            throw ge::NullReferenceException("protoInstanceCreater");
        ProtoMessage message = m_protoInstanceCreater(type);
        if (!message)
            throw ge::NullReferenceException("protoInstance");
        // Guards against a bound creator that ignores the requested type. With a null type the
        // check is skipped, and the creator decides whether that is acceptable.
        if (type && message->GetDescriptor() != type)
            throw ge::SystemException("The instance creator made a message of another type.");
        // Required fields are not enforced on what the server sends.
        if (!message->ParsePartialFromArray(bytes.data() + offset, length))
            throw ge::SystemException(
                ge::Format("Invalid {0} message of {1} bytes.", message->GetTypeName(), length));
        return message;
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("Decode: {0} ", e.what());
        throw;
    }
}

ProtoMessage NetSerializer::Decode(int NSProtocol, std::span<const uint8_t> NSBytes, int length,
                                   int offset) {
    ProtoType type = nullptr;
    {
        std::lock_guard lock(sync);
        if (m_protoTypFinder)
            type = m_protoTypFinder(NSProtocol);
    }
    // Thrown outside the other overload's try block, so an unknown id reaches the caller without a
    // "Decode:" log line.
    if (!type)
        throw ge::SystemException(ge::Format("ProtocolType for id: {0} is not exist!", NSProtocol));
    return Decode(type, NSBytes, length, offset);
}

std::shared_ptr<BaseProto> NetSerializer::ReadBaseProto(std::span<const uint8_t> body) {
    // Without this check, body.size() - 8 would wrap around for a short body.
    if (body.size() < 8)
        throw ge::SystemException("A frame body is shorter than its 8-byte header.");
    auto message = Decode(BaseProto::descriptor(), body, static_cast<int>(body.size() - 8), 8);
    // The cast relies on Decode having compared the message's descriptor with BaseProto's, and on
    // the creator returning the generated class.
    return std::static_pointer_cast<BaseProto>(message);
}

std::shared_ptr<BaseProto> NetSerializer::CreateBaseProto() {
    return std::make_shared<BaseProto>();
}

int NetSerializer::ToInt(std::span<const uint8_t> buffer, int offset) {
    if (offset < 0 || static_cast<size_t>(offset) + 4 > buffer.size())
        throw ge::ArgumentException("Offset and length were out of bounds for the array.");
    const uint8_t* p = buffer.data() + offset;
    // Each byte is widened to unsigned before shifting, so the result does not depend on host byte
    // order or alignment: 2A 01 00 00 gives 42 + 256 = 298.
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int>(v);
}

// ---- DefaultResponseHandler

int DefaultResponseHandler::GetNSProtocol(std::span<const uint8_t> body) {
    return body.size() >= 8 ? ToInt(body, 4) : -1;
}

// Needs the full 8 bytes although it reads only four, so a cut-off header gives -1 for both ids.
int DefaultResponseHandler::GetNSHashCode(std::span<const uint8_t> body) {
    return body.size() >= 8 ? ToInt(body, 0) : -1;
}

ProtoMessage DefaultResponseHandler::HandleNetResponse(int NSProtocol,
                                                       std::span<const uint8_t> body,
                                                       INetSerializer& serializer) {
    if (body.size() < 8)
        throw ge::SystemException(
            ge::Format("A frame body of {0} bytes is shorter than its 8-byte header.",
                       static_cast<int64_t>(body.size())));
    // A 12-byte body passes on 4 message bytes, and one of exactly 8 bytes decodes as an empty
    // message.
    return serializer.Decode(NSProtocol, body, static_cast<int>(body.size() - 8), 8);
}

// ---- BaseProtoBody

BaseProtoBody::BaseProtoBody(std::shared_ptr<BaseProto> proto) : proto_(std::move(proto)) {
    // Tests the member because the parameter has been moved from. The accessors below dereference
    // proto_ unchecked and depend on this.
    if (!proto_)
        throw ge::ArgumentNullException("proto");
}
int64_t BaseProtoBody::time() const {
    return proto_->time();
}
// Like the other setters, it changes the shared message, so other holders of the same pointer see
// the new value.
void BaseProtoBody::set_time(int64_t v) {
    proto_->set_time(v);
}
int32_t BaseProtoBody::cmd() const {
    return proto_->cmd();
}
void BaseProtoBody::set_cmd(int32_t v) {
    proto_->set_cmd(v);
}
int64_t BaseProtoBody::cid() const {
    return proto_->cid();
}
void BaseProtoBody::set_cid(int64_t v) {
    proto_->set_cid(v);
}
// Returns a copy, so later changes to the message do not affect the returned string.
std::string BaseProtoBody::data() const {
    return proto_->data();
}
void BaseProtoBody::set_data(std::string v) {
    proto_->set_data(std::move(v));
}
ProtoType BaseProtoBody::realType() const {
    return BaseProto::descriptor();
}

}  // namespace PirnEngine
