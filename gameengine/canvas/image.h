#pragma once
// Image draws a sprite in its rect: stretched (Simple, optionally keeping
// the sprite's aspect), nine-sliced with the sprite's border kept at its
// pixel size (Sliced), or partly (Filled: horizontally, vertically or
// radially by fillAmount). Without a sprite it is a plain rectangle of its
// colour. Tiled draws like Sliced.
//
// RawImage draws a texture (or nothing but its colour) with a uvRect.
// Main thread only.

#include <memory>

#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/layout.h"

namespace ge {

class Sprite;
class Texture;

class Image : public MaskableGraphic, public ILayoutElement {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4
    };
    // Fill origins by method: Horizontal 0 left, 1 right; Vertical 0 bottom,
    // 1 top; Radial90 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right;
    // Radial180 0 bottom, 1 left, 2 top, 3 right; Radial360 0 bottom,
    // 1 right, 2 top, 3 left.

    Image() = default;

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s);
    // Shown instead of sprite() while set (sprite-swap transitions).
    const std::shared_ptr<Sprite>& overrideSprite() const {
        return overrideSprite_ ? overrideSprite_ : sprite_;
    }
    void SetOverrideSprite(std::shared_ptr<Sprite> s);
    Type type() const { return type_; }
    void SetType(Type t);
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool v);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m);
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool v);
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int v);
    float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
    void SetPixelsPerUnitMultiplier(float v);
    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const;
    bool hasBorder() const;

    const std::shared_ptr<Texture>& mainTexture() const override;
    // Sizes the rect to the sprite's pixel size.
    void SetNativeSize() override;

    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    void Simple(VertexHelper& vh, const Rect& r);
    void Sliced(VertexHelper& vh, const Rect& r);
    void Filled(VertexHelper& vh, const Rect& r);
    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Sprite> overrideSprite_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    int fillOrigin_ = 0;
    float ppuMultiplier_ = 1;
};

class RawImage : public MaskableGraphic {
public:
    RawImage() = default;
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture> t);
    // The part of the texture shown, in texture coordinates (0..1).
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(Rect r);
    const std::shared_ptr<Texture>& mainTexture() const override { return texture_; }
    void SetNativeSize() override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Texture> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace ge
