// Asset bundles: the file format and its checks, the writer, the reader and
// the manifest.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gameengine/assets/asset_bundle.h"
#include "gameengine/assets/bundle_writer.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/testing/testing.h"

namespace {

namespace fs = std::filesystem;
using ge::AssetBundle;
using ge::BundleDef;
using ge::TextAsset;
using Names = std::vector<std::string>;

// A non-text asset type with a bundle loader of its own, standing in for
// textures, sounds, templates and scenes.
struct Blob {
    // The path and bytes are kept exactly as the loader received them, so the tests can compare
    // both with what was written to the bundle.
    std::string path;
    std::string bytes;
    // Starts true and is cleared by the unload callback registered below, which is how a test sees
    // that Unload(true) reached an object it still holds.
    bool loaded = true;
};
// A namespace-scope initializer runs before main starts the tests, so the loader is registered
// before the first bundle is opened. The bool exists only to give the lambda something to
// initialize.
const bool blobRegistered = [] {
    // Loading takes two steps: one callback wraps the entry's bytes in a std::any, the other
    // builds the Blob from it. The kind list leaves out "text" and "bytes", so asking for a Blob
    // from such an entry gives null.
    ge::Resources::RegisterLoader<Blob>({
        {},
        nullptr,
        [](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
            // The cast must name the type that the bytes callback stored, std::string, or
            // std::any_cast throws bad_any_cast. Casting to an rvalue reference moves the bytes
            // out instead of copying them.
            return std::make_shared<Blob>(
                Blob{path, std::any_cast<std::string&&>(std::move(data))});
        },
        {"texture", "audio", "template", "scene"},
        [](std::string bytes) -> std::any { return bytes; },
        [](void* p) { static_cast<Blob*>(p)->loaded = false; },
    });
    return true;
}();

// Binary mode keeps newline bytes untouched on platforms that translate them, and trunc lets a
// test write the same path repeatedly without leftovers of a longer file. The parent folder must
// already exist, since ofstream creates none.
void WriteFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class Bundles : public ::testing::Test {
protected:
    // Writes a bundle file named after the bundle and returns its path.
    fs::path Write(const BundleDef& def) {
        // The bundle name serves as the file name, so a second definition with the same name
        // overwrites the first file.
        auto file = world.folder() / def.name;
        WriteFile(file, ge::EncodeBundle(def));
        return file;
    }
    // The positions in namespace at depend on this exact content: the five-letter name, the two
    // five-letter entry names and the payloads of 5 and 4 bytes. Because b.txt comes last, the
    // final byte of the encoded file belongs to "beta". Another bundle name changes the positions.
    static BundleDef Texts(std::string name = "texts") {
        return {std::move(name), {{"a.txt", "text", "alpha"}, {"b.txt", "text", "beta"}}, {}};
    }

    // googletest builds a new fixture object for each test, so every test gets its own World with
    // its folder, log and stepping.
    ge::testing::World world;
};

// Writes one entry of each non-scene asset kind, reads it back by full and by short name, and
// checks that a type opens only its own kinds. Scenes get a bundle of their own at the end,
// because the writer refuses to mix them with other assets.
TEST_F(Bundles, EveryKindRoundTrips) {
    // The explicit length of 4 is needed because the literal starts with a NUL, where the plain
    // C-string constructor would stop and give an empty string.
    const std::string binary = std::string("\0\x01\xff\x7f", 4) + "end";
    struct Case {
        const char* name;  // entry name
        const char* kind;
        std::string bytes;
        // The entry name without folder and extensions, partly in another case: "hello" must find
        // texts/Hello.txt, and "login" must find ui/Login.prefab.xml, where both extensions go.
        const char* shortName;
    };
    // The payloads cover the awkward contents: a UTF-8 byte order mark, embedded NUL and high
    // bytes, and an entry of zero length.
    const Case cases[] = {
        {"texts/Hello.txt", "text", "\xEF\xBB\xBFhello", "hello"},
        {"data/raw.bytes", "bytes", binary, "RAW"},
        {"img/atlas.png", "texture", "png-bytes", "atlas"},
        {"sfx/pop.wav", "audio", "", "pop"},
        {"ui/Login.prefab.xml", "template", "<node name='Login'/>", "login"},
    };
    BundleDef def{"mixed", {}, {}};
    for (auto& c : cases)
        def.assets.push_back({c.name, c.kind, c.bytes});
    auto bundle = AssetBundle::LoadFromFile(Write(def));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name(), "mixed");
    EXPECT_FALSE(bundle->isStreamedSceneAssetBundle());
    EXPECT_TRUE(bundle->GetAllScenePaths().empty());
    // Collected in definition order, since GetAllAssetNames is expected to return the entries in
    // the order they were written, not sorted.
    Names names;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        names.push_back(c.name);
        EXPECT_TRUE(bundle->Contains(c.name));
        EXPECT_TRUE(bundle->Contains(c.shortName));
        // The std::string conversions make this a comparison of text; comparing two const char
        // pointers would compare addresses.
        bool text = std::string(c.kind) == "text" || std::string(c.kind) == "bytes";
        if (text) {
            auto a = bundle->LoadAsset<TextAsset>(c.shortName);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->bytes(), c.bytes);
            EXPECT_EQ(a, bundle->LoadAsset<TextAsset>(c.name));  // the same object while held
            EXPECT_FALSE(bundle->LoadAsset<Blob>(c.name));       // not of the type's kinds
            EXPECT_EQ(bundle->LoadAsset(c.name).As<TextAsset>(), a);
        } else {
            auto b = bundle->LoadAsset<Blob>(c.shortName);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->bytes, c.bytes);
            // The loader is given the folder plus the short name, without the extension:
            // img/atlas.png arrives as img/atlas.
            EXPECT_EQ(b->path, fs::path(c.name).parent_path().string() + "/" +
                                   std::string(ge::bundle::ShortName(c.name)));
            EXPECT_FALSE(bundle->LoadAsset<TextAsset>(c.name));
        }
    }
    EXPECT_EQ(bundle->GetAllAssetNames(), names);
    // bytes() keeps the three-byte order mark, as checked in the loop, while text() drops it.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("texts/Hello.txt")->text(), "hello");
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("texts/Hello.txt")->name(), "Hello");
    EXPECT_EQ(bundle->LoadAllAssets<TextAsset>().size(), 2u);
    EXPECT_EQ(bundle->LoadAllAssets<Blob>().size(), 3u);
    // "texts" is only the folder part of an entry, which is neither a full nor a short name.
    EXPECT_FALSE(bundle->Contains("texts"));
    EXPECT_FALSE(bundle->LoadAsset<TextAsset>("missing"));
    // A missing name or an entry of the wrong kind returns null without a log line. This check has
    // to stay ahead of the int request below, which does log an error.
    EXPECT_TRUE(world.log().entries().empty());
    EXPECT_FALSE(bundle->LoadAsset<int>("hello"));  // a type nobody registered
    EXPECT_TRUE(world.log().Contains("AssetBundle 'mixed': no bundle loader for type"));

    // A bundle that holds only scenes reports itself as a streamed scene bundle and lists its
    // entries as scene paths, even when one of them is empty.
    auto scenes = AssetBundle::LoadFromFile(Write(
        {"levels", {{"Main.scene.xml", "scene", "<scene/>"}, {"Win.scene.xml", "scene", ""}}, {}}));
    ASSERT_TRUE(scenes);
    EXPECT_TRUE(scenes->isStreamedSceneAssetBundle());
    EXPECT_EQ(scenes->GetAllScenePaths(), (Names{"Main.scene.xml", "Win.scene.xml"}));
    EXPECT_EQ(scenes->LoadAsset<Blob>("Main")->bytes, "<scene/>");
}

