// Cutting the TCP byte stream into frames, without sockets; and a fuzz-style
// pass of mutated frame streams through the reader and the response decode.

#include <gtest/gtest.h>

#include <random>

#include "net/codec/net_serializer.h"
#include "net/tcp/frame_reader.h"
#include "support.h"

namespace {

using namespace PirnEngine;
using namespace nettest;

// Read plays the part of a socket: it hands a byte stream to a FrameReader in pieces of chosen
// sizes and gathers the bodies and the last status in an Outcome. The table test uses it to show
// that the cuts do not change the frames. The tests after it drive a FrameReader directly, one to
// watch its buffer and one to pass damaged streams on to the response handler and the codec. In
// all of them a BadLength status ends the stream, and nothing more is fed after it.
struct Outcome {
    std::vector<Bytes> frames;
    FrameReader::Status status = FrameReader::Status::Ok;
};

// Feeds the stream in the given cuts (sizes), stopping at a bad prefix.
Outcome Read(const Bytes& stream, const std::vector<size_t>& cuts) {
    FrameReader reader;
    Outcome out;
    size_t at = 0;
    auto feed = [&](size_t n) {
        out.status = reader.Feed(std::span(stream).subspan(at, n), [&](std::span<const uint8_t> b) {
            // The span only views the bytes and does not own them, so the body is copied to
            // outlive the call.
            out.frames.emplace_back(b.begin(), b.end());
        });
        at += n;
    };
    for (size_t cut : cuts) {
        if (out.status != FrameReader::Status::Ok || at >= stream.size())
            break;
        // The last cut may be larger than what is left, and subspan must stay within the stream.
        feed(std::min(cut, stream.size() - at));
    }
    // Whatever the cuts do not cover goes in as one piece, so an empty list of cuts feeds the
    // whole stream at once.
    if (out.status == FrameReader::Status::Ok && at < stream.size())
        feed(stream.size() - at);
    EXPECT_LE(reader.bufferSize(), static_cast<size_t>(FrameReader::kMaxBodyLength));
    return out;
}

TEST(FrameReaderTest, CutsTheStreamByItsLengthPrefixes) {
    const Bytes a = ResponseFrame(1, 101, Bytes{1, 2, 3});
    const Bytes b = ResponseFrame(2, 103, Bytes(5000, 7));
    // 65536 is the largest body taken; the case with 65537 is refused at its prefix and delivers
    // nothing.
    const Bytes largest = RawFrame(65536, Bytes(65536, 9));
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<size_t> cuts;
        size_t frames;
        FrameReader::Status status;
    } cases[] = {
        {"one frame in one piece", a, {}, 1, FrameReader::Status::Ok},
        {"a frame byte by byte", a, std::vector<size_t>(a.size(), 1), 1, FrameReader::Status::Ok},
        {"a prefix split over pieces", b, {2, 1, 3, 100, 4000}, 1, FrameReader::Status::Ok},
        {"two frames in one piece", Concat({a, b}), {}, 2, FrameReader::Status::Ok},
        {"exactly the largest body", largest, {3000, 3000}, 1, FrameReader::Status::Ok},
        {"one byte over it",
         RawFrame(65537, Bytes(65537, 9)),
         {},
         0,
         FrameReader::Status::BadLength},
        {"a zero prefix is skipped", Concat({RawFrame(0, {}), a}), {}, 1, FrameReader::Status::Ok},
        {"a negative prefix",
         Concat({a, RawFrame(-1, Bytes(8, 0))}),
         {},
         1,
         FrameReader::Status::BadLength},
        {"a huge prefix", RawFrame(INT32_MAX, Bytes(16, 1)), {}, 0, FrameReader::Status::BadLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = Read(c.stream, c.cuts);
        EXPECT_EQ(out.status, c.status);
        ASSERT_EQ(out.frames.size(), c.frames);
        // The first body must be as long as its prefix says. In the case that starts with a zero
        // prefix no body belongs to it, so the length is read from the next prefix at offset 4.
        if (c.frames > 0 && c.stream.size() >= 4)
            EXPECT_EQ(static_cast<int32_t>(out.frames[0].size()),
                      GetInt(c.stream, GetInt(c.stream, 0) == 0 ? 4 : 0));
    }
}

TEST(FrameReaderTest, TheBufferGrowsToTheLongestBodyAndKeepsIt) {
    FrameReader reader;
    // The long frame comes first, so a buffer that shrank for the three-byte frame would show in
    // the size checked below.
    const Bytes stream = Concat({RawFrame(10000, Bytes(10000, 1)), RawFrame(3, Bytes{1, 2, 3})});
    std::vector<size_t> sizes;
    reader.Feed(stream, [&](std::span<const uint8_t> b) { sizes.push_back(b.size()); });
    EXPECT_EQ(sizes, (std::vector<size_t>{10000, 3}));
    EXPECT_EQ(reader.bufferSize(), 10000u);
    // The stream ended exactly at the end of a frame, so the reader is not waiting for the rest of
    // one.
    EXPECT_TRUE(reader.idle());
}

// Random mutations of valid response streams, cut at random: the reader
// either delivers bodies no longer than the limit or stops at a bad prefix,
// and the decode of each body either gives a message or raises a clear
// error. Nothing reads out of bounds (the sanitizers watch) and nothing
// allocates more than a frame.
TEST(FrameReaderTest, MutatedStreamsNeverCrashTheReaderOrTheDecode) {
    NetWorld net;
    RegisterSampleProtocol();
    auto* codec = net.Add<NetSerializer>("codec");
    codec->Init();
    codec->SetProtoHead(kProtoHead);
    DefaultResponseHandler handler;
    RareDaros::Quillory::Protocol::P101 reply;
    reply.set_text("payload");
    reply.set_value(-3);
    reply.set_blob(std::string(300, 'z'));
    const Bytes body = Serialize(reply);
    // The third frame carries only the first ten bytes of a message of more than 300, so damaged
    // messages occur even where the mutations leave the lengths alone.
    const Bytes valid = Concat({ResponseFrame(1, 101, body), ResponseFrame(2, 201, {}),
                                ResponseFrame(3, 101, Bytes(body.begin(), body.begin() + 10))});

    // The seed is fixed, so each run makes the same mutations and a failing round can be repeated.
    std::mt19937 rng(20240601);
    int delivered = 0, refused = 0, decoded = 0, rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes s = valid;
        const int mutations = 1 + static_cast<int>(rng() % 6);
        for (int m = 0; m < mutations; ++m) {
            // The index needs a stream that is not empty, which the check after the switch ensures
            // for the next mutation.
            const size_t at = rng() % s.size();
            switch (rng() % 4) {
                case 0:
                    s[at] = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    s.erase(s.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                case 2:
                    s.insert(s.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<uint8_t>(rng()));
                    break;
                case 3:
                    // Cuts off the tail but keeps at least one byte, as at = 0 leaves a size of 1.
                    s.resize(at + 1);
                    break;
            }
            if (s.empty())
                s.push_back(0);
        }
        std::vector<size_t> cuts;
        for (size_t left = s.size(); left > 0;) {
            // Pieces are 1 to 64 bytes long and clipped to what is left, so the cuts add up to
            // exactly s.size().
            const size_t c = std::min<size_t>(1 + rng() % 64, left);
            cuts.push_back(c);
            left -= c;
        }
        FrameReader reader;
        size_t at = 0;
        for (size_t c : cuts) {
            const auto status =
                reader.Feed(std::span(s).subspan(at, c), [&](std::span<const uint8_t> b) {
                    ++delivered;
                    // A failed ASSERT leaves just this callback, not the test, and the feeding
                    // goes on.
                    ASSERT_LE(b.size(), static_cast<size_t>(FrameReader::kMaxBodyLength));
                    const int id = handler.GetNSProtocol(b);
                    // A body too short for its header gives -1, and a mutated id may be zero or
                    // negative; these are not passed on to the decode.
                    if (id <= 0)
                        return;
                    try {
                        if (handler.HandleNetResponse(id, b, *codec))
                            ++decoded;
                    } catch (const ge::Exception&) {
                        ++rejected;
                    }
                });
            at += c;
            if (status == FrameReader::Status::BadLength) {
                ++refused;
                break;
            }
        }
        ASSERT_LE(reader.bufferSize(), static_cast<size_t>(FrameReader::kMaxBodyLength));
    }
    // The mutations reach every outcome.
    EXPECT_GT(delivered, 0);
    // Without these counts the test would also pass if the mutations stopped reaching one of the
    // branches.
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
    EXPECT_GT(rejected, 0);
}

}  // namespace
