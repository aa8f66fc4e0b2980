/*
 * Registers the configuration record's fields with the engine and serves configuration values from
 * one static table. Init empties the table, adds the asset's own values and then those of the XML
 * text, and that order decides which value stays when both define a key. GetMetaValue copies a
 * value out, DequeueMetaValue also removes it, and UnLoad empties the table for every AppMeta at
 * once. VersionValue does not touch the table; it turns version text into a number with the help
 * of ParsePart.
 */
#include "framework/meta/app_meta.h"

#include <charconv>
#include <cstdint>

#include <pugixml.hpp>

#include "framework/log/log_util.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/xml.h"

namespace PirnEngine {

// The record's fields are private: the registration is a friend.
struct AppMetaFields {
    static bool Register() {
        GE_REGISTER(ValueMeta, "PirnEngine.ValueMeta")
            .Field("m_key", &ValueMeta::m_key)
            .Field("m_value", &ValueMeta::m_value);
        GE_REGISTER(AppMeta, "PirnEngine.AppMeta")
            .Field("m_appName", &AppMeta::m_appName)
            .Field("m_appId", &AppMeta::m_appId)
            .Field("m_appVersion", &AppMeta::m_appVersion)
            .Field("m_engineVersion", &AppMeta::m_engineVersion)
            .Field("m_isDebugLog", &AppMeta::m_isDebugLog)
            .Field("m_targetFrameRate", &AppMeta::m_targetFrameRate)
            .Field("m_startModule", &AppMeta::m_startModule)
            .Field("m_modulesAsset", &AppMeta::m_modulesAsset)
            .Field("m_widgetsAsset", &AppMeta::m_widgetsAsset)
            .Field("m_valueMetasAsset", &AppMeta::m_valueMetasAsset)
            .Field("m_valueMetas", &AppMeta::m_valueMetas)
            .Field("m_textMetas", &AppMeta::m_textMetas);
        RegisterDataAsset<AppMeta>();
        return true;
    }
};

namespace {

// The initialiser is here for its side effect: Register runs while static objects are set up, so
// nobody has to call it.
const bool registered = AppMetaFields::Register();

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// int.Parse of one part: white space around, an optional sign, decimal digits.
bool ParsePart(std::string_view s, int32_t& out) {
    while (!s.empty() && IsWhite(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts '-' but not '+'.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would take a further '-' itself, so a digit is required here: "+-5" and "--5"
    // fail, as does an empty part.
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return false;
    // Read in 64 bits so the range can be checked after the sign is applied: -2147483648 passes,
    // 2147483648 does not.
    int64_t value = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole part must be used up, so "3-beta" fails instead of giving 3.
    if (ec != std::errc() || p != s.data() + s.size())
        return false;
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

std::string AppMeta::GetMetaValue(const std::string& key) {
    auto it = m_metas.find(key);
    if (it == m_metas.end()) {
        LogUtil::LogWarningFormat("AppMeta - ValueMeta with key: {0} is not configed!", key);
        return {};
    }
    return it->second;
}

std::string AppMeta::DequeueMetaValue(const std::string& key) {
    auto it = m_metas.find(key);
    if (it == m_metas.end()) {
        LogUtil::LogWarningFormat("AppMeta - ValueMeta with key: {0} is not configed!", key);
        return {};
    }
    // The text is moved out first, because erase destroys the entry that the iterator points to.
    std::string value = std::move(it->second);
    m_metas.erase(it);
    return value;
}

void AppMeta::Init() {
    InitValueMetas();
}

void AppMeta::InitValueMetas() {
    // Without this, a second Init would meet its own earlier keys and throw.
    m_metas.clear();
    for (const ValueMeta& v : m_valueMetas) {
        if (!m_metas.emplace(v.key(), v.value()).second)
            throw ge::DuplicateKeyException(v.key());
    }
    InitValueMetaAsset();
}

void AppMeta::InitValueMetaAsset() {
    if (!m_valueMetasAsset)
        throw ge::NullReferenceException("m_valueMetasAsset");
    pugi::xml_document doc;
    pugi::xml_node root = ge::ParseXml(doc, m_valueMetasAsset->text(), m_valueMetasAsset->name());
    for (pugi::xml_node node : root.children("value")) {
        try {
            pugi::xml_attribute key = node.attribute("key");
            // pugixml gives empty text for a missing attribute, so without this test the element
            // would be stored under an empty key. A missing value attribute is accepted and stored
            // as empty text.
            if (!key)
                throw ge::ArgumentNullException("key");
            if (m_metas.count(key.value())) {
                ge::Log::Info(ge::Format("ValueMeta : Same Key : {0} was define ", key.value()));
                continue;
            }
            m_metas.emplace(key.value(), node.attribute("value").value());
        } catch (const ge::Exception& e) {
            ge::Log::Info(ge::Format("{0} : {1}", "AppMeta", e.what()));
        }
    }
}

std::shared_ptr<ge::TextAsset> AppMeta::LoadTextMeta(std::string_view fileName) const {
    for (const auto& t : m_textMetas) {
        if (t && t->name() == fileName)
            return t;
    }
    throw ge::NullReferenceException(ge::Format("TextMeta: '{0}' is not exists!", fileName));
}

void AppMeta::UnLoad() {
    m_metas.clear();
}

int AppMeta::VersionValue(std::string_view version) {
    std::string text(version);
    // The search goes on from the place of the removal, so text joined by it is not searched
    // again: "AnAnd-d-" becomes "And-" and stays so.
    for (size_t pos = text.find("And-"); pos != std::string::npos; pos = text.find("And-", pos))
        text.erase(pos, 4);
    std::string_view rest = text;
    int32_t parts[3];
    for (int i = 0; i < 3; ++i) {
        size_t dot = rest.find('.');
        if (dot == std::string_view::npos && i < 2)
            return 0;
        if (!ParsePart(rest.substr(0, dot), parts[i]))
            return 0;
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    // Large parts wrap around in 32 bits instead of overflowing (which
    // would be undefined); the version rule compares the wrapped numbers.
    return static_cast<int32_t>(static_cast<uint32_t>(parts[0]) * 100u +
                                static_cast<uint32_t>(parts[1]) * 10u +
                                static_cast<uint32_t>(parts[2]));
}

}  // namespace PirnEngine
