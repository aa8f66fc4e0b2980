#pragma once
// Static helpers beside the resource manager: the MD5 text forms, a Unix
// time stamp, and the sorted key=value text of a JSON object with its MD5
// signature. Thread-safe.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace PirnEngine {

class UtilityTool {
public:
    UtilityTool() = delete;

    // MD5 of the UTF-8 bytes, each byte written with the numeric format
    // ("x2" lower-case two-digit hexadecimal, "X2" upper-case) and joined.
    static std::string MD5Hash(std::string_view input, std::string_view format);
    // 32 lower-case hexadecimal digits of the MD5 of a file's bytes (files
    // up to 1 GiB). Any failure (no such file, no access, too large) throws
    // ge::SystemException "GetMD5HashFromFile() fail,error:" and the cause.
    static std::string GetMD5HashFromFile(const std::string& filePath);
    // Whole seconds from 1970-01-01 00:00 UTC to now, rounded to the nearest
    // second, as decimal text.
    static std::string GetTimeStamp();
    // The object's keys sorted by byte-wise comparison, written as key=value
    // pairs joined by "&"; a string value without quotes, any other value as
    // its JSON text. Not an object: ge::ArgumentException.
    static std::string SortJsonByASCIIOrder(const nlohmann::json& json);
    // MD5Hash of that text. A plain digest without a secret: it detects
    // accidents, it does not authenticate.
    static std::string SignSortJsonByASCIIOrder(const nlohmann::json& json,
                                                std::string_view format);
};

}  // namespace PirnEngine
