#pragma once
// World-space renderers, drawn by every camera whose culling mask has their
// node's layer, in one order with the canvases of that camera: by sorting
// layer, then sortingOrder, then hierarchy (depth-first over the scenes).
//
// SpriteRenderer draws its sprite as a quad through the node's full
// transform, rotations about x and y included (the quad is projected, so a
// sprite turned about y narrows). MeshRenderer draws the TextMesh on its
// node. Other renderers build their own mesh (DrawMesh). Main thread only.

#include <memory>
#include <string>

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

class Sprite;
class Texture;
class VertexHelper;

class Renderer : public Behaviour {
public:
    int sortingLayerID() const { return sortingLayerID_; }
    void SetSortingLayerID(int id);
    std::string sortingLayerName() const;
    // An unknown name logs a warning and uses the default layer.
    void SetSortingLayerName(const std::string& name);
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    // Drawn by some camera in the last frame.
    bool isVisible() const { return visible_; }
    // Multiplies the renderer's own colour (per-instance material tint).
    Color materialColor() const { return materialColor_; }
    void SetMaterialColor(Color c) { materialColor_ = c; }

    // Render internals: marks the renderer drawn in this frame.
    void SetVisible(bool v) { visible_ = v; }
    // Render internals: a renderer that builds its own triangles (particles,
    // skeletal figures) gives them here whenever a camera draws it, in its
    // sorting place, tinted by materialColor(). `texture` is what they
    // sample (null: plain colour); `worldSpace` says the vertices are in
    // world space, not the node's. Null draws nothing.
    virtual const VertexHelper* DrawMesh(Texture*& /*texture*/, bool& /*worldSpace*/) {
        return nullptr;
    }

protected:
    Renderer() = default;

private:
    int sortingLayerID_ = 0;
    int sortingOrder_ = 0;
    bool visible_ = false;
    Color materialColor_ = Color::white();
};

class SpriteRenderer : public Renderer {
public:
    enum class DrawMode { Simple = 0 };
    SpriteRenderer() = default;

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool v) { flipX_ = v; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool v) { flipY_ = v; }
    // The sprite's extent in world space (axis-aligned box of its corners).
    Rect bounds() const;

private:
    std::shared_ptr<Sprite> sprite_;
    Color color_ = Color::white();
    bool flipX_ = false, flipY_ = false;
};

// Draws the mesh of its node: the TextMesh there, if any.
class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
};

}  // namespace ge