TEST_F(Bundles, AFullNameMatchWinsOverAShortName) {
    // The entry whose short name is "login" is placed first on purpose: a lookup that took the
    // first hit of either sort would return "short" for "LOGIN". Both lookups also differ in case
    // from the stored names.
    auto bundle = AssetBundle::LoadFromFile(
        Write({"names", {{"x/login.txt", "text", "short"}, {"login", "text", "full"}}, {}}));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("LOGIN")->bytes(), "full");
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("x/Login.TXT")->bytes(), "short");
}

TEST_F(Bundles, HashesAndNames) {
    // These two are the widely published check values for CRC-32 and MD5, so they pin the
    // algorithms themselves and not just agreement between writer and reader.
    EXPECT_EQ(ge::bundle::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(ge::bundle::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Each pair is a bundle name and its expected file name. The folder is dropped, the rest up to
    // the last dot is lower-cased and hashed, and the extension is appended as written:
    // Data/ABC.Bundle becomes the MD5 of "abc" plus ".Bundle".
    const std::pair<const char*, std::string> names[] = {
        {"Data/ABC.Bundle", "900150983cd24fb0d6963f7d28e17f72.Bundle"},
        {"abc.bundle",
         "900150983cd24fb0d6963f7d28e17f72.bundle"},  // case folds, the extension keeps it
        {"ABC", "900150983cd24fb0d6963f7d28e17f72"},
        {"a/b/abc.tar.gz", ge::bundle::Md5Hex("abc.tar") + ".gz"},  // the last extension only
    };
    for (auto& [in, out] : names)
        EXPECT_EQ(ge::bundle::HashedFileName(in), out) << in;
}

TEST_F(Bundles, ManifestListsBundlesWithHashesAndDependencies) {
    // The graph holds a diamond, level.ab reaching common.ab through both ui.ab and fx.ab, and a
    // cycle between ping.ab and pong.ab. The writer accepts such a cycle, although it refuses a
    // bundle that depends directly on itself.
    std::vector<BundleDef> defs = {
        {"common.ab", {{"c.txt", "text", "c"}}, {}},
        {"ui.ab", {{"u.txt", "text", "u"}}, {"common.ab"}},
        {"fx.ab", {{"f.png", "texture", "f"}}, {"common.ab"}},
        {"level.ab", {{"l.txt", "text", "l"}}, {"ui.ab", "fx.ab"}},
        {"ping.ab", {{"p.txt", "text", "p"}}, {"pong.ab"}},
        {"pong.ab", {{"q.txt", "text", "q"}}, {"ping.ab"}},
    };
    auto out = world.folder() / "build";
    // The result follows the order of defs, with the manifest bundle added as the last element.
    // The checks below rely on this when they use built[i] for defs[i] and built.back() for the
    // manifest.
    auto built = ge::WriteBundleSet(defs, out, {"raredaro"});
    ASSERT_EQ(built.size(), defs.size() + 1);
    EXPECT_EQ(built.back().name, "raredaro");
    for (auto& b : built) {
        EXPECT_EQ(b.file, out / ge::bundle::HashedFileName(b.name));
        EXPECT_TRUE(fs::is_regular_file(b.file));
    }

    auto bundle = AssetBundle::LoadFromFile(built.back().file, built.back().crc);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAllAssetNames(), (Names{"AssetBundleManifest"}));
    auto manifest = bundle->LoadAsset<ge::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllAssetBundles(),
              (Names{"common.ab", "ui.ab", "fx.ab", "level.ab", "ping.ab", "pong.ab"}));
    struct Case {
        const char* bundle;
        Names direct;
        // Dependencies are expected before the bundles that need them, and without repeats: for
        // level.ab common.ab comes first, then ui.ab and fx.ab. The bundle asked about is not in
        // its own list.
        Names all;
    };
    // An unknown name gives empty lists rather than an error, so "UI.ab" shows that manifest
    // lookups, unlike asset lookups, do not fold case.
    const Case cases[] = {
        {"common.ab", {}, {}},
        {"ui.ab", {"common.ab"}, {"common.ab"}},
        {"level.ab", {"ui.ab", "fx.ab"}, {"common.ab", "ui.ab", "fx.ab"}},
        {"ping.ab", {"pong.ab"}, {"pong.ab"}},  // a cycle ends at the start
        {"nope.ab", {}, {}},
        {"UI.ab", {}, {}},  // names match exactly
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        EXPECT_EQ(manifest->GetDirectDependencies(c.bundle), c.direct);
        EXPECT_EQ(manifest->GetAllDependencies(c.bundle), c.all);
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        EXPECT_EQ(manifest->GetAssetBundleHash(defs[i].name), built[i].hash);
        EXPECT_TRUE(built[i].hash.isValid());
        EXPECT_EQ(manifest->GetAssetBundleCrc(defs[i].name), built[i].crc);
    }
    EXPECT_FALSE(manifest->GetAssetBundleHash("nope.ab").isValid());

    // The listed crc opens the bundle; the manifest dies with its bundle.
    EXPECT_TRUE(AssetBundle::LoadFromFile(built[3].file, manifest->GetAssetBundleCrc("level.ab")));
    bundle->Unload(true);
    // The test still holds a pointer to the manifest, so the object exists, but after Unload(true)
    // it reports itself as not loaded and answers with an empty list.
    EXPECT_FALSE(manifest->loaded());
    EXPECT_TRUE(manifest->GetAllAssetBundles().empty());
}

