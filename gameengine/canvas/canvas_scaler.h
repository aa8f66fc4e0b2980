#pragma once
// Sets the scale factor of the root canvas on its node from the screen size,
// so a layout made for the reference (design) resolution fits the window.
//
// ScaleWithScreenSize with MatchWidthOrHeight: scaleFactor =
// 2^lerp(log2(W / refW), log2(H / refH), matchWidthOrHeight), 0 matching the
// width and 1 the height. Expand takes the smaller of the two ratios (the
// whole design stays visible), Shrink the larger. ConstantPixelSize uses
// scaleFactor() as set. Applied before every draw. Main thread only.

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2
    };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    CanvasScaler() = default;
    ScaleMode uiScaleMode() const { return mode_; }
    void SetUiScaleMode(ScaleMode m) { mode_ = m; }
    Vector2 referenceResolution() const { return reference_; }
    void SetReferenceResolution(Vector2 r) { reference_ = r; }
    ScreenMatchMode screenMatchMode() const { return match_; }
    void SetScreenMatchMode(ScreenMatchMode m) { match_ = m; }
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float v) { matchWidthOrHeight_ = Mathf::Clamp01(v); }
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float f) { scaleFactor_ = f; }
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }

    // The factor for a screen of this size.
    float ComputeScaleFactor(Vector2 screenSize) const;
    // Applies it to the canvas on the node.
    void Handle();

protected:
    void OnEnable() override { Handle(); }

private:
    ScaleMode mode_ = ScaleMode::ScaleWithScreenSize;
    Vector2 reference_{1080, 1920};
    ScreenMatchMode match_ = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight_ = 0;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
};

}  // namespace ge
