/*
 * Registers the serialised fields of three data classes with the class registry during static
 * initialisation, and answers sprite lookups by name. Each lookup first calls EnsureSplit, which
 * builds the name table from m_spriteRefs if that has not yet succeeded. Once built, the table
 * does not follow changes to m_spriteRefs until SplitSprites is called again.
 */
#include "framework/packages/atlas.h"

#include "gameengine/assets/resource_field.h"
#include "gameengine/core/class_registry.h"

namespace PirnEngine {

// A struct, because Atlas and AssetPackageMeta name it as a friend, which lets Register take the
// addresses of their private fields.
struct AtlasFields {
    static bool Register() {
        GE_REGISTER(SpriteRef, "PirnEngine.SpriteRef")
            .Field("Id", &SpriteRef::Id)
            .Field("sprite", &SpriteRef::sprite);
        GE_REGISTER(Atlas, "PirnEngine.Atlas")
            .Field("m_texture", &Atlas::m_texture)
            .Field("m_textureAlpha", &Atlas::m_textureAlpha)
            .Field("m_spriteRefs", &Atlas::m_spriteRefs)
            .Field("m_rgbTextureName", &Atlas::m_rgbTextureName)
            .Field("m_alphaTextureName", &Atlas::m_alphaTextureName);
        GE_REGISTER(AssetPackageMeta, "PirnEngine.AssetPackageMeta")
            .Field("m_appId", &AssetPackageMeta::m_appId)
            .Field("m_version", &AssetPackageMeta::m_version);
        RegisterDataAsset<Atlas>();
        RegisterDataAsset<AssetPackageMeta>();
        return true;
    }
};

namespace {
const bool registered = AtlasFields::Register();
}  // namespace

bool Atlas::SplitSprites() {
    m_sprites.clear();
    // An atlas without entries yet is split again once it has some.
    split_ = !m_spriteRefs.empty();
    if (!split_)
        return false;
    for (const SpriteRef& ref : m_spriteRefs) {
        // An entry without a sprite gets no key, so IsHas is false for it. The name is read only
        // here, so a sprite renamed later is still found under its old name.
        if (ref.sprite)
            m_sprites[ref.sprite->name()] = ref.sprite;
    }
    return true;
}

void Atlas::EnsureSplit() {
    if (!split_)
        SplitSprites();
}

std::shared_ptr<ge::Sprite> Atlas::LoadSprite(const std::string& spriteName) {
    EnsureSplit();
    auto it = m_sprites.find(spriteName);
    return it == m_sprites.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ge::Sprite>> Atlas::LoadSprites(
    const std::vector<std::string>& spriteNames) {
    std::vector<std::shared_ptr<ge::Sprite>> out;
    out.reserve(spriteNames.size());
    for (const std::string& n : spriteNames)
        out.push_back(LoadSprite(n));
    return out;
}

bool Atlas::IsHas(const std::string& spriteName) {
    EnsureSplit();
    return m_sprites.count(spriteName) != 0;
}

std::vector<std::string> Atlas::SpriteKeys() {
    EnsureSplit();
    std::vector<std::string> keys;
    // The map is ordered, so the keys come sorted by name, and SpriteValues lists its sprites in
    // the same order.
    for (auto& [k, v] : m_sprites)
        keys.push_back(k);
    return keys;
}

std::vector<std::shared_ptr<ge::Sprite>> Atlas::SpriteValues() {
    EnsureSplit();
    std::vector<std::shared_ptr<ge::Sprite>> values;
    for (auto& [k, v] : m_sprites)
        values.push_back(v);
    return values;
}

}  // namespace PirnEngine
