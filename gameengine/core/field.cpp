/*
 * Turns the text of template and scene files into field values and resolves the paths by which
 * fields refer to objects. The parsers in detail return false on bad text and leave the report to
 * their callers, while LoadContext and ReadRecord throw a ContentException that names the source.
 * References come last: reading a handle queues work with Defer, and RunDeferred carries it out
 * once root is set and the tree is built.
 */
#include "gameengine/core/field.h"

#include <charconv>
#include <cstdlib>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"

namespace ge {

void LoadContext::RunDeferred() {
    // The queue is moved out first, so a function that calls Defer while it runs cannot disturb
    // this loop; what it adds waits for the next RunDeferred.
    auto work = std::move(deferred_);
    deferred_.clear();
    for (auto& fn : work)
        fn();
}

void LoadContext::Fail(const std::string& what) const {
    throw ContentException(source_ + ": " + what);
}

Object* LoadContext::Resolve(std::string_view path) const {
    if (!root)
        Fail("reference '" + std::string(path) + "' has no root to start from");
    std::string_view nodePath = path, cls;
    // For "a/b:Body" the node path is "a/b" and the class is "Body". Without a class the node's
    // game object is the result, and an empty node path means the root.
    if (auto colon = path.find(':'); colon != std::string_view::npos) {
        nodePath = path.substr(0, colon);
        cls = path.substr(colon + 1);
    }
    Transform* t = nodePath.empty() ? root->transform() : root->transform()->Find(nodePath);
    if (!t)
        Fail("reference '" + std::string(path) + "': no node '" + std::string(nodePath) + "'");
    if (cls.empty())
        return t->gameObject();
    if (cls == "Transform")
        return t;
    Component* c = t->gameObject()->GetComponent(cls);
    if (!c)
        Fail("reference '" + std::string(path) + "': the node has no component '" +
             std::string(cls) + "'");
    return c;
}

namespace detail {

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}
}  // namespace

std::string_view FieldText(const pugi::xml_node& node) {
    // A value attribute wins over the element's text even when it is empty. The view points into
    // the XML document and must not outlive it.
    if (auto a = node.attribute("value"))
        return a.value();
    return node.text().get();
}

bool ParseBool(std::string_view s, bool& out) {
    s = Trim(s);
    if (s == "true" || s == "True" || s == "1")
        return out = true, true;
    if (s == "false" || s == "False" || s == "0")
        return out = false, true;
    return false;
}

bool ParseInt(std::string_view s, int64_t& out) {
    s = Trim(s);
    // from_chars takes no leading plus, so it is dropped here. The whole text must be used up:
    // "12px" fails, and so does a number beyond int64_t.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool ParseFloat(std::string_view s, double& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool ParseFloats(std::string_view s, float* out, int minCount, int maxCount, int& count) {
    // out needs room for maxCount values, and a failure can leave some of them already written.
    count = 0;
    s = Trim(s);
    while (!s.empty()) {
        if (count == maxCount)
            return false;
        size_t end = 0;
        while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])) && s[end] != ',')
            ++end;
        double v;
        if (!ParseFloat(s.substr(0, end), v))
            return false;
        out[count++] = static_cast<float>(v);
        s.remove_prefix(end);
        while (!s.empty() &&
               (std::isspace(static_cast<unsigned char>(s.front())) || s.front() == ','))
            s.remove_prefix(1);
    }
    return count >= minCount;
}

bool ParseColor(std::string_view s, Color& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '#') {
        s.remove_prefix(1);
        if (s.size() != 6 && s.size() != 8)
            return false;
        unsigned v[4] = {0, 0, 0, 255};
        // Each pair of hex digits is one channel: "#ff8000" gives 255, 128, 0 and keeps the preset
        // alpha of 255, so the colour is 1, 0.502, 0, 1.
        for (size_t i = 0; i < s.size() / 2; ++i) {
            auto [p, ec] = std::from_chars(s.data() + i * 2, s.data() + i * 2 + 2, v[i], 16);
            if (ec != std::errc() || p != s.data() + i * 2 + 2)
                return false;
        }
        out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
        return true;
    }
    float f[4] = {0, 0, 0, 1};
    int c;
    if (!ParseFloats(s, f, 3, 4, c))
        return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool IsGameObject(const Object* o) {
    // field.h only forward-declares GameObject and dynamic_cast needs the full type, so the
    // templates there call this instead.
    return dynamic_cast<const GameObject*>(o) != nullptr;
}

Object* FirstComponentMatching(Object* o, bool (*match)(Object*)) {
    auto* go = dynamic_cast<GameObject*>(o);
    if (!go)
        return nullptr;
    for (auto& c : go->components()) {
        if (c->alive() && match(c.get()))
            return c.get();
    }
    return nullptr;
}

void ReadRecord(const std::type_info& type, void* record, const pugi::xml_node& node,
                LoadContext& ctx) {
    const ClassInfo* info = ClassRegistry::Instance().Find(std::type_index(type));
    if (!info)
        ctx.Fail(std::string("field '") + node.attribute("name").value() +
                 "': its record type is not registered");
    for (auto f : node.children("field")) {
        std::string name = f.attribute("name").value();
        const FieldInfo* fi = info->FindField(name);
        // MakeField leaves readPlain empty for members of Object classes, so those are refused
        // like unknown names. Fields without an element keep the value the record already had.
        if (!fi || !fi->readPlain)
            ctx.Fail("record '" + info->fullName + "' has no field '" + name + "'");
        fi->readPlain(record, f, ctx);
    }
}

}  // namespace detail
}  // namespace ge