TEST_F(Bundles, WriterRefusesBadInput) {
    struct Case {
        const char* name;
        // The call is stored rather than made here, so that it throws inside the try block of the
        // loop and not while the table is being built.
        std::function<void()> build;
        const char* error;
    };
    // This folder must not be created by the test itself, because the last check takes its absence
    // as proof that the refused sets wrote nothing.
    auto out = world.folder() / "bad";
    // The returned lambda runs long after this call has ended, so it captures the definitions, the
    // folder and the manifest name by value.
    auto set = [out](std::vector<BundleDef> defs, std::string manifest = "m") {
        return [out, defs, manifest] { ge::WriteBundleSet(defs, out, {manifest}); };
    };
    auto one = [](BundleDef def) { return [def] { ge::EncodeBundle(def); }; };
    // In the last case the names differ, yet both stems fold to "ui" and give the same hashed file
    // name, so one file would replace the other. The default manifest name "m" is what the bundle
    // named "m" collides with.
    const Case cases[] = {
        {"bundle name with a slash", one({"a/b", {}, {}}), "invalid bundle name 'a/b'"},
        {"asset name escapes", one({"b", {{"../x", "text", ""}}, {}}), "invalid asset name '../x'"},
        {"asset names equal but for case",
         one({"b", {{"A.txt", "text", ""}, {"a.TXT", "text", ""}}, {}}),
         "asset name 'a.TXT' appears twice"},
        {"kind", one({"b", {{"a", "Text", ""}}, {}}), "invalid kind 'Text'"},
        {"scenes mixed", one({"b", {{"s.scene.xml", "scene", ""}, {"a", "text", ""}}, {}}),
         "either scenes or other assets"},
        {"unknown dependency", set({{"a", {}, {"z"}}}), "depends on unknown bundle 'z'"},
        {"self dependency", set({{"a", {}, {"a"}}}), "depends on itself"},
        {"repeated dependency", set({{"a", {}, {"b", "b"}}, {"b", {}, {}}}), "lists 'b' twice"},
        {"bundle twice", set({{"a", {}, {}}, {"a", {}, {}}}), "'a' is defined twice"},
        {"manifest name taken", set({{"m", {}, {}}}), "has the manifest bundle's name"},
        {"same hashed file", set({{"Ui.ab", {}, {}}, {"ui.ab", {}, {}}}), "would both be written"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.build();
            // Reached only when the call did not throw. An exception of another type is not caught
            // here, and googletest reports it as a failure.
            ADD_FAILURE() << "no error";
        } catch (const ge::ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(out));  // nothing is written before every check passed
}

TEST_F(Bundles, OffsetAndCrc) {
    std::string bytes = ge::EncodeBundle(Texts());
    // The crc covers the body alone, so the header is cut off before hashing.
    uint32_t crc = ge::bundle::Crc32(std::string_view(bytes).substr(ge::bundle::kHeaderSize));
    std::string corrupt = bytes;
    // Flipping one bit damages only the last letter of "beta". The index and the payload of a.txt
    // stay intact, which the checks at the end of this test need.
    corrupt.back() ^= 1;  // a payload byte
    auto file = world.folder() / "pack.bin";
    // 100 bytes of something else, the bundle, more bytes after it.
    WriteFile(file, std::string(100, 'x') + bytes + std::string(7, 'y'));
    auto corruptFile = world.folder() / "corrupt.bin";
    WriteFile(corruptFile, corrupt);
    struct Case {
        const char* name;
        fs::path file;
        // Zero means that no crc is asked for, so the corrupt file opens with 0 and is refused
        // with the real value.
        uint32_t crc;
        uint64_t offset;
        const char* error;  // null: loads
    };
    // The bundle is 108 bytes long, so pack.bin has 100 + 108 + 7 = 215 bytes. Offset 215 is
    // accepted as a position but leaves 0 bytes to read, while 1000 lies beyond the end. Offset 99
    // starts on an 'x' and fails on the magic. A wrong crc on an intact body and the right crc on
    // a damaged body give different errors.
    const Case cases[] = {
        {"at its offset", file, 0, 100, nullptr},
        {"at its offset with its crc", file, crc, 100, nullptr},
        {"wrong crc", file, crc + 1, 100, "CRC mismatch"},
        {"offset short", file, 0, 99, "bad magic"},
        {"offset 0", file, 0, 0, "bad magic"},
        {"offset at the end", file, 0, 100 + bytes.size() + 7, "truncated: 0 bytes"},
        {"offset past the end", file, 0, 1000, "offset lies beyond the end of the file"},
        {"corrupt payload, no crc asked", corruptFile, 0, 0, nullptr},
        {"corrupt payload with crc", corruptFile, crc, 0, "body corrupted"},
        {"missing file", world.folder() / "nope.bin", 0, 0, "no such file"},
        {"a folder", world.folder(), 0, 0, "not a regular file"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.log().Clear();
        auto bundle = AssetBundle::LoadFromFile(c.file, c.crc, c.offset);
        if (!c.error) {
            ASSERT_TRUE(bundle);
            EXPECT_EQ(bundle->GetAllAssetNames(), (Names{"a.txt", "b.txt"}));
            // Several cases open a bundle named "texts", and a name that is still loaded is
            // refused, so each success must be unloaded before the next case.
            bundle->Unload(true);
            continue;
        }
        EXPECT_FALSE(bundle);
        // An assertion rather than an expectation, because the next line reads the first log entry
        // and needs one to be there.
        ASSERT_EQ(world.log().Count(ge::LogLevel::Error), 1u);
        auto line = world.log().lines().at(0);
        EXPECT_NE(line.find(c.file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.error), std::string::npos) << line;
        if (c.offset) {
            EXPECT_NE(line.find("(offset " + std::to_string(c.offset) + ")"), std::string::npos);
        }
    }

    // Without a crc a corrupt payload shows when it is loaded, naming the entry.
    auto bundle = AssetBundle::LoadFromFile(corruptFile);
    world.log().Clear();
    // Each payload is checked when it is loaded, so damage in b.txt does not stop a.txt from
    // loading.
    EXPECT_TRUE(bundle->LoadAsset<TextAsset>("a"));
    EXPECT_FALSE(bundle->LoadAsset<TextAsset>("b"));
    EXPECT_TRUE(world.log().Contains(corruptFile.string() + ": entry 'b.txt' is corrupted"));
}

// Field positions in the bundle Texts(): header 24 bytes, then the body:
// name "texts" (2 + 5), count (4), entry "a.txt" at 11, entry "b.txt" at 43,
// payloads from 75.
namespace at {
// Absolute file positions: the entry count is at 31, the first entry at 35 and the second at 67.
// Each entry takes 32 bytes, which holds only while names have five letters and kinds four.
constexpr size_t body = 24, count = body + 7, entry0 = body + 11, entry1 = body + 43;
// Skips the two-byte name length, the five name bytes and the one-byte kind length, so kind0 = 43
// is the first letter of "text". The eight-byte offset follows at 47 and the eight-byte size at
// 55.
constexpr size_t kind0 = entry0 + 2 + 5 + 1, offset0 = kind0 + 4, size0 = offset0 + 8;
}  // namespace at

// Overwrites bytes in place, lowest byte first, and never changes the length of the string.
// SetInt(b, 4, 2, 2) stores 02 00 at positions 4 and 5. The caller must keep pos + bytes within
// the string.
void SetInt(std::string& b, size_t pos, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST_F(Bundles, TruncatedAndCorruptedFilesGiveAClearError) {
    const std::string good = ge::EncodeBundle(Texts());
    // These three assertions tie the fixed positions to the real encoding. If the format or
    // Texts() changes, the test stops here instead of damaging the wrong fields.
    ASSERT_EQ(good.substr(at::entry0 + 2, 5), "a.txt");
    ASSERT_EQ(good.substr(at::entry1 + 2, 5), "b.txt");
    ASSERT_EQ(good.size(), at::body + 75 + 9);
    struct Case {
        const char* name;
        std::function<void(std::string&)> mutate;
        const char* error;
    };
    // Both body sizes are too large but fail differently: 2^40 exceeds the limit, whereas 2^29 is
    // within it and fails because the file is shorter. The body is 75 + 9 = 84 bytes, so dropping
    // one leaves 83. Replacement names have five letters to keep later fields in place, and the
    // kind change turns "text" into "tTxt".
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "truncated: 0 bytes"},
        {"half a header", [](std::string& b) { b.resize(10); }, "truncated: 10 bytes"},
        {"body cut short", [](std::string& b) { b.pop_back(); },
         "truncated: the body needs 84 bytes, 83 are there"},
        {"magic", [](std::string& b) { b[0] = 'X'; }, "not an asset bundle (bad magic)"},
        {"version", [](std::string& b) { SetInt(b, 4, 2, 2); }, "unsupported bundle version 2"},
        {"flags", [](std::string& b) { SetInt(b, 6, 1, 2); }, "unknown header flags"},
        {"body size over the limit", [](std::string& b) { SetInt(b, 8, 1ull << 40, 8); },
         "body of 1099511627776 bytes exceeds the limit"},
        {"body size past the file", [](std::string& b) { SetInt(b, 8, 1ull << 29, 8); },
         "truncated: the body needs 536870912 bytes"},
        {"entry count", [](std::string& b) { SetInt(b, at::count, 0xFFFFFFFF, 4); },
         "entry count 4294967295 does not fit"},
        {"name length", [](std::string& b) { SetInt(b, at::entry0, 0xFFFF, 2); },
         "truncated index: entry name"},
        {"bundle name empty", [](std::string& b) { SetInt(b, at::body, 0, 2); },
         "invalid bundle name"},
        {"entry offset", [](std::string& b) { SetInt(b, at::offset0, 6, 8); },
         "entry 'a.txt' lies outside the payload area"},
        {"entry size wraps", [](std::string& b) { SetInt(b, at::size0, ~0ull, 8); },
         "entry 'a.txt' lies outside the payload area"},
        {"kind", [](std::string& b) { b[at::kind0 + 1] = 'T'; },
         "entry 'a.txt' has an invalid kind"},
        {"entry name escapes", [](std::string& b) { b.replace(at::entry0 + 2, 5, "../xx"); },
         "entry 0 has an invalid name"},
        {"entry names equal but for case",
         [](std::string& b) { b.replace(at::entry1 + 2, 5, "A.TXT"); },
         "entry 'A.TXT' appears twice"},
    };
    auto file = world.folder() / "hostile.ab";
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.mutate(bytes);
        WriteFile(file, bytes);
        world.log().Clear();
        // No crc is passed, so changes to the body reach the checks of the individual fields
        // instead of stopping at a failed checksum.
        EXPECT_FALSE(AssetBundle::LoadFromFile(file));
        ASSERT_EQ(world.log().Count(ge::LogLevel::Error), 1u);
        EXPECT_TRUE(world.log().Contains("AssetBundle.LoadFromFile failed: " + file.string() +
                                         ": " + c.error))
            << world.log().lines().at(0);
    }
    // A refused file must leave nothing registered as loaded.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(Bundles, CorruptManifestIsALoggedErrorNamingTheFile) {
    std::vector<ge::bundle::ManifestRecord> records(2);
    records[0].name = "a";
    records[1].name = "b";
    // Dependencies are indexes into the record list, so 0 makes "b" depend on "a".
    records[1].dependencies = {0};
    const std::string good = ge::bundle::EncodeManifest(records);
    // magic 4, version 2, flags 2, count 4; record "a": name 3, hash 16, crc 4, deps 4.
    const size_t count = 8, deps0 = 12 + 3 + 16 + 4, dep1 = 12 + 27 + 3 + 16 + 4 + 4;
    struct Case {
        const char* name;
        std::function<void(std::string&)> mutate;
        const char* error;
    };
    // The positions come to 35 for the dependency count of "a" and 66 for the only index stored in
    // "b". Removing the last byte therefore cuts into that index. With two records, index 1 in "b"
    // points at itself and 7 points at nothing.
    const Case cases[] = {
        {"cut", [](std::string& b) { b.pop_back(); },
         "truncated manifest: the dependencies of bundle 'b'"},
        {"count", [=](std::string& b) { SetInt(b, count, 1u << 20, 4); },
         "bundle count 1048576 does not fit"},
        {"dependency count", [=](std::string& b) { SetInt(b, deps0, 9, 4); },
         "bundle 'a' has an impossible dependency count 9"},
        {"self dependency", [=](std::string& b) { SetInt(b, dep1, 1, 4); },
         "bundle 'b' has a bad dependency index 1"},
        {"dependency out of range", [=](std::string& b) { SetInt(b, dep1, 7, 4); },
         "bundle 'b' has a bad dependency index 7"},
        {"version", [](std::string& b) { SetInt(b, 4, 3, 2); }, "unsupported manifest version 3"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string payload = good;
        c.mutate(payload);
        // The bundles are not unloaded inside the loop and a loaded name cannot be loaded again,
        // so the case index gives each one its own name, m0 to m5.
        std::string name = std::string("m") + std::to_string(&c - cases);
        // The damaged manifest is wrapped by the regular writer, so the bundle around it is valid
        // and opens. The error appears only when the manifest asset is loaded.
        auto file = Write({name, {{"AssetBundleManifest", "manifest", payload}}, {}});
        auto bundle = AssetBundle::LoadFromFile(file);
        ASSERT_TRUE(bundle);
        world.log().Clear();
        EXPECT_FALSE(bundle->LoadAsset<ge::AssetBundleManifest>("AssetBundleManifest"));
        EXPECT_TRUE(world.log().Contains(file.string() +
                                         ": entry 'AssetBundleManifest': manifest: " + c.error))
            << world.log().lines().at(0);
    }
}

// Every cut and many random byte changes of a real bundle either load or fail
// with ContentException, never anything worse (the sanitizers watch).
TEST_F(Bundles, MutatedBundlesNeverGetPastTheChecks) {
    // The manifest bundle is the one mutated, because its bytes exercise the bundle parser and the
    // manifest parser together. The dependency of "y" on "x" puts an index into the manifest.
    auto built = ge::WriteBundleSet({Texts("x"), {"y", {{"i.png", "texture", "img"}}, {"x"}}},
                                    world.folder() / "set", {"m"});
    std::string bytes;
    {
        std::ifstream in(built.back().file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Takes the bytes through the parser, the payload check and the manifest parser without going
    // through a file. Passing all of them is fine, and so is a ContentException whose text starts
    // with "probe: ". Any other exception escapes and fails the test.
    auto probe = [](std::string_view b, uint32_t crc) {
        try {
            auto image = ge::bundle::Parse(b, crc, "probe");
            for (auto& e : image.entries) {
                auto payload = ge::bundle::Payload(image, e, "probe");
                if (e.kind == ge::bundle::kManifestKind)
                    ge::bundle::ParseManifest(payload, "probe");
            }
        } catch (const ge::ContentException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("probe: ", 0), 0u) << e.what();
        }
    };
    // The upper bound is inclusive, so the last round probes the complete bundle.
    for (size_t n = 0; n <= bytes.size(); ++n)
        probe(std::string_view(bytes).substr(0, n), 0);
    // The fixed seed makes a failing round repeat identically on the next run.
    std::mt19937 rng(20240611);
    for (int i = 0; i < 4000; ++i) {
        std::string b = bytes;
        int changes = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < changes; ++k) {
            // One random number picks both the position and the sort of change. About a third of
            // the changes write 0xFF, which tends to turn length and count fields into very large
            // values.
            uint32_t pick = rng();
            b[pick % b.size()] = static_cast<char>(pick % 3 == 0 ? 0xFF : rng() & 0xFF);
        }
        // Odd rounds ask for the real crc, even rounds for none, so the checksum path and the
        // field checks behind it are both exercised.
        probe(b, i % 2 ? built.back().crc : 0);
    }
}

TEST_F(Bundles, ABundleLoadsOnceUntilUnloaded) {
    auto file = Write(Texts());
    auto copy = world.folder() / "copy.ab";
    // The copy carries the same bundle name inside, so it is refused as well: what counts is the
    // stored name, not the path of the file.
    fs::copy_file(file, copy);
    // Only a weak pointer is kept, so the test itself does not keep the bundle alive and can see
    // who does.
    std::weak_ptr<AssetBundle> weak = AssetBundle::LoadFromFile(file);
    ASSERT_FALSE(weak.expired());  // loaded bundles live until unloaded
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(),
              (std::vector<std::shared_ptr<AssetBundle>>{weak.lock()}));
    for (auto& again : {file, copy}) {
        SCOPED_TRACE(again);
        world.log().Clear();
        EXPECT_FALSE(AssetBundle::LoadFromFile(again));
        EXPECT_TRUE(world.log().Contains("AssetBundle.LoadFromFile failed: " + again.string() +
                                         ": the bundle 'texts' is already loaded from " +
                                         file.string()));
    }
    // The temporary from lock() keeps the bundle alive during the call. Once it is gone nothing
    // owns the bundle any more, so the weak pointer expires, and the name is free for the copy to
    // load.
    weak.lock()->Unload(false);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_TRUE(AssetBundle::LoadFromFile(copy));
}

