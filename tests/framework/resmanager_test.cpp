// The resource manager: folders and path rules, hashed package names, MD5
// of texts and files, the cipher and its bad inputs, built-in resources, the
// manifest and the package loader, redirections.

#include <gtest/gtest.h>

#include <fstream>

#include "framework/managers/res_manager.h"
#include "framework/resources/cipher.h"
#include "framework/resources/url.h"
#include "framework/resources/utility_tool.h"
#include "gameengine/assets/asset_bundle.h"
#include "gameengine/assets/bundle_writer.h"
#include "gameengine/prefs/player_prefs.h"
#include "support.h"

#include <nlohmann/json.hpp>

namespace {

using namespace PirnEngine;
using namespace fwtest;
namespace fs = std::filesystem;

// Sixty-four hex digits, so 32 bytes counting up from 00 to 1f. The known-answer test depends on
// these exact bytes: change them and its expected first block no longer matches.
constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// A second well-formed key. It has to parse, because UseKey dereferences the parse result; it
// differs from kKey only to make decryption go wrong.
constexpr const char* kOtherKey =
    "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

// Creates missing parent folders and replaces old content. Binary mode keeps the bytes as given,
// and the stream closes on return, so the caller can read the file at once.
void WriteFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes a view rather than a C string, so zero bytes survive when the caller gives the length.
std::vector<uint8_t> Bytes(std::string_view text) {
    auto b = AsBytes(text);
    return {b.begin(), b.end()};
}

// Two lower-case digits for each byte, high half first: 0x8e gives 8, then 14, which is "8e".
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// An engine with the app configuration named "raredaro"; its resource manager.
class Res : public ::testing::Test {
protected:
    // The engine must be started before the global is read and the two folders are asked for. A
    // failed assertion here keeps the test body from running with a null res.
    void SetUp() override {
        w.Start();
        res = dynamic_cast<ResManager*>(InternalGobalDefine::res.load());
        ASSERT_TRUE(res);
        S = ResManager::StreamingPath();
        P = ResManager::PersistentPath();
    }
    // The key must be 64 hex digits. ParseKey gives nullopt for anything else, and dereferencing
    // that is undefined.
    void UseKey(const char* hex) { res->SetCipherKey(*Cipher::ParseKey(hex)); }

