// Fuzzes what a game server controls on the TCP path: the byte stream is
// cut into frames (FrameReader) in pieces the input chooses, and each body
// goes through the response handler and the codec's decode, as the TCP
// client's worker does. Any crash, out-of-bounds access (the sanitizers) or
// allocation above -malloc_limit_mb is a finding; a refused length prefix
// ends the stream, as the client closes the connection there.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"
#include "net/codec/net_serializer.h"
#include "net/codec/proto_registry.h"
#include "net/proto/sample_protocol.pb.h"
#include "net/tcp/frame_reader.h"

namespace {

PirnEngine::NetSerializer& Codec() {
    static PirnEngine::NetSerializer* codec = [] {
        ge::Log::SetEnabled(false);
        PirnEngine::ProtoRegistry::RegisterFile(
            RareDaros::Quillory::Protocol::P101::descriptor()->file());
        auto* c = new PirnEngine::NetSerializer();
        c->Init();
        c->SetProtoHead("RareDaros.Quillory.Protocol.P");
        return c;
    }();
    return *codec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    PirnEngine::NetSerializer& codec = Codec();
    PirnEngine::DefaultResponseHandler handler;
    PirnEngine::FrameReader reader;
    // The first byte chooses how the stream is cut into receives.
    const size_t step = 1 + data[0] % 97;
    const std::span<const uint8_t> stream(data + 1, size - 1);
    for (size_t at = 0; at < stream.size(); at += step) {
        const size_t n = std::min(step, stream.size() - at);
        const auto status = reader.Feed(stream.subspan(at, n), [&](std::span<const uint8_t> body) {
            if (body.size() > static_cast<size_t>(PirnEngine::FrameReader::kMaxBodyLength))
                std::abort();
            const int id = handler.GetNSProtocol(body);
            (void)handler.GetNSHashCode(body);
            if (id <= 0)
                return;
            try {
                handler.HandleNetResponse(id, body, codec);
            } catch (const ge::Exception&) {
                // A clear error is the expected answer to a bad frame.
            }
        });
        if (reader.bufferSize() > static_cast<size_t>(PirnEngine::FrameReader::kMaxBodyLength))
            std::abort();
        if (status == PirnEngine::FrameReader::Status::BadLength)
            break;
    }
    return 0;
}
