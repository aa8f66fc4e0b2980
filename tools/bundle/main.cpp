// The bundle tool: packs asset folders or list files into bundles and their
// manifest bundle, and inspects bundle files. Usage in Usage() below and in
// gameengine/assets/README.md.

#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gameengine/assets/bundle_format.h"
#include "gameengine/assets/bundle_writer.h"
#include "gameengine/core/errors.h"

namespace {

// Returns the exit code 2, so a caller can leave with `return Usage()`; 1 is kept for work that
// failed.
int Usage() {
    std::cerr << "usage:\n"
                 "  bundle pack FOLDER OUT [--ext .EXT] [--manifest NAME] [--plain-names]\n"
                 "  bundle pack --list LISTFILE OUT [--manifest NAME] [--plain-names]\n"
                 "  bundle info FILE [--offset N] [--crc HEX]\n"
                 "  bundle name BUNDLE_NAME      the hashed file name of a bundle\n";
    return 2;
}

// Eight digits with leading zeros plus the terminator fill the 9 bytes: 255 gives 000000ff.
std::string Hex32(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Options and positional arguments may come in any order. An option that lacks its value, being
// last, matches none of the value branches and ends at the "--" check, which prints the usage.
int Pack(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string ext, manifest, list;
    bool hashed = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--ext" && hasValue)
            ext = args[++i];
        else if (a == "--manifest" && hasValue)
            manifest = args[++i];
        else if (a == "--list" && hasValue)
            list = args[++i];
        else if (a == "--plain-names")
            hashed = false;
        else if (a.starts_with("--"))
            return Usage();
        else
            positional.push_back(a);
    }
    // Without --list both FOLDER and OUT are needed; with it, OUT alone.
    if (positional.size() != (list.empty() ? 2u : 1u))
        return Usage();
    std::filesystem::path out = positional.back();
    // The manifest is named after the output folder by default. Making the path absolute first
    // gives a name even for an OUT such as ".".
    if (manifest.empty())
        manifest = std::filesystem::absolute(out).lexically_normal().filename().string();
    // A trailing slash leaves the file name empty, so the name is taken from the parent: for
    // build/bundles/ that is "bundles".
    if (manifest.empty())
        manifest =
            std::filesystem::absolute(out).lexically_normal().parent_path().filename().string();
    auto defs =
        list.empty() ? ge::BundleDefsFromFolder(positional[0], ext) : ge::BundleDefsFromList(list);
    auto built = ge::WriteBundleSet(defs, out, {manifest, hashed});
    for (auto& b : built) {
        std::cout << b.name << "\t" << b.file.filename().string() << "\tcrc " << Hex32(b.crc)
                  << "\tmd5 " << b.hash.ToString() << "\t" << b.size << " bytes\n";
    }
    return 0;
}

int Info(const std::vector<std::string>& args) {
    if (args.empty())
        return Usage();
    uint64_t offset = 0;
    uint32_t crc = 0;
    // FILE plus option and value pairs always make an odd count, so an even one means a value is
    // missing or extra.
    if (args.size() % 2 == 0)
        return Usage();
    for (size_t i = 1; i + 1 < args.size(); i += 2) {
        // stoull and stoul throw invalid_argument or out_of_range, both logic_errors, so a bad
        // number gives the usage and not the error exit in main.
        try {
            if (args[i] == "--offset")
                offset = std::stoull(args[i + 1]);
            else if (args[i] == "--crc")
                crc = static_cast<uint32_t>(std::stoul(args[i + 1], nullptr, 16));
            else
                return Usage();
        } catch (const std::logic_error&) {  // not a number
            return Usage();
        }
    }
    // Outside the loop's try on purpose of scope: if the file itself can't be read, the exception
    // goes up to main and no entry is listed.
    auto image = ge::bundle::ReadFile(args[0], crc, offset);
    std::cout << "bundle " << image.name << "\tcrc " << Hex32(image.bodyCrc) << "\t"
              << image.entries.size() << " entries\n";
    int bad = 0;
    for (auto& e : image.entries) {
        std::cout << "  " << e.name << "\t" << e.kind << "\t" << e.size << " bytes";
        // Each entry has its own try, so a bad one is marked and counted while the rest are still
        // listed.
        try {
            auto payload = ge::bundle::Payload(image, e, args[0]);
            if (e.kind == ge::bundle::kManifestKind) {
                // Ends the entry's line before its records follow. If ParseManifest then throws,
                // BAD lands on a line of its own.
                std::cout << "\n";
                auto records = ge::bundle::ParseManifest(payload, e.name);
                for (auto& r : records) {
                    std::cout << "    " << r.name << "\tcrc " << Hex32(r.crc) << "\tmd5 "
                              << r.hash.ToString();
                    // Dependencies are indexes into this same record list, so the names are looked
                    // up there.
                    for (uint32_t d : r.dependencies)
                        std::cout << "\tneeds " << records[d].name;
                    std::cout << "\n";
                }
                // The records have ended their own lines; going on to the shared newline below
                // would add an empty one.
                continue;
            }
        } catch (const ge::ContentException& ex) {
            std::cout << "\tBAD: " << ex.what();
            ++bad;
        }
        std::cout << "\n";
    }
    // One bad entry is enough for exit code 1, so a script can test a bundle by the result alone.
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    // A copy, since the erase below shifts the arguments and would change what a reference to
    // args[0] names.
    std::string command = args[0];
    args.erase(args.begin());
    try {
        if (command == "pack")
            return Pack(args);
        if (command == "info")
            return Info(args);
        // With a wrong argument count this falls through to the usage at the end, just as an
        // unknown command does.
        if (command == "name" && args.size() == 1) {
            std::cout << ge::bundle::HashedFileName(args[0]) << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "bundle: " << e.what() << "\n";
        return 1;
    }
    return Usage();
}
