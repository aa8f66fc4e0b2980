#pragma once
// Graphics: the drawable elements of a canvas.
//
// A Graphic draws a mesh in its RectTransform's local space (canvas units),
// built by OnPopulateMesh into a VertexHelper whenever it was marked dirty,
// tinted by color() times the canvas-renderer colour (cross fades) times the
// alpha of its CanvasGroups. It belongs to the nearest enabled Canvas above
// it and draws in hierarchy order inside that canvas's batch, clipped by the
// Mask and RectMask2D nodes above it.
//
// A graphic needs a RectTransform: one is added when it wakes on a node
// without. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/component.h"
#include "gameengine/core/math.h"
#include "gameengine/render/vertex_helper.h"

namespace ge {

class Camera;
class Canvas;
class Texture;

// A draw setting shared by graphics. The default material draws textures
// with alpha blending; a material's colour multiplies the graphic's.
class Material {
public:
    explicit Material(std::string name = "Default UI Material") : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    static const std::shared_ptr<Material>& defaultMaterial();

private:
    std::string name_;
    Color color_ = Color::white();
};

class Graphic : public Behaviour, public RectTransformListener {
public:
    Color color() const { return color_; }
    void SetColor(Color c);
    // Takes part in raycasts (hit tests) when true.
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v);
    // Null resets to the default material.
    const std::shared_ptr<Material>& material() const;
    void SetMaterial(std::shared_ptr<Material> m);
    const std::shared_ptr<Material>& defaultMaterial() const { return Material::defaultMaterial(); }
    // The texture the mesh is drawn with; null draws plain colour. A
    // reference, since every drawn frame asks each graphic for it.
    virtual const std::shared_ptr<Texture>& mainTexture() const { return NoTexture(); }

    // The nearest enabled canvas above (or on) this node; null outside one.
    Canvas* canvas() const;
    RectTransform* rectTransform() const;
    // Draw position inside its sorting canvas's batch (0 is drawn first);
    // -1 while it is not drawn (disabled, inactive or outside a canvas).
    int depth() const;

    // The colour multiplied on top of color() by transitions.
    Color canvasRendererColor() const { return rendererColor_; }
    void SetCanvasRendererColor(Color c) { rendererColor_ = c; }
    // Fades the canvas-renderer colour to targetColor over duration seconds
    // (unscaled time when ignoreTimeScale). useAlpha false keeps the alpha,
    // useRGB false keeps the colour.
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha,
                        bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // Hit test of a screen point (pixels, origin bottom-left) seen by
    // eventCamera (null for overlay canvases): true when the point is inside
    // the rect, inside every Mask and RectMask2D above, and no CanvasGroup
    // above blocks raycasts (ignoreParentGroups stops the walk). It does not
    // look at raycastTarget(), enabled or active: the raycaster filters those.
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

    // Dirty marks: the mesh is rebuilt, and layout rerun, before the next draw.
    virtual void SetAllDirty();
    virtual void SetVerticesDirty();
    virtual void SetLayoutDirty();
    virtual void SetMaterialDirty();
    virtual void SetNativeSize() {}
    // Rebuilds the mesh now if it is dirty.
    void Rebuild();
    // The rect snapped to whole pixels of its canvas.
    Rect GetPixelAdjustedRect() const;

    // The mesh as last built, in local space, without tint.
    const VertexHelper& mesh() const { return mesh_; }

    void OnRectTransformDimensionsChange() override;
    void OnTransformParentChanged() override;

protected:
    Graphic() = default;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Fills vh with the mesh in local space; the default is the rect in colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    static const std::shared_ptr<Texture>& NoTexture();
    // Pixels per canvas unit where this graphic is drawn (text rasterises at it).
    float pixelScale() const;
    // True for meshes that depend on pixelScale (text): rebuilt when it changes.
    virtual bool DependsOnPixelScale() const { return false; }
    // True when the last mesh is out of date for reasons of its own (a glyph
    // atlas that grew).
    virtual bool MeshStale() const { return false; }

private:
    friend class CanvasSystem;
    friend class Graphic_Fields;
    void UpdateFade(float dt, float unscaledDt);

    Color color_ = Color::white();
    bool raycastTarget_ = true;
    std::shared_ptr<Material> material_;
    Color rendererColor_ = Color::white();
    VertexHelper mesh_;
    MeshRecording recording_;
    bool verticesDirty_ = true;
    float builtScale_ = 0;
    int depth_ = -1;
    uint64_t depthStamp_ = 0;
    Canvas* canvas_ = nullptr;  // valid with depthStamp_

    struct Fade {
        bool active = false;
        Color from, to;
        float duration = 0, elapsed = 0;
        bool unscaled = false;
    } fade_;
};

// A graphic that masks clip; custom shapes derive from it and override
// OnPopulateMesh.
class MaskableGraphic : public Graphic {
public:
    bool maskable() const { return maskable_; }
    void SetMaskable(bool v) { maskable_ = v; }

protected:
    MaskableGraphic() = default;

private:
    bool maskable_ = true;
};

}  // namespace ge
