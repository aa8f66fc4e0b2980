/*
 * Turns a resource path from a template into a shared asset, or reports why it could not. The
 * three resolvers share one function template and differ in the asset type and the wording of the
 * message, while fonts try the built-in names first.
 */
#include "gameengine/render/resource_fields.h"

#include "gameengine/assets/resources.h"
#include "gameengine/core/runtime.h"
#include "gameengine/render/font.h"
#include "gameengine/render/texture.h"

namespace ge {
namespace {

template <class A>
std::shared_ptr<A> Resolve(const char* kind, const char* looked, const std::string& path,
                           LoadContext& ctx) {
    // Locating the file before loading it keeps two failures apart: no file at that path, and a
    // file that was found but gave no asset.
    auto file = Resources::Locate(typeid(A), path);
    if (file.empty()) {
        auto base = Runtime::Require().resourcesPath() / path;
        ctx.Fail(std::string(kind) + " '" + path + "' not found: no file " + base.string() +
                 looked);
    }
    auto asset = Resources::Load<A>(path);
    if (!asset)
        ctx.Fail(std::string(kind) + " '" + path + "': " + file.string() + " cannot be read");
    return asset;
}

}  // namespace

std::shared_ptr<Sprite> ResolveSprite(const std::string& path, LoadContext& ctx) {
    return Resolve<Sprite>("sprite", ".png", path, ctx);
}

std::shared_ptr<Texture> ResolveTexture(const std::string& path, LoadContext& ctx) {
    return Resolve<Texture>("texture", ".png", path, ctx);
}

std::shared_ptr<Font> ResolveFont(const std::string& path, LoadContext& ctx) {
    // A built-in name wins over a resource file with the same path.
    if (auto builtin = Font::Get(path))
        return builtin;
    return Resolve<Font>("font", ".ttf (or .ttc, .otf)", path, ctx);
}

}  // namespace ge
