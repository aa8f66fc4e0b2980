#pragma once
// The asset bundle file format (layout in gameengine/assets/README.md) and
// the checks every reader of it runs: the shared half of the bundle reader
// (asset_bundle.h), the writer (bundle_writer.h) and the bundle tool.
//
// A bundle file is input: every size, count and offset read from it is
// bounded before use, and a bad file throws ContentException whose message
// starts with the file's name (and its byte offset when not 0). Nothing here
// touches engine state, so it may run on any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ge {

// A 128-bit content hash (the MD5 of a bundle's body). All zero: no hash.
struct BundleHash {
    std::array<uint8_t, 16> bytes{};
    bool isValid() const;
    // 32 lower-case hexadecimal digits.
    std::string ToString() const;
    bool operator==(const BundleHash&) const = default;
};

namespace bundle {

inline constexpr char kMagic[4] = {'Q', 'L', 'A', 'B'};
inline constexpr char kManifestMagic[4] = {'Q', 'L', 'M', 'F'};
inline constexpr uint16_t kVersion = 1;
inline constexpr uint16_t kManifestVersion = 1;
inline constexpr size_t kHeaderSize = 24;
inline constexpr uint64_t kMaxBodyBytes = 1ull << 30;
inline constexpr uint32_t kMaxEntries = 1u << 16;
inline constexpr uint32_t kMaxBundles = 1u << 16;
inline constexpr size_t kMaxEntryNameBytes = 1024;
inline constexpr size_t kMaxBundleNameBytes = 255;
inline constexpr size_t kMaxKindBytes = 32;
// The manifest bundle's one entry, and its kind.
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";
inline constexpr std::string_view kManifestKind = "manifest";
inline constexpr std::string_view kSceneKind = "scene";

// CRC-32 (the IEEE polynomial of zip and PNG); `crc` continues a running value.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);
BundleHash Md5(std::string_view bytes);
std::string Md5Hex(std::string_view bytes);

// The name a bundle file lies under on disk: the MD5 (32 lower-case hex
// digits) of the lower-cased last path segment without its extension, then
// the extension unchanged. "Data/ABC.Bundle" -> "900150983cd24fb0d6963f7d28e17f72.Bundle".
// Lower-casing covers ASCII letters only.
std::string HashedFileName(std::string_view path);

// Name rules shared by the writer and the reader. An entry name is a
// relative path: segments split by '/', none empty, "." or "..", no
// backslash or control characters. A bundle name is one such segment. A kind
// is 1..32 characters of [a-z0-9_-].
bool IsValidEntryName(std::string_view name);
bool IsValidBundleName(std::string_view name);
bool IsValidKind(std::string_view kind);
// The part of an entry name a lookup may use instead of the whole name: the
// last segment up to its first dot ("ui/Login.prefab.xml" -> "Login").
std::string_view ShortName(std::string_view entryName);
// The entry name without the extension of its last segment ("ui/Login.prefab.xml"
// -> "ui/Login"): the path an asset made from the entry is named by.
std::string_view AssetPath(std::string_view entryName);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

struct Entry {
    std::string name;
    std::string kind;
    uint64_t offset = 0;  // from the start of the payload area
    uint64_t size = 0;
    uint32_t crc = 0;
};

// A checked bundle: its index, and its body shared so background loads can
// read payloads while the bundle itself is unloaded.
struct Image {
    std::string name;
    std::vector<Entry> entries;
    std::shared_ptr<const std::string> body;
    uint64_t payloadStart = 0;  // within body
    uint32_t bodyCrc = 0;       // as stored in the header
};

// Reads the bundle that starts `offset` bytes into `file`. A non-zero
// `expectedCrc` must equal the CRC-32 of the body, which is then computed.
Image ReadFile(const std::filesystem::path& file, uint32_t expectedCrc = 0, uint64_t offset = 0);
// The same for a bundle held in memory (header first); `source` names it in
// errors. Bytes after the body are ignored.
Image Parse(std::string_view bytes, uint32_t expectedCrc, std::string_view source);
// The entry's payload, its CRC checked. Throws ContentException naming
// `source` and the entry.
std::string_view Payload(const Image& image, const Entry& entry, std::string_view source);

struct ManifestRecord {
    std::string name;
    BundleHash hash;
    uint32_t crc = 0;
    std::vector<uint32_t> dependencies;  // indices into the record list, never itself
};
std::vector<ManifestRecord> ParseManifest(std::string_view bytes, std::string_view source);
// Throws ArgumentException for records that ParseManifest would refuse.
std::string EncodeManifest(const std::vector<ManifestRecord>& records);

}  // namespace bundle
}  // namespace ge
