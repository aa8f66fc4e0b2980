// The frame codec: byte-exact request frames, response decoding, the closed
// message registry, the stream pool.

#include <gtest/gtest.h>

#include <climits>

#include "framework/log/log_util.h"
#include "net/codec/net_serializer.h"
#include "net/plugin/network_plugin.h"
#include "net/proto/base_proto.pb.h"
#include "support.h"

namespace {

using namespace PirnEngine;
using namespace nettest;
namespace proto = RareDaros::Quillory::Protocol;

// The fixture gives each of its tests a NetSerializer with the sample messages registered, and
// sets the shared sequence counter HashID back to 1. The encode tests compare request frames with
// bytes put together by hand. The decode tests build response bodies, a hash code and a protocol
// id of four bytes each and then the message, and read them through DefaultResponseHandler or the
// codec itself. Two further tests take NetSerializeStream from its pool without the fixture.
class Codec : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSampleProtocol();
        codec = net.Add<NetSerializer>("codec");
        codec->Init();
        codec->SetProtoHead(kProtoHead);
        NetworkPlugin::HashID = 1;
    }
    // Copies the frame out before the stream goes back to the pool, since a later Get may hand the
    // same stream out again and overwrite it. A null m also passes a null descriptor, which
    // encodes a frame without a body.
    Bytes Encode(int protocol, const google::protobuf::Message* m, int gate) {
        auto stream = codec->Encode(protocol, m ? m->GetDescriptor() : nullptr, m, gate);
        Bytes bytes = stream->ToArray();
        EXPECT_EQ(stream->Position(), 4) << "the position lies after the length field";
        stream->Release();
        return bytes;
    }

    NetWorld net;
    NetSerializer* codec = nullptr;
};

// Builds the 20 bytes in front of a request's message. The length leaves out its own four bytes,
// so a frame without a body says 16: 8 for the gate, 4 for the sequence id and 4 for the protocol.
Bytes Header(int32_t length, int64_t gate, int32_t seq, int32_t protocol) {
    Bytes b;
    PutInt(b, length);
    PutLong(b, gate);
    PutInt(b, seq);
    PutInt(b, protocol);
    return b;
}

