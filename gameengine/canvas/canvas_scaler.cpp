/*
 * Turns the screen size into a scale factor and hands it to the root canvas on the same node.
 * CanvasSystem::PerformUpdate calls Handle just before it places that root, since the placement
 * divides the pixel size by this factor. Enabling the scaler applies it at once as well.
 */
#include "gameengine/canvas/canvas_scaler.h"

#include <cmath>

#include "gameengine/assets/properties.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"

namespace ge {

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    // ConstantPhysicalSize takes this path too and behaves like ConstantPixelSize.
    if (mode_ != ScaleMode::ScaleWithScreenSize)
        return scaleFactor_;
    // Keeps zero and negative sizes, such as a window without area, out of the divisions and
    // logarithms below.
    if (reference_.x <= 0 || reference_.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    float rw = screen.x / reference_.x, rh = screen.y / reference_.y;
    switch (match_) {
        case ScreenMatchMode::Expand:
            return std::min(rw, rh);
        case ScreenMatchMode::Shrink:
            return std::max(rw, rh);
        default: {
            // Blending logarithms makes doubling and halving cancel out. For a 2160x1920 screen
            // and a 1080x1920 reference, rw = 2 and rh = 1; a match of 0.5 gives 2^(1 + (0 - 1) *
            // 0.5), about 1.41, where Expand gives 1 and Shrink 2.
            float lw = std::log2(rw), lh = std::log2(rh);
            return std::exp2(lw + (lh - lw) * matchWidthOrHeight_);
        }
    }
}

void CanvasScaler::Handle() {
    Canvas* c = GetComponent<Canvas>();
    // A nested canvas reports its root's scale, so a scaler on one has nothing to set.
    if (!c || !c->isRootCanvas())
        return;
    const ScreenState& s = runtime().screen();
    Vector2 screen(static_cast<float>(s.width), static_cast<float>(s.height));
    if (c->renderMode() == RenderMode::WorldSpace)
        return;
    c->SetScaleFactor(ComputeScaleFactor(screen));
    c->SetReferencePixelsPerUnit(referencePixelsPerUnit_);
}

}  // namespace ge

GE_PROPERTIES(ge::CanvasScaler, "ge.CanvasScaler")
    .Property<ge::CanvasScaler::ScaleMode>("uiScaleMode", &ge::CanvasScaler::uiScaleMode,
                                           &ge::CanvasScaler::SetUiScaleMode)
    .Property<ge::Vector2>("referenceResolution", &ge::CanvasScaler::referenceResolution,
                           &ge::CanvasScaler::SetReferenceResolution)
    .Property<ge::CanvasScaler::ScreenMatchMode>("screenMatchMode",
                                                 &ge::CanvasScaler::screenMatchMode,
                                                 &ge::CanvasScaler::SetScreenMatchMode)
    .Property<float>("matchWidthOrHeight", &ge::CanvasScaler::matchWidthOrHeight,
                     &ge::CanvasScaler::SetMatchWidthOrHeight)
    .Property<float>("scaleFactor", &ge::CanvasScaler::scaleFactor,
                     &ge::CanvasScaler::SetScaleFactor)
    .Property<float>("referencePixelsPerUnit", &ge::CanvasScaler::referencePixelsPerUnit,
                     &ge::CanvasScaler::SetReferencePixelsPerUnit);
