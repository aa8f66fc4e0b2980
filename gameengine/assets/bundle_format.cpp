/*
 * Turns bundle and manifest bytes into checked records and back, and holds the name rules and
 * checksums needed for that. ReadFile and Parse differ in where the bytes come from: both run
 * ParseHeader, compare the body size with what is there, and hand a body they own to ParseBody,
 * which reads the index. Payload then cuts one entry out of that body and checks its CRC.
 * ParseManifest walks its bytes with the same Reader, and EncodeManifest runs its own output
 * through ParseManifest. Nothing is kept between calls but constant tables.
 */
#include "gameengine/assets/bundle_format.h"

#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <set>

#include "gameengine/core/ascii.h"
#include "gameengine/core/errors.h"

namespace ge {

bool BundleHash::isValid() const {
    for (uint8_t b : bytes) {
        if (b)
            return true;
    }
    return false;
}

std::string BundleHash::ToString() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(32);
    // The high four bits go first, so the byte 0x9F becomes "9f"; two digits for each of 16 bytes
    // fill the 32 reserved characters.
    for (uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

namespace bundle {
namespace {

// Smallest encoded index entry: one-byte name and kind, two u64, one u32.
constexpr uint64_t kMinEntryBytes = 2 + 1 + 1 + 1 + 8 + 8 + 4;
// Smallest manifest record: one-byte name, hash, crc, dependency count.
constexpr uint64_t kMinRecordBytes = 2 + 1 + 16 + 4 + 4;

// Thrown by Reader::Take and caught in ParseBody and ParseManifest, which turn it into a
// ContentException that names the source. `at` is where the failed read began, so for a string
// whose length could be read it points just behind the length field.
struct Truncated {
    const char* what;
    size_t at;
};

// Bounded little-endian reads; running past the end throws Truncated.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    size_t pos() const { return pos_; }
    uint64_t remaining() const { return bytes_.size() - pos_; }

    // The result is a view into the reader's bytes and lives no longer than they do; Str16 and
    // Str8 return copies.
    std::string_view Take(size_t n, const char* what) {
        // Comparing n with what is left, rather than pos_ + n with the size, keeps a huge n from
        // wrapping around.
        if (n > remaining())
            throw Truncated{what, pos_};
        auto s = bytes_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    template <class T>
    T Int(const char* what) {
        auto s = Take(sizeof(T), what);
        T v = 0;
        // Each byte goes through uint8_t first, because a plain char may be signed and a byte from
        // 0x80 up would then spread its sign over the higher bits. The bytes 34 12 read as
        // uint16_t give 0x34 | 0x12 << 8 = 0x1234, whatever the byte order of the machine.
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<T>(static_cast<T>(static_cast<uint8_t>(s[i])) << (8 * i));
        return v;
    }
    // The inner Int reads the length and moves the position before Take reads that many bytes, so
    // a missing length and a missing text are reported under the same `what`.
    std::string Str16(const char* what) { return std::string(Take(Int<uint16_t>(what), what)); }
    std::string Str8(const char* what) { return std::string(Take(Int<uint8_t>(what), what)); }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

std::string Hex32(uint32_t v) {
    // Room for "0x", eight digits and the closing zero: 2 + 8 + 1 = 11.
    char buf[11];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

[[noreturn]] void Fail(std::string_view source, const std::string& reason) {
    throw ContentException(std::string(source) + ": " + reason);
}

struct Header {
    uint64_t bodySize = 0;
    uint32_t bodyCrc = 0;
};

// Looks at the first kHeaderSize bytes only. Whether the body is complete is left to ReadFile and
// Parse, which know how many bytes follow.
Header ParseHeader(std::string_view bytes, std::string_view source) {
    if (bytes.size() < kHeaderSize)
        Fail(source, "truncated: " + std::to_string(bytes.size()) +
                         " bytes, a bundle header needs " + std::to_string(kHeaderSize));
    if (std::memcmp(bytes.data(), kMagic, 4) != 0)
        Fail(source, "not an asset bundle (bad magic)");
    // After the magic 20 bytes are left, and the fields take 2 + 2 + 8 + 4 + 4 = 20, so no read
    // here can throw Truncated, which this function does not catch. A new field has to keep that
    // sum.
    Reader r(bytes.substr(4, kHeaderSize - 4));
    auto version = r.Int<uint16_t>("version");
    auto flags = r.Int<uint16_t>("flags");
    Header h;
    h.bodySize = r.Int<uint64_t>("body size");
    h.bodyCrc = r.Int<uint32_t>("body crc");
    auto reserved = r.Int<uint32_t>("reserved");
    if (version != kVersion)
        Fail(source, "unsupported bundle version " + std::to_string(version));
    if (flags != 0 || reserved != 0)
        Fail(source, "unknown header flags");
    // With the size at most 2^30, the later casts to size_t lose nothing even where size_t has 32
    // bits.
    if (h.bodySize > kMaxBodyBytes)
        Fail(source, "body of " + std::to_string(h.bodySize) + " bytes exceeds the limit of " +
                         std::to_string(kMaxBodyBytes));
    return h;
}

Image ParseBody(std::shared_ptr<const std::string> body, const Header& h, uint32_t expectedCrc,
                std::string_view source) {
    // With zero the body is not summed at all; a damaged payload is then noticed in Payload. The
    // header's CRC is compared first, so that a damaged body is told apart from an intact one that
    // is not the bundle expected.
    if (expectedCrc != 0) {
        uint32_t actual = Crc32(*body);
        if (actual != h.bodyCrc)
            Fail(source, "body corrupted: its CRC is " + Hex32(actual) + ", the header says " +
                             Hex32(h.bodyCrc));
        if (actual != expectedCrc)
            Fail(source, "CRC mismatch: expected " + Hex32(expectedCrc) + ", the bundle has " +
                             Hex32(actual));
    }
    Image image;
    image.bodyCrc = h.bodyCrc;
    Reader r(*body);
    // Fail throws inside this block too, but its ContentException is not a Truncated and passes
    // the handler unchanged.
    try {
        image.name = r.Str16("bundle name");
        if (!IsValidBundleName(image.name))
            Fail(source, "invalid bundle name");
        auto count = r.Int<uint32_t>("entry count");
        // An entry takes at least 25 bytes, so a count of 10 needs 250 and is refused when 200 are
        // left, before reserve allocates for it. The product is computed in 64 bits and cannot
        // overflow. kMinEntryBytes has to follow any change of the entry layout.
        if (count > kMaxEntries || count * kMinEntryBytes > r.remaining())
            Fail(source, "entry count " + std::to_string(count) + " does not fit the body");
        image.entries.reserve(count);
        std::set<std::string> seen;
        for (uint32_t i = 0; i < count; ++i) {
            Entry e;
            e.name = r.Str16("entry name");
            e.kind = r.Str8("entry kind");
            e.offset = r.Int<uint64_t>("entry offset");
            e.size = r.Int<uint64_t>("entry size");
            e.crc = r.Int<uint32_t>("entry crc");
            if (!IsValidEntryName(e.name))
                Fail(source, "entry " + std::to_string(i) + " has an invalid name");
            if (!IsValidKind(e.kind))
                Fail(source, "entry '" + e.name + "' has an invalid kind");
            // Names that differ only in case count as the same entry: after "ui/Login.xml",
            // "UI/login.xml" is refused. The stored name keeps its case.
            if (!seen.insert(AsciiLower(e.name)).second)
                Fail(source, "entry '" + e.name + "' appears twice");
            image.entries.push_back(std::move(e));
        }
    } catch (const Truncated& t) {
        Fail(source,
             std::string("truncated index: ") + t.what + " at body byte " + std::to_string(t.at));
    }
    // The start of the payload area is not stored in the file; it follows from how far the reader
    // got. So the whole index has to be read before any offset can be checked.
    image.payloadStart = r.pos();
    uint64_t area = body->size() - image.payloadStart;
    for (auto& e : image.entries) {
        // Subtracting instead of adding offset and size avoids overflow. With an area of 100,
        // offset 90 and size 20 fail because 20 > 10, while offset 100 and size 0 pass, which is
        // how an empty last entry looks.
        if (e.offset > area || e.size > area - e.offset)
            Fail(source, "entry '" + e.name + "' lies outside the payload area (offset " +
                             std::to_string(e.offset) + ", size " + std::to_string(e.size) +
                             ", area " + std::to_string(area) + ")");
    }
    image.body = std::move(body);
    return image;
}

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
    // Filled on the first call; other threads that arrive meanwhile wait for it. Entry i is what
    // the byte i does to the register: eight steps, lowest bit first, with the polynomial in
    // bit-reversed form.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register is inverted on the way in and again on the way out. The two cancel when a
    // result is passed back in, so Crc32(b, Crc32(a)) is the CRC of a followed by b. "123456789"
    // gives 0xCBF43926, and empty input returns `crc` unchanged.
    crc = ~crc;
    for (char ch : bytes)
        crc = table[(crc ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

BundleHash Md5(std::string_view bytes) {
    BundleHash h;
    unsigned int len = 0;
    // OpenSSL reports failure through the return value, for instance when its configuration
    // refuses MD5. The length test makes sure that all 16 bytes were filled.
    if (EVP_Digest(bytes.data(), bytes.size(), h.bytes.data(), &len, EVP_md5(), nullptr) != 1 ||
        len != h.bytes.size())
        throw SystemException("MD5 is not available");
    return h;
}

std::string Md5Hex(std::string_view bytes) {
    return Md5(bytes).ToString();
}

std::string HashedFileName(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last segment is searched, so a dot in a folder name is no extension. The last dot
    // counts: "ui.login.bundle" hashes "ui.login" and keeps ".bundle". Without a dot, substr(0,
    // npos) takes the whole segment. A closing dot is dropped, so "abc." and "abc" get the same
    // name.
    auto dot = segment.rfind('.');
    std::string_view stem = segment.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos || dot + 1 == segment.size() ? "" : segment.substr(dot);
    return Md5Hex(AsciiLower(stem)) + std::string(ext);
}

bool IsValidEntryName(std::string_view name) {
    if (name.empty() || name.size() > kMaxEntryNameBytes)
        return false;
    size_t pos = 0;
    while (true) {
        size_t slash = name.find('/', pos);
        // When no slash is left, npos serves as the length and takes the rest. For "a/" the second
        // round starts at 2, the end of the string, which substr allows, and gets an empty step;
        // so a trailing slash is refused like a leading or a double one.
        std::string_view step =
            name.substr(pos, slash == std::string_view::npos ? slash : slash - pos);
        if (step.empty() || step == "." || step == "..")
            return false;
        for (char c : step) {
            // Without the cast, a signed char would make the bytes of UTF-8 letters negative,
            // hence below 0x20, and refuse them.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\')
                return false;
        }
        if (slash == std::string_view::npos)
            return true;
        pos = slash + 1;
    }
}

bool IsValidBundleName(std::string_view name) {
    return name.size() <= kMaxBundleNameBytes && name.find('/') == std::string_view::npos &&
           IsValidEntryName(name);
}

bool IsValidKind(std::string_view kind) {
    // The upper limit also lets the length fit the single byte that Str8 reads.
    if (kind.empty() || kind.size() > kMaxKindBytes)
        return false;
    for (char c : kind) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string_view ShortName(std::string_view entryName) {
    auto slash = entryName.rfind('/');
    auto segment = slash == std::string_view::npos ? entryName : entryName.substr(slash + 1);
    // A segment without a dot is kept whole, and one that starts with a dot gives an empty name.
    return segment.substr(0, segment.find('.'));
}

std::string_view AssetPath(std::string_view entryName) {
    auto slash = entryName.rfind('/');
    size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    // The search starts behind the last slash so that a dot in a folder name stays:
    // "v1.2/icon.png" gives "v1.2/icon".
    auto dot = entryName.find('.', start);
    return entryName.substr(0, dot);
}

// Folds A to Z by hand, so the result does not depend on the locale; other bytes must match
// exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

Image ReadFile(const std::filesystem::path& file, uint32_t expectedCrc, uint64_t offset) {
    std::string source = file.string();
    if (offset != 0)
        source += " (offset " + std::to_string(offset) + ")";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        Fail(source, "no such file");
    if (!std::filesystem::is_regular_file(file, ec))
        Fail(source, "not a regular file");
    uint64_t size = std::filesystem::file_size(file, ec);
    if (ec)
        Fail(source, "cannot read: " + ec.message());
    // Has to come before the subtraction, which would wrap. An offset equal to the size passes,
    // and ParseHeader then reports 0 bytes.
    if (offset > size)
        Fail(source, "offset lies beyond the end of the file (" + std::to_string(size) + " bytes)");
    uint64_t available = size - offset;
    std::ifstream in(file, std::ios::binary);
    char head[kHeaderSize];
    // Asks for no more than the file holds, so that a short file reaches ParseHeader and is
    // reported as truncated rather than as a failed read.
    size_t headBytes = static_cast<size_t>(std::min<uint64_t>(available, kHeaderSize));
    if (!in.seekg(static_cast<std::streamoff>(offset)) ||
        !in.read(head, static_cast<std::streamsize>(headBytes)))
        Fail(source, "cannot read");
    Header h = ParseHeader(std::string_view(head, headBytes), source);
    // ParseHeader has refused anything under 24 bytes, so the subtraction cannot wrap. Testing
    // against the real file size before the body is allocated means that a tiny file claiming a
    // gigabyte costs no memory.
    if (h.bodySize > available - kHeaderSize)
        Fail(source, "truncated: the body needs " + std::to_string(h.bodySize) + " bytes, " +
                         std::to_string(available - kHeaderSize) + " are there");
    auto body = std::make_shared<std::string>(static_cast<size_t>(h.bodySize), '\0');
    if (!in.read(body->data(), static_cast<std::streamsize>(body->size())))
        Fail(source, "cannot read");
    return ParseBody(std::move(body), h, expectedCrc, source);
}

Image Parse(std::string_view bytes, uint32_t expectedCrc, std::string_view source) {
    Header h = ParseHeader(bytes, source);
    if (h.bodySize > bytes.size() - kHeaderSize)
        Fail(source, "truncated: the body needs " + std::to_string(h.bodySize) + " bytes, " +
                         std::to_string(bytes.size() - kHeaderSize) + " are there");
    // Copied, so that the Image owns its body and the caller may drop `bytes` afterwards.
    auto body = std::make_shared<const std::string>(
        bytes.substr(kHeaderSize, static_cast<size_t>(h.bodySize)));
    return ParseBody(std::move(body), h, expectedCrc, source);
}

// The result points into image.body, so whoever keeps it must keep that shared pointer too.
// `entry` has to come from this image: ParseBody checked its range against this body, and it is
// not checked again here. The CRC is computed over the whole payload on each call.
std::string_view Payload(const Image& image, const Entry& entry, std::string_view source) {
    std::string_view payload = std::string_view(*image.body)
                                   .substr(static_cast<size_t>(image.payloadStart + entry.offset),
                                           static_cast<size_t>(entry.size));
    uint32_t actual = Crc32(payload);
    if (actual != entry.crc)
        Fail(source, "entry '" + entry.name + "' is corrupted: its CRC is " + Hex32(actual) +
                         ", the index says " + Hex32(entry.crc));
    return payload;
}

std::vector<ManifestRecord> ParseManifest(std::string_view bytes, std::string_view source) {
    std::vector<ManifestRecord> records;
    Reader r(bytes);
    try {
        // kManifestMagic has no closing zero, so its length must be given.
        if (r.Take(4, "manifest magic") != std::string_view(kManifestMagic, 4))
            Fail(source, "not a bundle manifest (bad magic)");
        auto version = r.Int<uint16_t>("manifest version");
        if (version != kManifestVersion)
            Fail(source, "unsupported manifest version " + std::to_string(version));
        if (r.Int<uint16_t>("manifest flags") != 0)
            Fail(source, "unknown manifest flags");
        auto count = r.Int<uint32_t>("bundle count");
        if (count > kMaxBundles || count * kMinRecordBytes > r.remaining())
            Fail(source, "bundle count " + std::to_string(count) + " does not fit the manifest");
        records.reserve(count);
        std::set<std::string> names;
        for (uint32_t i = 0; i < count; ++i) {
            ManifestRecord rec;
            rec.name = r.Str16("bundle name");
            if (!IsValidBundleName(rec.name))
                Fail(source, "manifest record " + std::to_string(i) + " has an invalid name");
            // Case matters here, unlike for entry names in ParseBody: "UI" and "ui" are two
            // bundles.
            if (!names.insert(rec.name).second)
                Fail(source, "bundle '" + rec.name + "' is listed twice");
            auto hash = r.Take(16, "bundle hash");
            std::memcpy(rec.hash.bytes.data(), hash.data(), 16);
            rec.crc = r.Int<uint32_t>("bundle crc");
            auto deps = r.Int<uint32_t>("dependency count");
            // A bundle can list each of the others once at most, so 3 bundles allow 2 dependencies
            // and a single bundle allows none.
            if (deps >= count)
                Fail(source, "bundle '" + rec.name + "' has an impossible dependency count " +
                                 std::to_string(deps));
            if (uint64_t{deps} * 4 > r.remaining())
                Fail(source, "truncated manifest: the dependencies of bundle '" + rec.name + "'");
            std::set<uint32_t> seen;
            for (uint32_t d = 0; d < deps; ++d) {
                auto index = r.Int<uint32_t>("dependency");
                // Compared with count and not with i, since a dependency may point to a record
                // further on. `seen` is new for each record and catches repeats within one bundle.
                if (index >= count || index == i || !seen.insert(index).second)
                    Fail(source, "bundle '" + rec.name + "' has a bad dependency index " +
                                     std::to_string(index));
                rec.dependencies.push_back(index);
            }
            records.push_back(std::move(rec));
        }
    } catch (const Truncated& t) {
        Fail(source,
             std::string("truncated manifest: ") + t.what + " at byte " + std::to_string(t.at));
    }
    return records;
}

// The order of the records matters: dependencies are positions in this list and are written as
// they are.
std::string EncodeManifest(const std::vector<ManifestRecord>& records) {
    std::string out;
    auto put = [&out](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    if (records.size() > kMaxBundles)
        throw ArgumentException("too many bundles for one manifest");
    out.append(kManifestMagic, 4);
    put(kManifestVersion, 2);
    put(0, 2);
    put(records.size(), 4);
    for (auto& rec : records) {
        // Checked before the length is written, because put keeps just two bytes of it: a name of
        // 65537 bytes would get the length 1.
        if (!IsValidBundleName(rec.name))
            throw ArgumentException("invalid bundle name '" + rec.name + "'");
        put(rec.name.size(), 2);
        out += rec.name;
        out.append(reinterpret_cast<const char*>(rec.hash.bytes.data()), 16);
        put(rec.crc, 4);
        put(rec.dependencies.size(), 4);
        for (uint32_t d : rec.dependencies)
            put(d, 4);
    }
    // Whatever the reader refuses must not be written.
    try {
        ParseManifest(out, "manifest");
    } catch (const ContentException& e) {
        // The records came from the caller and not from a file, so a fault such as a dependency
        // index out of range is reported as a bad argument.
        throw ArgumentException(e.what());
    }
    return out;
}

}  // namespace bundle
}  // namespace ge
