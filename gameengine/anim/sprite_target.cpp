/*
 * Passes sprite and alpha values to whichever renderer a node has, calling a setter only when the
 * value differs from the one shown.
 */
#include "gameengine/anim/sprite_target.h"

#include "gameengine/assets/resources.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/texture.h"

namespace ge {

std::shared_ptr<Sprite> LoadSpriteAsset(const std::string& path) {
    return Resources::Load<Sprite>(path);
}

void SetSprite(GameObject& go, const std::shared_ptr<Sprite>& sprite) {
    // Image wins when a node has both; a node with neither is left as it is.
    if (auto* image = go.GetComponent<Image>()) {
        if (image->sprite() != sprite)
            image->SetSprite(sprite);
    } else if (auto* r = go.GetComponent<SpriteRenderer>()) {
        if (r->sprite() != sprite)
            r->SetSprite(sprite);
    }
}

void SetRendererAlpha(GameObject& go, float alpha) {
    if (auto* r = go.GetComponent<SpriteRenderer>()) {
        Color c = r->color();
        // Only alpha is replaced, so the renderer's red, green and blue stay.
        if (c.a != alpha) {
            c.a = alpha;
            r->SetColor(c);
        }
    }
}

}  // namespace ge
