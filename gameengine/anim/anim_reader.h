#pragma once
// AnimReader (internal): what the clip and skeleton readers share when they
// read their XML documents: errors that name the file and the line, number
// and flag attributes, track property names, key times and values, events,
// lists kept in time order, and the loaders that read the files.

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "gameengine/anim/animation_clip.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/field.h"
#include "gameengine/core/file_io.h"
#include "gameengine/core/log.h"
#include "gameengine/core/xml.h"

namespace ge {

class AnimReader {
public:
    AnimReader(std::string_view text, const std::string& source) : text_(text), source_(source) {}

    int LineOf(const pugi::xml_node& n) const {
        return LineAndColumn(text_, static_cast<size_t>(std::max<ptrdiff_t>(0, n.offset_debug())))
            .first;
    }
    [[noreturn]] void Fail(const pugi::xml_node& n, const std::string& what) const {
        throw ContentException(source_ + ":" + std::to_string(LineOf(n)) + ": " + what);
    }
    // A finite number; `fallback` when the attribute is absent and not required.
    float Number(const pugi::xml_node& n, const char* attr, float fallback,
                 bool required = false) const {
        auto a = n.attribute(attr);
        if (!a) {
            if (required)
                Fail(n, std::string("<") + n.name() + "> needs " + attr);
            return fallback;
        }
        double v;
        if (!detail::ParseFloat(a.value(), v) || !std::isfinite(v))
            Fail(n, std::string(attr) + " is not a number: '" + a.value() + "'");
        return static_cast<float>(v);
    }
    bool Flag(const pugi::xml_node& n, const char* attr, bool fallback) const {
        auto a = n.attribute(attr);
        if (!a)
            return fallback;
        bool v;
        if (!detail::ParseBool(a.value(), v))
            Fail(n, std::string(attr) + " is not true or false: '" + a.value() + "'");
        return v;
    }
    // The track's "property" attribute looked up in `names`.
    template <class P, size_t N>
    P Property(const pugi::xml_node& track,
               const std::pair<std::string_view, P> (&names)[N]) const {
        const std::string_view prop = track.attribute("property").as_string("");
        for (const auto& [name, p] : names) {
            if (name == prop)
                return p;
        }
        Fail(track, "unknown track property '" + std::string(prop) + "'");
    }
    // A <key>'s time (required, not negative).
    float KeyTime(const pugi::xml_node& k) const {
        const float time = Number(k, "time", 0, true);
        if (time < 0)
            Fail(k, "key time is negative");
        return time;
    }
    // A <key>'s value text (required).
    std::string_view KeyValue(const pugi::xml_node& k) const {
        auto v = k.attribute("value");
        if (!v)
            Fail(k, "<key> needs value");
        return v.value();
    }
    // An <event>: its time (required, not negative), its name (required)
    // and the optional parameters.
    AnimationEvent Event(const pugi::xml_node& n) const {
        AnimationEvent e;
        e.time = Number(n, "time", 0, true);
        e.name = n.attribute("name").as_string("");
        if (e.name.empty())
            Fail(n, "<event> needs a name");
        if (e.time < 0)
            Fail(n, "event time is negative");
        e.stringParameter = n.attribute("string").as_string("");
        e.floatParameter = Number(n, "float", 0);
        e.intParameter = n.attribute("int").as_int(0);
        return e;
    }
    // Keys or events in time order, equal times as written.
    template <class T>
    static void SortByTime(std::vector<T>& items) {
        std::stable_sort(items.begin(), items.end(),
                         [](const T& a, const T& b) { return a.time < b.time; });
    }

private:
    std::string_view text_;
    const std::string& source_;
};

// Registers the loader of one kind of animation document: the file's text
// (16 MiB at most) goes to `parse` with the file's name, for errors, and
// the resource path; a document it refuses is logged and loads as nothing.
template <class T>
bool RegisterAnimLoader(
    std::string extension,
    std::function<std::shared_ptr<T>(std::string_view text, const std::string& file,
                                     const std::string& path)>
        parse) {
    // The file name travels with the text so errors can name it.
    struct ReadFile {
        std::string file;
        std::string text;
    };
    ResourceLoader loader;
    loader.extensions = {std::move(extension)};
    loader.read = [](const std::filesystem::path& file) -> std::any {
        return ReadFile{file.string(), ReadFileLimited(file, 16u << 20)};
    };
    loader.make = [parse = std::move(parse)](std::any&& data,
                                             const std::string& path) -> std::shared_ptr<void> {
        auto f = std::any_cast<ReadFile&&>(std::move(data));
        try {
            return parse(f.text, f.file, path);
        } catch (const ContentException& e) {
            Log::Error(e.what());
            return nullptr;
        }
    };
    Resources::RegisterLoader<T>(std::move(loader));
    return true;
}

}  // namespace ge