TEST_F(Bundles, UnloadWithAndWithoutLoadedObjects) {
    // The second pass loads a bundle with the same name "u" again, which works only because the
    // first pass unloaded it.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "with objects" : "without objects");
        auto bundle = AssetBundle::LoadFromFile(
            Write({"u", {{"a.txt", "text", "alpha"}, {"p.png", "texture", "png"}}, {}}));
        ASSERT_TRUE(bundle);
        auto text = bundle->LoadAsset<TextAsset>("a");
        auto blob = bundle->LoadAsset<Blob>("p");
        bundle->Unload(all);
        EXPECT_FALSE(bundle->loaded());
        EXPECT_EQ(bundle->name(), "u");
        EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
        // Unload(false) leaves objects that were already loaded usable, and Unload(true) takes
        // them down even though the test still holds pointers to them.
        EXPECT_EQ(text->loaded(), !all);
        EXPECT_EQ(text->text(), all ? "" : "alpha");
        EXPECT_EQ(blob->loaded, !all);
        // An unloaded bundle lists and loads nothing.
        EXPECT_TRUE(bundle->GetAllAssetNames().empty());
        EXPECT_FALSE(bundle->Contains("a"));
        world.log().Clear();
        EXPECT_FALSE(bundle->LoadAsset<TextAsset>("a"));
        EXPECT_TRUE(world.log().Contains("AssetBundle 'u' is unloaded: cannot load 'a'"));
        bundle->Unload(true);  // a second unload does nothing
        // After Unload(false) the later Unload(true) no longer reaches the text, so in the first
        // pass it must still be loaded here.
        EXPECT_EQ(text->loaded(), !all);
    }

    auto first = AssetBundle::LoadFromFile(Write(Texts("one")));
    auto second = AssetBundle::LoadFromFile(Write(Texts("two")));
    auto text = second->LoadAsset<TextAsset>("b");
    AssetBundle::UnloadAllAssetBundles(true);
    EXPECT_FALSE(first->loaded());
    EXPECT_FALSE(second->loaded());
    EXPECT_FALSE(text->loaded());
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(Bundles, ABundleLoadedInTheBackgroundIsAwaitedByARoutine) {
    class Host : public ge::Behaviour {};
    auto* host = ge::GameObject::Create("host")->AddComponent<Host>();
    auto file = Write(Texts());
    // The routine writes into this vector through a reference, so it has to outlive the routine.
    Names lines;
    // The paths are taken by value because the routine continues after the StartCoroutine
    // statement, when the temporary path passed for the missing file is gone.
    auto steps = [](fs::path f, fs::path bad, Names& out) -> ge::Routine {
        // Both loads are started before either is awaited, and the failing one is awaited last. It
        // may be finished by then, so waiting on a completed request has to work too.
        auto missing = AssetBundle::LoadFromFileAsync(bad);
        auto req = AssetBundle::LoadFromFileAsync(f, 0, 0);
        co_await req;
        co_await missing;
        out.push_back(std::string("bundle ") +
                      (req->assetBundle ? req->assetBundle->name() : "null") +
                      (missing->assetBundle ? "" : ", missing null"));
        auto asset = req->assetBundle->LoadAssetAsync<TextAsset>("b");
        auto none = req->assetBundle->LoadAssetAsync<TextAsset>("nope");
        co_await asset;
        co_await none;
        out.push_back("asset " + std::string(asset->asset ? asset->asset->text() : "null") +
                      (none->asset ? "" : ", none null"));
    };
    host->StartCoroutine(steps(file, world.folder() / "nope.ab", lines));
    // Starting the routine must not complete the loads on the spot; the results come while the
    // world is stepped.
    EXPECT_TRUE(lines.empty());
    // The limit turns a load that never finishes into a failed test instead of an endless loop.
    ASSERT_TRUE(world.StepUntil([&] { return lines.size() == 2; }, 300));
    EXPECT_EQ(lines, (Names{"bundle texts, missing null", "asset beta, none null"}));
    EXPECT_TRUE(world.log().Contains("AssetBundle.LoadFromFileAsync failed: " +
                                     (world.folder() / "nope.ab").string() + ": no such file"));
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);

    // An asset load still in flight when its bundle goes comes back empty.
    auto bundle = AssetBundle::GetAllLoadedAssetBundles().at(0);
    // The request is made before the unload and not awaited. It must still become done, with a
    // null asset, or a routine waiting on it would never continue.
    auto late = bundle->LoadAssetAsync<TextAsset>("a");
    bundle->Unload(true);
    ASSERT_TRUE(world.StepUntil([&] { return late->isDone(); }, 300));
    EXPECT_FALSE(late->asset);
}

