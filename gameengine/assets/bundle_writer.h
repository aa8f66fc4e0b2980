#pragma once
// Builds asset bundles and the manifest bundle that lists them (format in
// gameengine/assets/README.md). Used by the bundle tool (tools/bundle) and by
// tests; the game only reads bundles. Any thread; no engine state.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gameengine/assets/bundle_format.h"

namespace ge {

struct BundleAssetSource {
    std::string name;  // entry name, a relative path such as "ui/Login.prefab.xml"
    std::string kind;  // "text", "bytes", "texture", "template", "scene", "audio", ...
    std::string bytes;
};

struct BundleDef {
    std::string name;  // the bundle's name, one path segment such as "ui.ab"
    std::vector<BundleAssetSource> assets;
    std::vector<std::string> dependencies;  // names of other bundles of the same build
};

struct BuiltBundle {
    std::string name;
    std::filesystem::path file;
    uint32_t crc = 0;  // CRC-32 of the body: what AssetBundle::LoadFromFile may check
    BundleHash hash;   // MD5 of the body
    uint64_t size = 0;
};

struct BundleBuildOptions {
    // The manifest bundle's name; its one asset is "AssetBundleManifest".
    std::string manifestName;
    // Name each file by bundle::HashedFileName of its bundle name; else by
    // the bundle name itself.
    bool hashedNames = true;
};

// The kind of an asset file by its name: "*.scene.xml" scene, "*.prefab.xml"
// template; .txt .xml .json .csv .html .htm .yaml .yml .fnt text; .png .jpg
// .jpeg .tga .bmp texture; .wav .ogg .mp3 audio; anything else bytes.
std::string BundleKindForFile(std::string_view fileName);

// The bytes of one bundle file. Throws ArgumentException for an invalid or
// repeated name (letter case ignored), an invalid kind, scenes mixed with
// other assets, or a bundle beyond the format's limits.
std::string EncodeBundle(const BundleDef& def);

// Writes every bundle, then the manifest bundle, into outDir (created when
// missing); each file is written whole or not at all. Returns the bundles in
// order with the manifest bundle last. Throws ArgumentException for repeated
// bundle names, unknown, repeated or self dependencies, or two bundles whose
// files would share a name; SystemException when a file cannot be written.
std::vector<BuiltBundle> WriteBundleSet(const std::vector<BundleDef>& defs,
                                        const std::filesystem::path& outDir,
                                        const BundleBuildOptions& options);

// Bundle definitions from a folder: every subfolder is one bundle, named after the
// subfolder followed by `extension`; its files, at any depth and in name
// order, are the assets, named by their path inside it, of the kind
// BundleKindForFile gives. A file ".depends" at the top of a subfolder lists
// the bundle's direct dependencies separated by white space; other names
// that start with a dot are skipped. A file directly in `folder` is an
// error. Throws ArgumentException or ContentException naming the file.
std::vector<BundleDef> BundleDefsFromFolder(const std::filesystem::path& folder,
                                            std::string_view extension = "");

// Bundle definitions from a list file, one statement a line, '#' starts a comment:
//   bundle NAME                         starts a bundle
//   depends NAME...                     direct dependencies of the current bundle
//   file PATH [as NAME] [kind KIND]     an asset; PATH is relative to the list
//                                       file's folder, NAME defaults to PATH
// Throws ContentException naming the list file and line.
std::vector<BundleDef> BundleDefsFromList(const std::filesystem::path& listFile);

}  // namespace ge
