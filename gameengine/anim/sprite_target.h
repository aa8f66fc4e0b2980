#pragma once
// How animator tracks reach the renderers of a node for sprites and alpha:
// an Image or a SpriteRenderer, whichever the node has. Internal to the
// animator.

#include <memory>
#include <string>

namespace ge {

class GameObject;
class Sprite;

// Loads a sprite by resource path; null (logged) when there is none.
std::shared_ptr<Sprite> LoadSpriteAsset(const std::string& path);
// Shows `sprite` (null: none) on the node's Image or SpriteRenderer.
void SetSprite(GameObject& go, const std::shared_ptr<Sprite>& sprite);
// Sets the colour alpha of the node's SpriteRenderer, if it has one.
void SetRendererAlpha(GameObject& go, float alpha);

}  // namespace ge