TEST_F(Bundles, DefinitionsFromAFolderAndAListFile) {
    auto src = world.folder() / "src";
    // Creates the missing parent folders first, since WriteFile cannot.
    auto put = [](const fs::path& f, std::string_view text) {
        fs::create_directories(f.parent_path());
        WriteFile(f, text);
    };
    put(src / "ui/Login.prefab.xml", "<node/>");
    put(src / "ui/texts/en.txt", "hi");
    put(src / "ui/.depends", "common\n");
    put(src / "common/atlas.png", "png");
    put(src / "common/.hidden/x.txt", "skipped");
    // Each top-level folder becomes a bundle, and the result comes in name order: "common" is
    // first although "ui" was written first. The .depends file supplies dependencies and is not an
    // asset, and the hidden folder is skipped.
    auto defs = ge::BundleDefsFromFolder(src);
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].name, "common");
    EXPECT_EQ(defs[1].name, "ui");
    EXPECT_EQ(defs[1].dependencies, (Names{"common"}));
    ASSERT_EQ(defs[1].assets.size(), 2u);
    // Asset names are relative to the bundle's folder and keep subfolders, as texts/en.txt shows.
    // The kind follows from the extension, with .prefab.xml giving "template".
    EXPECT_EQ(defs[1].assets[0].name, "Login.prefab.xml");
    EXPECT_EQ(defs[1].assets[0].kind, "template");
    EXPECT_EQ(defs[1].assets[1].name, "texts/en.txt");
    EXPECT_EQ(defs[1].assets[1].kind, "text");
    ASSERT_EQ(defs[0].assets.size(), 1u);
    EXPECT_EQ(defs[0].assets[0].kind, "texture");
    EXPECT_EQ(ge::BundleDefsFromFolder(src, ".ab")[0].name, "common.ab");
    // A file directly in the source folder belongs to no bundle, so the whole call is refused.
    // This stays last among the folder checks because it spoils the folder for them.
    put(src / "loose.txt", "");
    EXPECT_THROW(ge::BundleDefsFromFolder(src), ge::ArgumentException);

    auto list = world.folder() / "bundles.txt";
    // Statements after a "bundle" line apply to that bundle, and file paths start from the list's
    // own folder. "as" replaces the entry name and "kind" overrides the kind, so en.txt becomes
    // "bytes" instead of "text". Without "as" the path as written is the name.
    put(list,
        "# ui first\nbundle ui.ab\ndepends common.ab\n"
        "file src/ui/texts/en.txt as en.txt kind bytes\n"
        "bundle common.ab\nfile src/common/atlas.png\n");
    defs = ge::BundleDefsFromList(list);
    // Unlike the folder scan, the list keeps its own order, so ui.ab comes first here.
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].dependencies, (Names{"common.ab"}));
    EXPECT_EQ(defs[0].assets.at(0).name, "en.txt");
    EXPECT_EQ(defs[0].assets.at(0).kind, "bytes");
    EXPECT_EQ(defs[0].assets.at(0).bytes, "hi");
    EXPECT_EQ(defs[1].assets.at(0).name, "src/common/atlas.png");
    for (auto [text, error] : {std::pair{"file a.txt\n", ":1: 'file' before any 'bundle'"},
                               std::pair{"bundle b\n\nfile nope.txt\n", ":3: "},
                               std::pair{"bundle b\nfiles x\n", ":2: unknown statement 'files'"}}) {
        put(list, text);
        try {
            ge::BundleDefsFromList(list);
            ADD_FAILURE() << text;
        } catch (const ge::ContentException& e) {
            EXPECT_NE(std::string(e.what()).find(list.string() + error), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
