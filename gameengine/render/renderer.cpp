/*
 * Stores each renderer's sorting layer as an id that has been checked or resolved first, and works
 * out a sprite's world box from its size, pivot and node transform. The property tables at the end
 * bind names to the same getters and setters that code uses, so a layer name loaded from a
 * template is resolved just like one set by a call.
 */
#include "gameengine/render/renderer.h"

#include <algorithm>

#include "gameengine/assets/properties.h"
#include "gameengine/core/transform.h"
#include "gameengine/render/resource_fields.h"
#include "gameengine/render/sorting_layer.h"
#include "gameengine/render/texture.h"

namespace ge {

void Renderer::SetSortingLayerID(int id) {
    // An undefined id becomes 0 without a warning, unlike an unknown name. With two layers
    // defined, 1 is kept while 2 and -1 both become 0.
    sortingLayerID_ = SortingLayer::IsValid(id) ? id : 0;
}

std::string Renderer::sortingLayerName() const {
    return SortingLayer::IDToName(sortingLayerID_);
}

void Renderer::SetSortingLayerName(const std::string& name) {
    sortingLayerID_ = SortingLayer::Resolve(name);
}

Rect SpriteRenderer::bounds() const {
    // Without a sprite the box has no size but still sits at the node's position, not at the world
    // origin.
    if (!sprite_)
        return {transform()->position().x, transform()->position().y, 0, 0};
    Vector2 size = sprite_->size(), piv = sprite_->pivot();
    // The pivot is a fraction of the size and lies on the node's origin. A 2 x 1 sprite with pivot
    // (0.5, 0) gives x0 = -1 and y0 = 0, so its corners run from (-1, 0) to (1, 1).
    float x0 = -piv.x * size.x, y0 = -piv.y * size.y;
    const Matrix4x4& m = transform()->localToWorldMatrix();
    float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
    // All four corners are needed because a rotation can make any of them the extreme one: a
    // centred 2 x 2 square turned 45 degrees about z has a box about 2.83 wide. Depth is dropped,
    // so a turn about y narrows the box.
    for (Vector3 c : {Vector3(x0, y0, 0), Vector3(x0, y0 + size.y, 0),
                      Vector3(x0 + size.x, y0 + size.y, 0), Vector3(x0 + size.x, y0, 0)}) {
        Vector3 w = m.MultiplyPoint(c);
        bx0 = std::min(bx0, w.x);
        by0 = std::min(by0, w.y);
        bx1 = std::max(bx1, w.x);
        by1 = std::max(by1, w.y);
    }
    return {bx0, by0, bx1 - bx0, by1 - by0};
}

}  // namespace ge

// The layer goes by name because ids follow the order of definition and could mean another layer
// once that order changes.
GE_PROPERTIES(ge::Renderer, "ge.Renderer")
    .Property<std::string>("sortingLayerName", &ge::Renderer::sortingLayerName,
                           &ge::Renderer::SetSortingLayerName)
    .Property<int>("sortingOrder", &ge::Renderer::sortingOrder, &ge::Renderer::SetSortingOrder)
    .Property<ge::Color>("materialColor", &ge::Renderer::materialColor,
                         &ge::Renderer::SetMaterialColor);

// Copying the sprite field passes on the shared pointer, so clones use the same sprite without
// resolving its path again.
GE_PROPERTIES(ge::SpriteRenderer, "ge.SpriteRenderer")
    .Base<ge::Renderer>()
    .Field(ge::AssetField<ge::SpriteRenderer>("sprite", &ge::ResolveSprite,
                                              &ge::SpriteRenderer::sprite,
                                              &ge::SpriteRenderer::SetSprite))
    .Property<ge::Color>("color", &ge::SpriteRenderer::color, &ge::SpriteRenderer::SetColor)
    .Property<bool>("flipX", &ge::SpriteRenderer::flipX, &ge::SpriteRenderer::SetFlipX)
    .Property<bool>("flipY", &ge::SpriteRenderer::flipY, &ge::SpriteRenderer::SetFlipY);

GE_PROPERTIES(ge::MeshRenderer, "ge.MeshRenderer").Base<ge::Renderer>();
