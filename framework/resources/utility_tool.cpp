/*
 * Turns files, texts and JSON objects into digest or signature text, and the clock into a decimal
 * time stamp. The signature is a chain: SortJsonByASCIIOrder flattens the object to one text, and
 * MD5Hash digests that text and formats it byte by byte. No state is kept between calls.
 */
#include "framework/resources/utility_tool.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "gameengine/assets/bundle_format.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

namespace {

namespace fs = std::filesystem;

// Files above this size are not hashed (the bundle reader's body limit).
constexpr uintmax_t kMaxHashedFileBytes = ge::bundle::kMaxBodyBytes;

std::string ReadWholeFile(const std::string& path) {
    std::error_code ec;
    // With the error_code overload a failed query also gives false, so an unreachable path ends
    // here as "no such file".
    if (!fs::is_regular_file(path, ec))
        throw ge::SystemException("no such file: " + path);
    const uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw ge::SystemException(path + ": " + ec.message());
    if (size > kMaxHashedFileBytes)
        throw ge::SystemException(path + ": larger than " + std::to_string(kMaxHashedFileBytes) +
                                  " bytes");
    std::ifstream in(path, std::ios::binary);
    // The buffer takes the size measured above. A file that has shrunk since then makes read()
    // come up short, which sets the stream's fail state and throws below; an empty file reads zero
    // bytes and passes.
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size)))
        throw ge::SystemException(path + ": cannot be read");
    return bytes;
}

}  // namespace

std::string UtilityTool::GetMD5HashFromFile(const std::string& filePath) {
    try {
        return ge::bundle::Md5Hex(ReadWholeFile(filePath));
    } catch (const std::exception& e) {
        throw ge::SystemException(std::string("GetMD5HashFromFile() fail,error:") + e.what());
    }
}

std::string UtilityTool::MD5Hash(std::string_view input, std::string_view format) {
    const ge::BundleHash hash = ge::bundle::Md5(input);
    // "x2" becomes the item "{0:x2}", so a byte of value 10 is written as "0a".
    const std::string item = "{0:" + std::string(format) + "}";
    std::string out;
    for (uint8_t b : hash.bytes)
        out += ge::Format(item, static_cast<unsigned>(b));
    return out;
}

std::string UtilityTool::GetTimeStamp() {
    using namespace std::chrono;
    // A floating-point duration keeps the fraction for llround: 10.6 seconds becomes 11, where an
    // integer cast would give 10.
    const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    return std::to_string(static_cast<long long>(std::llround(seconds)));
}

std::string UtilityTool::SortJsonByASCIIOrder(const nlohmann::json& json) {
    if (!json.is_object())
        throw ge::ArgumentException("SortJsonByASCIIOrder: not a JSON object");
    // nlohmann's object keeps its keys in byte-wise order already.
    std::string out;
    // {"b":1,"a":"x"} comes out as "a=x&b=1". Neither keys nor values are escaped.
    for (auto it = json.begin(); it != json.end(); ++it) {
        // A non-empty text marks that a pair came before; even an empty key leaves its '=' behind,
        // so the test holds from the second pair on.
        if (!out.empty())
            out += '&';
        out += it.key();
        out += '=';
        out += it->is_string() ? it->get<std::string>() : it->dump();
    }
    return out;
}

std::string UtilityTool::SignSortJsonByASCIIOrder(const nlohmann::json& json,
                                                  std::string_view format) {
    return MD5Hash(SortJsonByASCIIOrder(json), format);
}

}  // namespace PirnEngine
