#pragma once
// UIMask: the dimming layer under the open modal widgets, an object of the
// UI scene that the UI manager moves and fades.
//
// - DoShowMask(widget) moves the mask just under the widget (same parent,
//   the sibling place before it, world placement kept) and fades it in.
// - DoShowMask() alone: finishes the running fade (a hide in progress thus
//   deactivates the mask), then, when the mask is inactive, sets its alpha to
//   0.2 and activates it, and fades the alpha to showAlpha over 0.3 s.
// - DoHideMask() finishes the running fade, fades the alpha to 0 over 0.3 s
//   and deactivates the mask when that ends.
// Fields are scene settings; an unset maskImage, maskTransform or
// maskGameObject makes the calls that need it log and do nothing.
// Main thread only.

#include "gameengine/canvas/image.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/tween/tween.h"
#include "ui/widgets/gui_behavior.h"

namespace PirnEngine {

class BaseWidget;

class UIMask : public GUIBehavior {
public:
    UIMask() = default;

    virtual void DoShowMask(BaseWidget* widgetTarget);
    virtual void DoHideMask();
    void DoShowMask();
    // Finishes the running fade.
    void TryResetTween();

    // The running fade, or the last one started.
    const ge::Tween& tween() const { return m_tween; }

    ge::Handle<ge::RawImage> maskImage;
    ge::Handle<ge::RectTransform> maskTransform;
    ge::Handle<ge::GameObject> maskGameObject;
    float showAlpha = 1;

private:
    void SetAlpha(float alpha);

    ge::Tween m_tween;
};

}  // namespace PirnEngine
