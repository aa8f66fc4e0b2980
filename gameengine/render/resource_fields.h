#pragma once
// Template fields that name assets by resource path ("Textures/UI/panel"),
// resolved while the template loads. A path that finds no file, or a file
// that cannot be read, fails the load with a ContentException naming the
// template and the file looked for. An empty path sets null.

#include <memory>
#include <string>

#include "gameengine/core/field.h"

namespace ge {

class Font;
class Sprite;
class Texture;

std::shared_ptr<Sprite> ResolveSprite(const std::string& path, LoadContext& ctx);
std::shared_ptr<Texture> ResolveTexture(const std::string& path, LoadContext& ctx);
// Built-in font names ("Latin", "CJK", "Arial") or a resource path.
std::shared_ptr<Font> ResolveFont(const std::string& path, LoadContext& ctx);

// get(const T&) -> shared_ptr<A>, set(T&, shared_ptr<A>).
template <class T, class A, class Get, class Set>
FieldInfo AssetField(std::string name,
                     std::shared_ptr<A> (*resolve)(const std::string&, LoadContext&), Get get,
                     Set set) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [resolve, set](Object& target, const pugi::xml_node& node, LoadContext& ctx) {
        std::string path(detail::FieldText(node));
        std::invoke(set, dynamic_cast<T&>(target), path.empty() ? nullptr : resolve(path, ctx));
    };
    f.copy = [get, set](const Object& from, Object& to, const CloneContext&) {
        std::invoke(set, dynamic_cast<T&>(to), std::invoke(get, dynamic_cast<const T&>(from)));
    };
    return f;
}

}  // namespace ge
