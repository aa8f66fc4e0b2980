/*
 * Builds bundle files and the manifest that ties them together. BundleDefsFromFolder and
 * BundleDefsFromList turn a source on disk into BundleDefs with the asset bytes loaded.
 * WriteBundleSet takes such a list, resolves dependencies to indices, encodes the bundles with
 * EncodeBundle and writes them, then the manifest. The functions that load definitions leave bad
 * and repeated names to EncodeBundle and WriteBundleSet, which refuse them. What EncodeBundle
 * writes must match, field for field, what ParseHeader and ParseBody read.
 */
#include "gameengine/assets/bundle_writer.h"
#include "gameengine/core/file_io.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gameengine/core/ascii.h"
#include "gameengine/core/errors.h"

namespace ge {
namespace {

// Writes the lowest byte first, as Reader::Int reads it: Put(out, 0x0102, 2) appends 02 01. Higher
// bytes are dropped silently, so a length has to be bounded before it is put.
void Put(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool EndsWith(std::string_view s, std::string_view tail) {
    // The size test comes first because the subtraction would wrap for a tail longer than s.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void WriteWhole(const std::filesystem::path& file, std::string_view bytes) {
    auto tmp = file;
    // Appending to the full name keeps the temporary file in the same folder, so the rename stays
    // within one file system. The target changes only through that rename, and a failed write
    // leaves an older file as it was.
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so an error such as a full disk shows in the stream state
        // tested next. Tested before the close, it could go unnoticed.
        out.close();
        if (!out)
            throw SystemException(file.string() + ": cannot write");
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw SystemException(file.string() + ": cannot write: " + ec.message());
    }
}

// Splits at any run of white space, line breaks included, so it serves a single list line as well
// as a whole .depends file. Blank input gives no words.
std::vector<std::string> Words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

}  // namespace

std::string BundleKindForFile(std::string_view fileName) {
    std::string name = AsciiLower(fileName);
    // The double extensions have to be tested first: the table below sees only the last part and
    // would make "intro.scene.xml" a text.
    if (EndsWith(name, ".scene.xml"))
        return "scene";
    if (EndsWith(name, ".prefab.xml"))
        return "template";
    auto slash = name.rfind('/');
    auto dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension, is not
    // found in the table and becomes "bytes".
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                          ? ""
                          : name.substr(dot);
    static const std::map<std::string, std::string, std::less<>> kinds = {
        {".txt", "text"},    {".xml", "text"},    {".json", "text"},   {".csv", "text"},
        {".html", "text"},   {".htm", "text"},    {".yaml", "text"},   {".yml", "text"},
        {".fnt", "text"},    {".png", "texture"}, {".jpg", "texture"}, {".jpeg", "texture"},
        {".tga", "texture"}, {".bmp", "texture"}, {".wav", "audio"},   {".ogg", "audio"},
        {".mp3", "audio"},
    };
    auto it = kinds.find(ext);
    return it == kinds.end() ? "bytes" : it->second;
}

std::string EncodeBundle(const BundleDef& def) {
    const std::string& where = def.name;
    if (!bundle::IsValidBundleName(def.name))
        throw ArgumentException("invalid bundle name '" + def.name + "'");
    if (def.assets.size() > bundle::kMaxEntries)
        throw ArgumentException(where + ": too many assets for one bundle");
    std::set<std::string> seen;
    bool scenes = false, others = false;
    for (auto& a : def.assets) {
        if (!bundle::IsValidEntryName(a.name))
            throw ArgumentException(where + ": invalid asset name '" + a.name + "'");
        if (!bundle::IsValidKind(a.kind))
            throw ArgumentException(where + ": asset '" + a.name + "' has an invalid kind '" +
                                    a.kind + "'");
        // The same case-blind rule as in ParseBody, which would otherwise refuse the finished
        // bundle.
        if (!seen.insert(AsciiLower(a.name)).second)
            throw ArgumentException(where + ": asset name '" + a.name + "' appears twice");
        (a.kind == bundle::kSceneKind ? scenes : others) = true;
    }
    // Without assets both flags stay false, so an empty bundle passes.
    if (scenes && others)
        throw ArgumentException(where + ": a bundle holds either scenes or other assets");

    // The body is built before the header, which holds its size and CRC.
    std::string body;
    Put(body, def.name.size(), 2);
    body += def.name;
    Put(body, def.assets.size(), 4);
    // Offsets count from the end of the index, so they are known while the index is still growing:
    // assets of 10 and 5 bytes get 0 and 10. The payloads must be appended in this same order.
    uint64_t offset = 0;
    for (auto& a : def.assets) {
        Put(body, a.name.size(), 2);
        body += a.name;
        Put(body, a.kind.size(), 1);
        body += a.kind;
        Put(body, offset, 8);
        Put(body, a.bytes.size(), 8);
        Put(body, bundle::Crc32(a.bytes), 4);
        offset += a.bytes.size();
    }
    // Here `body` holds just the index and `offset` the sum of the payload sizes, so the final
    // size is known before any payload is copied.
    if (body.size() + offset > bundle::kMaxBodyBytes)
        throw ArgumentException(where + ": too large for one bundle");
    for (auto& a : def.assets)
        body += a.bytes;

    // Magic and fields add up to 4 + 2 + 2 + 8 + 4 + 4 = 24, the kHeaderSize that WriteBundleSet
    // cuts off again. The two zeros are the flags and the reserved field; ParseHeader refuses
    // other values.
    std::string out(bundle::kMagic, 4);
    Put(out, bundle::kVersion, 2);
    Put(out, 0, 2);
    Put(out, body.size(), 8);
    Put(out, bundle::Crc32(body), 4);
    Put(out, 0, 4);
    return out + body;
}

std::vector<BuiltBundle> WriteBundleSet(const std::vector<BundleDef>& defs,
                                        const std::filesystem::path& outDir,
                                        const BundleBuildOptions& options) {
    if (!bundle::IsValidBundleName(options.manifestName))
        throw ArgumentException("invalid manifest bundle name '" + options.manifestName + "'");
    std::map<std::string, uint32_t> index;
    for (auto& s : defs) {
        if (s.name == options.manifestName)
            throw ArgumentException("bundle '" + s.name + "' has the manifest bundle's name");
        // index.size() is taken before the insertion, so the first bundle gets 0 and the second 1.
        // As duplicates throw, the number equals the position in `defs` and in `records`, which
        // the manifest relies on.
        if (!index.emplace(s.name, static_cast<uint32_t>(index.size())).second)
            throw ArgumentException("bundle '" + s.name + "' is defined twice");
    }
    std::vector<bundle::ManifestRecord> records;
    // A pass of its own, since a bundle may depend on one defined after it.
    for (auto& s : defs) {
        bundle::ManifestRecord rec;
        rec.name = s.name;
        for (auto& d : s.dependencies) {
            auto it = index.find(d);
            if (it == index.end())
                throw ArgumentException("bundle '" + s.name + "' depends on unknown bundle '" + d +
                                        "'");
            if (d == s.name)
                throw ArgumentException("bundle '" + s.name + "' depends on itself");
            auto& deps = rec.dependencies;
            if (std::find(deps.begin(), deps.end(), it->second) != deps.end())
                throw ArgumentException("bundle '" + s.name + "' lists '" + d + "' twice");
            deps.push_back(it->second);
        }
        records.push_back(std::move(rec));
    }
    auto fileName = [&](const std::string& name) {
        return options.hashedNames ? bundle::HashedFileName(name) : name;
    };
    std::map<std::string, std::string> files;
    // The manifest goes in first, so a bundle that would land on its file is caught too. Hashing
    // can make different names clash: "UI.bundle" and "ui.bundle" both hash the stem "ui" and keep
    // the same extension.
    files.emplace(fileName(options.manifestName), options.manifestName);
    for (auto& s : defs) {
        auto [it, fresh] = files.emplace(fileName(s.name), s.name);
        if (!fresh)
            throw ArgumentException("bundles '" + it->second + "' and '" + s.name +
                                    "' would both be written to " + it->first);
    }

    // Encoding all bundles before the folder is created means that a definition refused by
    // EncodeBundle leaves the disk untouched. In return, all of them are in memory at once.
    std::vector<std::string> encoded;
    for (auto& s : defs)
        encoded.push_back(EncodeBundle(s));

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec)
        throw SystemException(outDir.string() + ": cannot create: " + ec.message());
    std::vector<BuiltBundle> built;
    auto write = [&](const std::string& name, const std::string& bytes) {
        BuiltBundle b;
        b.name = name;
        b.file = outDir / fileName(name);
        // CRC and hash leave out the header, so the CRC is the value ReadFile accepts as
        // expectedCrc; b.size counts the whole file.
        std::string_view body = std::string_view(bytes).substr(bundle::kHeaderSize);
        b.crc = bundle::Crc32(body);
        b.hash = bundle::Md5(body);
        b.size = bytes.size();
        WriteWhole(b.file, bytes);
        built.push_back(b);
    };
    for (size_t i = 0; i < defs.size(); ++i) {
        write(defs[i].name, encoded[i]);
        // `write` has just appended to `built`, so back() is the bundle of this round.
        records[i].crc = built.back().crc;
        records[i].hash = built.back().hash;
    }
    // Has to wait until the loop has filled in the CRC and hash of each record. The manifest is an
    // ordinary bundle with one asset and becomes the last element of the result.
    BundleDef manifest{options.manifestName,
                       {{std::string(bundle::kManifestAssetName),
                         std::string(bundle::kManifestKind), bundle::EncodeManifest(records)}},
                       {}};
    write(manifest.name, EncodeBundle(manifest));
    return built;
}

