#pragma once
// Data assets beside the asset packages: the sprite atlas Atlas with its
// entries SpriteRef, and AssetPackageMeta (authored, read by nothing).
//
// An atlas's sprite table is built from m_spriteRefs the first time it is
// asked for a sprite (SplitSprites), each sprite under its own name, a later
// equal name replacing an earlier one; the table goes with the atlas. The
// engine has no materials, so the atlas has none. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/data_asset.h"
#include "framework/core/gobject.h"
#include "gameengine/render/texture.h"

namespace PirnEngine {

struct SpriteRef {
    int Id = 0;
    std::shared_ptr<ge::Sprite> sprite;
};

class Atlas final : public GScriptableObject {
public:
    const std::shared_ptr<ge::Texture>& texture() const { return m_texture; }
    const std::shared_ptr<ge::Texture>& textureAlpha() const { return m_textureAlpha; }
    const std::string& rgbTextureName() const { return m_rgbTextureName; }
    void SetRgbTextureName(std::string n) { m_rgbTextureName = std::move(n); }
    const std::string& alphaTextureName() const { return m_alphaTextureName; }
    void SetAlphaTextureName(std::string n) { m_alphaTextureName = std::move(n); }
    std::vector<SpriteRef>& spriteRefs() { return m_spriteRefs; }

    // Builds the table; false when there are no entries.
    bool SplitSprites();
    // The sprite of that name, or null.
    std::shared_ptr<ge::Sprite> LoadSprite(const std::string& spriteName);
    // One slot per name, null where a name is absent.
    std::vector<std::shared_ptr<ge::Sprite>> LoadSprites(
        const std::vector<std::string>& spriteNames);
    bool IsHas(const std::string& spriteName);
    std::vector<std::string> SpriteKeys();
    std::vector<std::shared_ptr<ge::Sprite>> SpriteValues();

private:
    friend struct AtlasFields;
    void EnsureSplit();

    std::shared_ptr<ge::Texture> m_texture;
    std::shared_ptr<ge::Texture> m_textureAlpha;
    std::vector<SpriteRef> m_spriteRefs;
    std::string m_rgbTextureName;
    std::string m_alphaTextureName;
    std::map<std::string, std::shared_ptr<ge::Sprite>> m_sprites;
    bool split_ = false;
};

class AssetPackageMeta final : public GScriptableObject {
public:
    int appId() const { return m_appId; }
    int version() const { return m_version; }

private:
    friend struct AtlasFields;
    int m_appId = 0;
    int m_version = 0;
};

}  // namespace PirnEngine