    EngineWorld w;
    // Borrowed from the running engine; the fixture doesn't delete it.
    ResManager* res = nullptr;
    std::string S, P;
};

TEST_F(Res, FoldersAndTheirLogLine) {
    const fs::path engineFolder = ge::Application::persistentDataPath();
    EXPECT_EQ(fs::path(P), engineFolder / ResManager::kDownloadedFilesFolder);
    EXPECT_TRUE(fs::is_directory(P));
    EXPECT_EQ(S, ge::Application::streamingAssetsPath());
    EXPECT_EQ(ResManager::TemporaryCachePath(), ge::Application::temporaryCachePath());
    EXPECT_EQ(ResManager::StreamingUrlPath(), "file://" + S + "/");
    EXPECT_TRUE(w.world.log().Contains(
        "/** StreamingPath: " + S + " **/\n/** PersistentPath: " + P +
        " **/\n/** TemporaryPath: " + ResManager::TemporaryCachePath() + " **/"));
    // The preference store lives outside the downloaded-files folder.
    ge::PlayerPrefs::SetInt("k", 1);
    // Saving forces the store out to disk, so a file put in the wrong folder would show up in the
    // listing below, which must be empty.
    ge::PlayerPrefs::Save();
    for (const auto& e : fs::directory_iterator(P))
        ADD_FAILURE() << "unexpected " << e.path();
}

TEST_F(Res, PathRules) {
    // Must exist before the table is built, since the calls in it run right there. The storage
    // path prefers the persistent folder when the file is in it, as for "here", and otherwise
    // falls back to the packaged folder, as for "gone".
    WriteFile(fs::path(P) / "here.txt", "x");
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {res->GetAppStreamPath("ui"), S + "/raredaro/and/ui"},
        {res->GetAppStreamPath("ui", "txt"), S + "/raredaro/and/ui.txt"},
        {res->GetAppStreamPath("ui", ""), S + "/raredaro/and/ui"},
        {res->GetAppPersistentPath("ui"), P + "/ui"},
        {res->GetAppPersistentPath("ui", "txt"), P + "/ui.txt"},
        {res->GetAppPersistentPath("ui", ""), P + "/ui"},
        {res->GetAppTemporaryCachePath("t"), ResManager::TemporaryCachePath() + "/t"},
        {res->GetAppStoragePath("here", "txt"), P + "/here.txt"},
        {res->GetAppStoragePath("gone", "txt"), S + "/raredaro/and/gone.txt"},
        {res->GetAppStoragePath("here.txt"), P + "/here.txt"},
        {ResManager::GetPlatformName(), "and"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST_F(Res, HashedPackageNames) {
    const std::string abc = "900150983cd24fb0d6963f7d28e17f72";
    struct Case {
        const char* path;
        std::string name;
    };
    // Folders are dropped and the stem is lower-cased before hashing, while the extension keeps
    // its case: "Data/ABC.Bundle" becomes the MD5 of "abc" plus ".Bundle".
    const Case cases[] = {
        {"Data/ABC.Bundle", abc + ".Bundle"},
        {"abc", abc},
        {"x/y/aBc.bundle", abc + ".bundle"},
        {"appmeta", ge::bundle::Md5Hex("appmeta")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResManager::GetAssetPackageName(c.path), c.name) << c.path;
    // The file is stored under its hashed name, so asking for "ABC.ab" finds it in the persistent
    // folder. "other.ab" has no such file and resolves to the packaged folder.
    WriteFile(fs::path(P) / (abc + ".ab"), "x");
    EXPECT_EQ(res->GetStorageAssetPackagePath("ABC.ab"), P + "/" + abc + ".ab");
    EXPECT_EQ(res->GetStorageAssetPackagePath("other.ab"),
              S + "/raredaro/and/" + ge::bundle::Md5Hex("other") + ".ab");
}

TEST_F(Res, Digests) {
    EXPECT_EQ(res->EncryptMD5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(res->EncryptMD5Hash("ABC"), "902fbdd2b1df0c4f70b4a5d23525e932");  // no lower-casing
    EXPECT_EQ(res->EncryptMD5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(UtilityTool::MD5Hash("abc", "X2"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(UtilityTool::MD5Hash("abc", "x2"), "900150983cd24fb0d6963f7d28e17f72");

    const fs::path file = fs::path(P) / "f.bin";
    WriteFile(file, "abc");
    EXPECT_EQ(res->GetMD5HashFromFile(file.string()), "900150983cd24fb0d6963f7d28e17f72");
    // A missing file and a folder must both throw; reaching the line after the call is the
    // failure.
    for (const std::string& bad : {(fs::path(P) / "missing").string(), P}) {
        try {
            res->GetMD5HashFromFile(bad);
            ADD_FAILURE() << bad;
        } catch (const ge::SystemException& e) {
            // rfind with position 0 matches only at the start, so this checks the prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(std::string(e.what()).rfind("GetMD5HashFromFile() fail,error:", 0), 0u);
        }
    }
    EXPECT_TRUE(res->IsStreamFileExists(file.string()));
    EXPECT_FALSE(res->IsStreamFileExists(P));

    // Keys sort by character code, so "B" (66) comes before "a" (97) and "b" (98). Strings are
    // written without quotes and booleans as words.
    nlohmann::json j = {{"b", 2}, {"a", "x"}, {"B", true}};
    EXPECT_EQ(UtilityTool::SortJsonByASCIIOrder(j), "B=true&a=x&b=2");
    EXPECT_EQ(UtilityTool::SignSortJsonByASCIIOrder(j, "x2"), ge::bundle::Md5Hex("B=true&a=x&b=2"));
    EXPECT_GT(std::stoll(UtilityTool::GetTimeStamp()), 1700000000LL);
}

TEST_F(Res, CipherKnownAnswerAndRoundTrips) {
    UseKey(kKey);
    // AES-256 of one block with that key (the standard's example), then a
    // whole block of padding.
    std::vector<uint8_t> block = Bytes(
        std::string_view("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16));
    // The input already fills a block, so padding adds another 16 bytes, making 32. Only the first
    // 32 hex digits, the first block, are compared with the known answer.
    std::vector<uint8_t> encrypted = res->Encrypt(block);
    ASSERT_EQ(encrypted.size(), 32u);
    EXPECT_EQ(Hex(encrypted).substr(0, 32), "8ea2b7ca516745bfeafc49904b496089");
    EXPECT_EQ(res->Decrypt(encrypted), block);

    // Lengths around the block size: 15 bytes need one byte of padding, 16 need a whole extra
    // block, 17 need 15. The explicit length of 10 keeps the part after the embedded zero.
    const std::string texts[] = {"a",
                                 "exactly sixteen!",
                                 "fifteen bytes..",
                                 "seventeen bytes!!",
                                 "设置 · 声音开",
                                 std::string(1000, 'z'),
                                 std::string("nul\0inside", 10)};
    for (const std::string& t : texts) {
        std::optional<std::string> e = res->Encrypt(t);
        ASSERT_TRUE(e) << t;
        EXPECT_NE(*e, t);
        EXPECT_EQ(res->Decrypt(*e), std::optional<std::string>(t));
    }
    // Empty text stays empty in both directions, unlike an empty byte vector, which encrypts to a
    // block of padding.
    EXPECT_EQ(res->Encrypt(""), std::optional<std::string>(""));
    EXPECT_EQ(res->Decrypt(""), std::optional<std::string>(""));
    // No bytes still make one block of padding.
    std::vector<uint8_t> padding = res->Encrypt(std::vector<uint8_t>{});
    EXPECT_EQ(padding.size(), 16u);
    EXPECT_TRUE(res->Decrypt(padding).empty());
}

// Every bad input fails with a logged reason; none comes back as if it worked.
TEST_F(Res, CipherBadInputs) {
    UseKey(kKey);
    const std::string good = *res->Encrypt("a secret text");
    const std::vector<uint8_t> goodBytes = Base64Decode(good);
    // A first block whose plain text does not end in padding.
    std::vector<uint8_t> unpadded = res->Encrypt(Bytes("0123456789abcde\x11"));
    // The plain block ends in 0x11, which is 17 and more than a 16-byte block can be padded by.
    // Cutting off the second block, the real padding, leaves that byte last.
    unpadded.resize(16);
    struct Case {
        const char* name;
        std::string text;
        const char* key;
        const char* logged;
    };
    // "a secret text" is 13 bytes, so it seals to one block: dropping 3 bytes leaves 13, not a
    // multiple of 16. The wrong-key case relies on this text and these keys; with others, the
    // garbled last byte could happen to look like valid padding.
    const Case cases[] = {
        {"not Base64: a stray character", "###=", kKey, "not Base64"},
        {"not Base64: the length", good.substr(1), kKey, "not Base64"},
        {"not Base64: padding inside", "QQ==QQ==", kKey, "not Base64"},
        {"truncated to part of a block",
         Base64Encode(std::span(goodBytes).first(goodBytes.size() - 3)), kKey, "16-byte blocks"},
        {"bad padding", Base64Encode(unpadded), kKey, "padding is invalid"},
        {"the wrong key", good, kOtherKey, "padding is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, before the log is cleared, so that the single error counted below
        // comes from this Decrypt call.
        UseKey(c.key);
        w.world.log().Clear();
        EXPECT_EQ(res->Decrypt(c.text), std::nullopt);
        EXPECT_TRUE(w.world.log().Contains(c.logged));
        EXPECT_EQ(w.world.log().Count(ge::LogLevel::Error), 1u);
    }

    // The last case leaves the other key set. From here on the byte overloads are tested; they
    // throw, where the text overloads log and return nullopt.
    UseKey(kKey);
    EXPECT_THROW(res->Decrypt(unpadded), CipherException);
    EXPECT_THROW(res->Decrypt(std::vector<uint8_t>{}), CipherException);
    EXPECT_THROW(Base64Decode("abc"), CipherException);
    EXPECT_EQ(Cipher::ParseKey("00"), std::nullopt);
    // The right length, 64 characters, with one that is not a hex digit, so the content is checked
    // as well.
    EXPECT_EQ(Cipher::ParseKey(std::string(63, '0') + "g"), std::nullopt);
}

// The key is a setting: none means every cipher call fails; the sender of
// Load (the "params" of a "managers" entry) or the scene field give it.
TEST(ResCipherKey, ComesFromSettings) {
    // A bare world without the engine start, so no settings supply a key and the components are
    // made by hand.
    ge::testing::World world;
    auto* holder = ge::GameObject::Create("res");
    auto* res = holder->AddComponent<ResManager>();
    res->Load(nullptr, {});
    EXPECT_EQ(res->Encrypt("text"), std::nullopt);
    EXPECT_TRUE(world.log().Contains("no key is set"));
    EXPECT_THROW(res->Encrypt(Bytes("text")), CipherException);

    // std::any keeps the exact type, hence the explicit std::string; a bare kKey would arrive as a
    // const char*.
    res->Load(nullptr, {std::any(std::string(kKey))});
    const std::string sealed = *res->Encrypt("text");
    auto* scene = ge::GameObject::Create("res2")->AddComponent<ResManager>();
    // No Load call comes between setting the field and decrypting. Opening text sealed by the
    // other component shows that both routes give the same key.
    scene->m_cipherKey = kKey;
    EXPECT_EQ(scene->Decrypt(sealed), std::optional<std::string>("text"));
    scene->m_cipherKey = "not hex";
    // Loading again with a bad field must not leave the earlier good key in use, so the Decrypt
    // below fails.
    scene->Load(nullptr, {});
    EXPECT_EQ(scene->Decrypt(sealed), std::nullopt);
    EXPECT_TRUE(world.log().Contains("not 64 hexadecimal digits"));
}

TEST_F(Res, BuiltInResourcesAtOnceAndInTheBackground) {
    w.world.WriteContent("Resources/Texts/hello.txt", "hi");
    // The path is relative to the Resources folder and leaves out the extension.
    auto now = res->LoadResourcesAsset<ge::TextAsset>("Texts/hello");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), "hi");
    EXPECT_FALSE(res->LoadResourcesAsset<ge::TextAsset>("Texts/none"));

    w.world.WriteContent("Resources/Texts/later.txt", "later");
    auto later = res->LoadResourcesAssetAsync<ge::TextAsset>("Texts/later");
    auto none = res->LoadResourcesAssetAsync<ge::TextAsset>("Texts/none");
    // A request for a missing resource finishes too, with a null asset, so waiting for both ends.
    ASSERT_TRUE(w.world.StepUntil([&] { return later->isDone() && none->isDone(); }));
    ASSERT_TRUE(later->asset);
    EXPECT_EQ(later->asset->text(), "later");
    EXPECT_FALSE(none->asset);
}

// Adds a small set of dependent packages and a way to collect manifest failures to the started
// engine.
class ResPackages : public Res {
protected:
    // The build "raredaro": main.ab needs a.ab and b.ab; a.ab needs c.ab.
    // Written under the app's packaged folder with hashed names.
    void WriteBuild() {
        // Each entry gives a name, its assets and its direct dependencies only; main.ab does not
        // mention c.ab.
        std::vector<ge::BundleDef> defs = {
            {"c.ab", {{"c.txt", "text", "c"}}, {}},
            {"a.ab", {{"a.txt", "text", "a"}}, {"c.ab"}},
            {"b.ab", {{"b.txt", "text", "b"}}, {}},
            {"main.ab", {{"m.txt", "text", "m"}}, {"a.ab", "b.ab"}},
        };
        ge::WriteBundleSet(defs, S + "/raredaro/and", {"raredaro"});
    }
    // Returns the codes passed to the failure callback; an empty list means success. The callback
    // captures a local by reference, so this works only while the load reports before it returns.
    Lines Failures(const std::string& path) {
        Lines got;
        res->LoadAssetPackagesManifest(path, [&](const std::string& f) { got.push_back(f); });
        return got;
    }
};

TEST_F(ResPackages, Manifest) {
    WriteBuild();
    EXPECT_EQ(Failures("raredaro"), Lines{});
    // Packages without dependencies have no entry. The list for main.ab also holds the indirect
    // c.ab, placed before the a.ab that needs it.
    EXPECT_EQ(res->packageDependencies(),
              (std::map<std::string, std::vector<std::string>>{
                  {"a.ab", {"c.ab"}}, {"main.ab", {"c.ab", "a.ab", "b.ab"}}}));
    // A static set as a side effect of loading the manifest, so it outlasts this manager's call.
    EXPECT_EQ(Url::rootDirectory, S + "/raredaro/and");
    EXPECT_TRUE(ge::AssetBundle::GetAllLoadedAssetBundles().empty());  // unloaded again

    w.world.log().Clear();
    EXPECT_EQ(Failures("nothere"), Lines{"error"});
    EXPECT_EQ(w.world.log().Count(ge::LogLevel::Error), 1u);
    // This package exists but holds no manifest, which gives a different code from a file that
    // can't be opened. It must be unloaded again as well.
    EXPECT_EQ(Failures("main.ab"), Lines{"notexists"});
    EXPECT_TRUE(ge::AssetBundle::GetAllLoadedAssetBundles().empty());

    // A truncated file: an error, no crash.
    const std::string hashed = S + "/raredaro/and/" + ge::bundle::HashedFileName("raredaro");
    fs::resize_file(hashed, fs::file_size(hashed) / 2);
    w.world.log().Clear();
    EXPECT_EQ(Failures("raredaro"), Lines{"error"});
    EXPECT_GE(w.world.log().Count(ge::LogLevel::Error), 1u);
    EXPECT_EQ(Failures(""), Lines{"error"});
    // A null callback has to be tolerated even when the load fails.
    EXPECT_NO_THROW(res->LoadAssetPackagesManifest("nothere", nullptr));

    // Only the manifest load follows a redirection.
    WriteBuild();
    // No package in the build is called "manifest", so the load below can succeed only by way of
    // the redirection.
    res->RedirectUrl(S + "/raredaro/and/raredaro", "manifest");
    EXPECT_EQ(Failures("manifest"), Lines{});
}

TEST_F(ResPackages, TheLoaderLogsDependenciesFirstAndGivesNull) {
    WriteBuild();
    // Called for its effect: it fills the dependency table the loader walks. Clearing the log
    // afterwards leaves only the lines of the load under test.
    Failures("raredaro");
    w.world.log().Clear();
    EXPECT_EQ(res->LoadAssetPackage("x/main.ab"), nullptr);
    Lines loads;
    for (const std::string& l : w.world.log().lines()) {
        if (l.rfind("DoLoadAssetPackage", 0) == 0)
            loads.push_back(l);
    }
    const std::string at = S + "/raredaro/and/";
    // Expected log line for one package: no space after the prefix, the hashed file name, and a
    // trailing space.
    auto line = [&](const char* stem) {
        return "DoLoadAssetPackage" + at + ge::bundle::Md5Hex(stem) + ".ab ";
    };
    // main.ab lists all it needs; a.ab's own entry brings c.ab again.
    EXPECT_EQ(loads, (Lines{line("c"), line("c"), line("a"), line("b"), line("main")}));
    EXPECT_EQ(res->LoadAssetPackage("b.ab", 7, 9), nullptr);
    EXPECT_THROW(res->LoadAssetPackageAsync("b.ab", nullptr), ge::NotImplementedException);
    res->ReleaseAssetPackages();
}

TEST_F(Res, Redirections) {
    auto first = res->RedirectUrl("one/a.ab", "old");
    auto second = res->RedirectUrl(S + "/two/b.ab", "old");
    // Redirecting a key that is already known updates its existing Url, so the earlier result now
    // shows the new path too.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(second->IsStreamingAsset());
    EXPECT_EQ(second->FileName(), "b");
    EXPECT_EQ(second->RealPath(), S + "/two/b.ab");
    EXPECT_EQ(second->ToString(),
              "[Url: IsStreamingAsset=True, FileName=b, RealPath=" + S + "/two/b.ab]");

    auto plain = res->RedirectUrl("name.ab", "");
    // The real path is worked out on each call from the static root, so changing the root after
    // the Url was made changes its answer.
    Url::SetRootDirectory("");
    EXPECT_FALSE(plain->IsStreamingAsset());
    EXPECT_EQ(plain->RealPath(), "name.ab");
    Url::SetRootDirectory("/root/dir");
    EXPECT_EQ(plain->RealPath(), "/root/dir/name.ab");
    // Only the last part of the path is kept and put under the root; an empty path stays empty.
    EXPECT_EQ(Url::ConvertRealPath("x/y/z.ab"), "/root/dir/z.ab");
    EXPECT_EQ(Url::ConvertRealPath(""), "");
    EXPECT_TRUE(Url::IsUrl("a/b"));
    EXPECT_FALSE(Url::IsUrl("b"));
    Url empty("");
    // An empty Url can be built; it throws only when its real path is asked for.
    EXPECT_THROW(empty.RealPath(), ge::NullReferenceException);
    res->ClearUrl("old");
    // Once cleared, the key gets a new Url instead of updating the old one.
    EXPECT_NE(res->RedirectUrl("c", "old"), second);
    res->ClearAllUrl();
    // The root is static, so "/root/dir" would otherwise carry over into later tests in the same
    // process.
    Url::SetRootDirectory("");
}

}  // namespace
