/*
 * Parses the language text in one forward pass into the shared map and answers lookups from it.
 * LoadLangs cuts the text into views line by line, ParseId checks the id, and the text is copied
 * only when it is stored. Each entry is stored as soon as its line is read, so an exception leaves
 * the table partly filled.
 */
#include "framework/managers/lang_manager.h"

#include <charconv>
#include <cstdint>

#include "framework/log/log_util.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

GE_REGISTER(LangManager, "PirnEngine.LangManager");

namespace {

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsWhite(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

// int.Parse: white space around, an optional sign, decimal digits.
int ParseId(std::string_view field) {
    std::string_view s = Trim(field);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Demanding a digit here rejects a second sign, since from_chars would itself accept the minus
    // in "+-5".
    if (s.empty() || s.front() < '0' || s.front() > '9')
        throw ge::FormatException();
    // 64 bits hold 2147483648, so the lowest int, -2147483648, can be read as digits and then
    // negated.
    int64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size())
        throw ge::FormatException();
    if (negative)
        value = -value;
    // On overflow from_chars leaves value at 0, so the range test alone would let a 30-digit id
    // through as 0.
    if (ec == std::errc::result_out_of_range || value < INT32_MIN || value > INT32_MAX)
        throw ge::SystemException("Value was either too large or too small for an Int32.");
    return static_cast<int>(value);
}

}  // namespace

std::optional<std::string> LangManager::GetValue(int key) {
    auto it = m_langValues.find(key);
    if (it == m_langValues.end()) {
        LogUtil::LogErrorFormat("Language - Could not find lang value for key: {0}!", key);
        return std::nullopt;
    }
    return it->second;
}

void LangManager::LoadLangs(const std::vector<uint8_t>&) {}

void LangManager::LoadLangs(std::string_view content) {
    m_langValues.clear();
    size_t end = content.find('\n');
    std::string_view header = content.substr(0, end);
    if (header.find("lang") == std::string_view::npos)
        throw ge::SystemException("Lang string content is not correct!");
    while (end != std::string_view::npos) {
        const size_t start = end + 1;
        end = content.find('\n', start);
        // When the last line has no line feed, end is npos and the view runs to the end of the
        // text.
        std::string_view line =
            Trim(content.substr(start, end == std::string_view::npos ? end : end - start));
        if (line.substr(0, 2) == "//")
            continue;
        // Fields 0 and 2 are all a line is read for; a third '&' ends the text.
        const size_t first = line.find('&');
        const int id = ParseId(line.substr(0, first));
        const size_t second = first == std::string_view::npos ? first : line.find('&', first + 1);
        if (second == std::string_view::npos)
            throw ge::SystemException("Index was outside the bounds of the array.");
        // For "12&&Hello" first is 2 and second is 3, so the text starts at 4.
        std::string_view text = line.substr(second + 1);
        text = text.substr(0, text.find('&'));
        m_langValues[id] = std::string(text);
    }
}

}  // namespace PirnEngine