std::vector<BundleDef> BundleDefsFromFolder(const std::filesystem::path& folder,
                                            std::string_view extension) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw ContentException(folder.string() + ": not a folder");
    std::vector<fs::path> dirs;
    for (auto& item : fs::directory_iterator(folder)) {
        std::string leaf = item.path().filename().string();
        if (leaf.starts_with("."))
            continue;
        if (item.is_directory())
            dirs.push_back(item.path());
        else
            throw ArgumentException(item.path().string() +
                                    ": a file outside any bundle folder (put it in a subfolder)");
    }
    // Directories are listed in no fixed order; sorting here, and the files below, makes the
    // result depend on the names alone.
    std::sort(dirs.begin(), dirs.end());
    std::vector<BundleDef> defs;
    for (auto& dir : dirs) {
        BundleDef def;
        // The extension is part of the bundle's name, and .depends has to spell it too: folder
        // "ui" with the extension ".bundle" is found by WriteBundleSet as "ui.bundle" and not as
        // "ui".
        def.name = dir.filename().string() + std::string(extension);
        std::vector<std::pair<std::string, fs::path>> files;
        for (auto it = fs::recursive_directory_iterator(dir);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->path().filename().string().starts_with(".")) {
                // Skipping the item alone would not do: the iterator would still descend into a
                // hidden folder and pick up its files.
                if (it->is_directory())
                    it.disable_recursion_pending();
                continue;
            }
            // The name is relative to the bundle's folder, and generic_string separates it with
            // '/' on every platform, as IsValidEntryName needs.
            if (it->is_regular_file())
                files.emplace_back(fs::relative(it->path(), dir).generic_string(), it->path());
        }
        std::sort(files.begin(), files.end());
        for (auto& [name, path] : files)
            def.assets.push_back(
                {name, BundleKindForFile(name), ReadFileLimited(path, bundle::kMaxBodyBytes)});
        // Passed over as an asset in the loop above because of its leading dot. Without the file
        // the bundle has no dependencies.
        if (fs::is_regular_file(dir / ".depends", ec))
            def.dependencies = Words(ReadFileLimited(dir / ".depends", bundle::kMaxBodyBytes));
        defs.push_back(std::move(def));
    }
    return defs;
}

