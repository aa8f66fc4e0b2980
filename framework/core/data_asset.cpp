/*
 * Builds data assets from XML in two steps: the loader registered for a type reads the file into
 * bytes, and its make step parses them, creates the class the file names and fills the registered
 * fields. The function given at registration then turns the object into the pointer that the
 * loader hands back.
 */
#include "framework/core/data_asset.h"

#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/file_io.h"
#include "gameengine/core/xml.h"

#include <fstream>

namespace PirnEngine::detail {
namespace {

constexpr const char* kExtension = ".asset.xml";

struct Bytes {
    std::string data;
};

}  // namespace

std::unique_ptr<ge::Object> ReadDataAsset(std::type_index expected, std::string_view bytes,
                                          const std::string& path) {
    const std::string source = path + kExtension;
    ge::LoadContext ctx(source);
    pugi::xml_document doc;
    pugi::xml_node root = ge::ParseXml(doc, bytes, source, "asset");
    const std::string type = root.attribute("type").value();
    const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(type);
    const ge::ClassInfo* base = ge::ClassRegistry::Instance().Find(expected);
    // An unregistered expected type fails here too, because the derivation check needs its
    // registered name.
    if (!info || !base || !info->DerivesFrom(base->fullName))
        ctx.Fail("type '" + type + "' is not a registered " +
                 (base ? base->fullName : std::string("data asset")));
    if (!info->createObject)
        ctx.Fail("type '" + type + "' cannot be made");
    std::unique_ptr<ge::Object> asset = info->createObject();
    for (pugi::xml_node f : root.children("field")) {
        const std::string name = f.attribute("name").value();
        const ge::FieldInfo* field = info->FindField(name);
        if (!field || !field->read)
            ctx.Fail("'" + type + "' has no field '" + name + "'");
        field->read(*asset, f, ctx);
    }
    // Runs after the last field, so work the field readers put off sees the asset filled in.
    ctx.RunDeferred();
    return asset;
}

void RegisterDataAssetLoader(std::type_index type,
                             std::shared_ptr<void> (*make)(std::unique_ptr<ge::Object>)) {
    ge::ResourceLoader loader;
    loader.extensions = {kExtension};
    loader.read = [](const std::filesystem::path& file) -> std::any {
        // The limit is 16 * 1,048,576 = 16,777,216 bytes for one file.
        return Bytes{ge::ReadFileLimited(file, 16u << 20)};
    };
    // Captures by value, as the loader outlives this call.
    loader.make = [type, make](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
        auto bytes = std::any_cast<Bytes&&>(std::move(data));
        return make(ReadDataAsset(type, bytes.data, path));
    };
    ge::Resources::RegisterLoader(type, std::move(loader));
}

}  // namespace PirnEngine::detail