TEST_F(Codec, RequestFramesAreByteExact) {
    proto::P100 hello;
    hello.set_text("hi");
    hello.set_value(5);
    const proto::P200 empty;
    const Bytes helloBody = Serialize(hello);
    struct Case {
        const char* name;
        int protocol;
        const google::protobuf::Message* message;
        int gate;
        Bytes expected;
    } cases[] = {
        {"no message", 100, nullptr, 0, Header(16, 0, 1, 100)},
        {"a message that encodes to nothing", 200, &empty, 0, Header(16, 0, 1, 200)},
        {"gate -1 is eight 0xFF bytes", 100, nullptr, -1, Header(16, -1, 1, 100)},
        {"gate 7", 100, nullptr, 7,
         Bytes{16, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 0}},
        {"a message body", 100, &hello, 3,
         Concat({Header(static_cast<int32_t>(16 + helloBody.size()), 3, 1, 100), helloBody})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each Encode uses up a sequence id, so the counter is set back for every case and the
        // expected frames can all carry 1.
        NetworkPlugin::HashID = 1;
        EXPECT_EQ(Encode(c.protocol, c.message, c.gate), c.expected);
    }
}

TEST_F(Codec, EveryFrameTakesTheNextSequenceIdAndTheCounterWraps) {
    // The sequence id lies at offset 12, after 4 bytes of length and 8 of gate.
    EXPECT_EQ(GetInt(Encode(1, nullptr, 0), 12), 1);
    EXPECT_EQ(GetInt(Encode(1, nullptr, 0), 12), 2);
    EXPECT_EQ(GetInt(Encode(1, nullptr, 0), 12), 3);
    NetworkPlugin::HashID = INT32_MAX;
    // The frame carries the counter's value from before the step, so INT32_MAX is still sent, and
    // the step after it goes to INT32_MIN instead of stopping.
    EXPECT_EQ(GetInt(Encode(1, nullptr, 0), 12), INT32_MAX);
    EXPECT_EQ(GetInt(Encode(1, nullptr, 0), 12), INT32_MIN);
    EXPECT_EQ(NetworkPlugin::HashID, INT32_MIN + 1);
}

TEST_F(Codec, EncodeRefusesAMessageOfAnotherTypeOrWithoutRequiredFields) {
    ge::LogCapture log;
    const proto::P100 hello;
    EXPECT_THROW(codec->Encode(100, proto::P101::descriptor(), &hello, 0), ge::ArgumentException);
    const BaseProto incomplete;  // tid, cmd and time are required
    // The descriptor matches the message here, so the refusal comes from the unset fields and has
    // another exception type than the mismatch above.
    EXPECT_THROW(codec->Encode(100, BaseProto::descriptor(), &incomplete, 0), ge::SystemException);
    // Each refusal is logged as an error as well as thrown, which makes two entries.
    EXPECT_EQ(log.Count(ge::LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains("Encode "));
}

TEST(NetSerializeStreamTest, WriteLongWithAndWithoutPosition) {
    const int64_t v = 0x0102030405060708;
    auto s = NetSerializeStream::Get();
    s->Clear();
    s->WriteLong(v);
    // Without a position the upper half 01020304 goes first, and each half is little endian in
    // itself. With a position, as below, all eight bytes run from lowest to highest. The two
    // layouts are not interchangeable: frames carry their gate in the second one.
    EXPECT_EQ(s->ToArray(), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
    s->Clear();
    s->WriteLong(v, 2);
    EXPECT_EQ(s->ToArray(), (Bytes{0, 0, 8, 7, 6, 5, 4, 3, 2, 1})) << "skipped bytes read as zero";
    s->Release();
}

TEST(NetSerializeStreamTest, APooledStreamComesBackEmptyWithItsCapacity) {
    // Empties the pool first, so that the stream released below is the one the next Get hands out.
    NetSerializeStream::Clean();
    auto s = NetSerializeStream::Get();
    const Bytes big(3000, 0xAB);
    s->Write(big, 0, static_cast<int>(big.size()));
    // The range 2990 to 3010 ends past the 3000 bytes of the source, so the write is refused with
    // an exception.
    EXPECT_THROW(s->Write(big, 2990, 20), ge::ArgumentException);
    NetSerializeStream* raw = s.get();
    s->Release();
    auto again = NetSerializeStream::Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(again->Length(), 0);
    EXPECT_EQ(again->Position(), 0);
    EXPECT_GE(again->capacity(), 3000u);
    again->Release();
}

// ---- decoding

TEST_F(Codec, AnEightByteBodyDecodesToAnEmptyMessageOfItsType) {
    DefaultResponseHandler handler;
    // The body ends right after the hash code 9 and the protocol id 101, so the message is parsed
    // from zero bytes, which is valid for a type without required fields.
    Bytes body;
    PutInt(body, 9);
    PutInt(body, 101);
    EXPECT_EQ(handler.GetNSHashCode(body), 9);
    ASSERT_EQ(handler.GetNSProtocol(body), 101);
    ProtoMessage m = handler.HandleNetResponse(101, body, *codec);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetDescriptor(), proto::P101::descriptor());
    EXPECT_EQ(m->ByteSizeLong(), 0u);
}

TEST_F(Codec, ABodyShorterThanItsHeaderHasNoProtocolAndIsNeverReadPast) {
    DefaultResponseHandler handler;
    // From n = 4 on the four bytes of the hash code are present, yet both getters still give -1:
    // the eight-byte header counts as a whole or not at all.
    for (size_t n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        // Exactly n bytes on the heap: the sanitizer catches any read past them.
        const Bytes body(n, 0x65);
        EXPECT_EQ(handler.GetNSProtocol(body), -1);
        EXPECT_EQ(handler.GetNSHashCode(body), -1);
        EXPECT_THROW(handler.HandleNetResponse(101, body, *codec), ge::SystemException);
    }
}

TEST_F(Codec, DecodeErrorsNameWhatWentWrong) {
    ge::LogCapture log;
    proto::P101 reply;
    reply.set_text("ok");
    const Bytes good = Serialize(reply);
    Bytes garbage{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // a truncated varint key
    // Decode takes the length before the offset. The second case asks for the full length from
    // offset 1, so its range ends one byte past the buffer.
    struct Case {
        const char* name;
        std::function<void()> decode;
        std::string message;
    } cases[] = {
        {"an id without a type",
         [&] { codec->Decode(999, good, static_cast<int>(good.size()), 0); },
         "ProtocolType for id: 999 is not exist!"},
        {"a range outside the buffer",
         [&] { codec->Decode(101, good, static_cast<int>(good.size()), 1); },
         "lies outside a buffer"},
        {"a negative length", [&] { codec->Decode(101, good, -1, 0); }, "lies outside a buffer"},
        {"bytes that are not the message",
         [&] { codec->Decode(101, garbage, static_cast<int>(garbage.size()), 0); },
         "Invalid RareDaros.Quillory.Protocol.P101 message"},
        {"no type", [&] { codec->Decode(nullptr, good, 0, 0); }, "protoType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.decode();
            ADD_FAILURE() << "no error";
        } catch (const ge::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The failed calls leave the codec usable: the same bytes now decode, and the result can be
    // cast because id 101 names P101.
    auto m = codec->Decode(101, good, static_cast<int>(good.size()), 0);
    EXPECT_EQ(std::static_pointer_cast<proto::P101>(m)->text(), "ok");
    EXPECT_TRUE(log.Contains("Decode: "));
}

TEST_F(Codec, OnlyRegisteredTypesAreFoundByName) {
    EXPECT_EQ(codec->DefaultTypeFinder(101), proto::P101::descriptor());
    ProtoRegistry::Unregister(proto::P201::descriptor());
    // Compiled in, but not registered: a peer's id cannot reach it.
    EXPECT_EQ(codec->DefaultTypeFinder(201), nullptr);
    EXPECT_EQ(ProtoRegistry::New(proto::P201::descriptor()), nullptr);
    EXPECT_THROW(NetSerializer::DefaultInstanceCreater(proto::P201::descriptor()),
                 ge::ArgumentException);
    // Puts back the entry removed above. The registry is reached through static calls, so the
    // change is not tied to this fixture's codec.
    ProtoRegistry::Register(proto::P201::default_instance());
    EXPECT_EQ(codec->DefaultTypeFinder(201), proto::P201::descriptor());
    // Nothing outside the registry, whatever the name.
    EXPECT_EQ(ProtoRegistry::Find("google.protobuf.FileDescriptorProto"), nullptr);
    EXPECT_EQ(ProtoRegistry::Find("PirnEngine.BaseProto"), BaseProto::descriptor());
    codec->SetProtoHead("");
    EXPECT_EQ(codec->DefaultTypeFinder(101), nullptr) << "a bare id names no type";
}

TEST_F(Codec, BaseProtoEnvelopeReadsThroughItsInterface) {
    BaseProto p;
    p.set_tid(1);
    p.set_cmd(7);
    p.set_time(99);
    p.set_data("abc");
    // The first eight bytes stand for the response header, hash code 0 and protocol id 8, and the
    // envelope starts behind them. The three-byte body below is too short for that header and is
    // refused.
    const Bytes body = Concat({Bytes{0, 0, 0, 0, 8, 0, 0, 0}, Serialize(p)});
    BaseProtoBody read(codec->ReadBaseProto(body));
    EXPECT_EQ(read.cmd(), 7);
    EXPECT_EQ(read.time(), 99);
    EXPECT_EQ(read.data(), "abc");
    EXPECT_EQ(read.realType(), BaseProto::descriptor());
    EXPECT_THROW(codec->ReadBaseProto(Bytes{1, 2, 3}), ge::SystemException);
}

}  // namespace