std::vector<BundleDef> BundleDefsFromList(const std::filesystem::path& listFile) {
    std::string text = ReadFileLimited(listFile, bundle::kMaxBodyBytes);
    // Relative paths in the list start at the list's own folder, not at the working directory.
    auto root = listFile.parent_path();
    std::vector<BundleDef> defs;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Always throws, so the code after a failed test can rely on the test having passed. The
        // line number counts blank and comment lines too.
        auto fail = [&](const std::string& why) {
            throw ContentException(listFile.string() + ":" + std::to_string(lineNo) + ": " + why);
        };
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        auto w = Words(line);
        if (w.empty())
            continue;
        if (w[0] == "bundle") {
            if (w.size() != 2)
                fail("expected: bundle NAME");
            defs.push_back({w[1], {}, {}});
        } else if (w[0] == "depends") {
            if (defs.empty())
                fail("'depends' before any 'bundle'");
            if (w.size() < 2)
                fail("expected: depends NAME...");
            // Appends, so a bundle may have several depends lines; begin() + 1 skips the keyword.
            defs.back().dependencies.insert(defs.back().dependencies.end(), w.begin() + 1, w.end());
        } else if (w[0] == "file") {
            if (defs.empty())
                fail("'file' before any 'bundle'");
            // Keyword and path make two words and each option adds a pair, so the number must be
            // even: "file a.png as icon.png kind texture" has 6, while "file a.png as" has 3 and
            // fails. This also keeps w[i + 1] in range.
            if (w.size() < 2 || w.size() % 2 != 0)
                fail("expected: file PATH [as NAME] [kind KIND]");
            BundleAssetSource a;
            a.name = w[1];
            for (size_t i = 2; i < w.size(); i += 2) {
                if (w[i] == "as")
                    a.name = w[i + 1];
                else if (w[i] == "kind")
                    a.kind = w[i + 1];
                else
                    fail("unknown option '" + w[i] + "'");
            }
            // Comes after the options so that a name given with `as` decides: "file raw.dat as
            // icon.png" becomes a texture, although raw.dat alone would be "bytes".
            if (a.kind.empty())
                a.kind = BundleKindForFile(a.name);
            // Caught to put the list file and line number in front of the message.
            try {
                a.bytes = ReadFileLimited(root / w[1], bundle::kMaxBodyBytes);
            } catch (const ContentException& e) {
                fail(e.what());
            }
            defs.back().assets.push_back(std::move(a));
        } else {
            fail("unknown statement '" + w[0] + "'");
        }
    }
    return defs;
}

}  // namespace ge
