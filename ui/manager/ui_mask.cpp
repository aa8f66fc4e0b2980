/*
 * Dims what lies behind a widget by placing one image under it among its siblings and fading that
 * image's alpha. Showing and hiding share m_tween, and each finishes the earlier fade before
 * starting its own, so two fades don't compete over the alpha.
 */
#include "ui/manager/ui_mask.h"

#include <algorithm>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"
#include "gameengine/tween/shortcuts.h"
#include "ui/widgets/base_widget.h"

namespace PirnEngine {

GE_REGISTER(UIMask, "PirnEngine.UIMask")
    .Implements("PirnEngine.GUIBehavior")
    .Field("maskImage", &UIMask::maskImage)
    .Field("maskTransform", &UIMask::maskTransform)
    .Field("maskGameObject", &UIMask::maskGameObject)
    .Field("showAlpha", &UIMask::showAlpha);

namespace {
constexpr float kFadeSeconds = 0.3f;
constexpr float kFirstAlpha = 0.2f;
}  // namespace

void UIMask::TryResetTween() {
    // The member is emptied first, so completion code that calls back in here finds no tween to
    // finish again.
    ge::Tween running = std::exchange(m_tween, ge::Tween());
    running.Kill(true);
}

void UIMask::SetAlpha(float alpha) {
    ge::Color c = maskImage->color();
    c.a = alpha;
    maskImage->SetColor(c);
}

void UIMask::DoShowMask(BaseWidget* widgetTarget) {
    ge::RectTransform* target = widgetTarget ? widgetTarget->GetRectTransform() : nullptr;
    if (!target || !maskTransform) {
        ge::Log::Error("UIMask.DoShowMask: no widget rect or no mask transform");
        return;
    }
    // Read before the mask moves: when the mask is already a sibling in
    // front of the widget, moving it changes the widget's index.
    const int index = std::max(target->GetSiblingIndex() - 1, 0);
    maskTransform->SetParent(target->parent(), true);
    // With the mask at 0 and the widget at 3, index is 2: lifting the mask out drops the widget to
    // 2, and inserting there pushes it back to 3.
    maskTransform->SetSiblingIndex(index);
    DoShowMask();
}

void UIMask::DoShowMask() {
    if (!maskImage || !maskGameObject) {
        ge::Log::Error("UIMask.DoShowMask: no mask image or object");
        return;
    }
    // Must precede the activeSelf test: finishing a hide switches the object off, and the test
    // then switches it on again.
    TryResetTween();
    if (!maskGameObject->activeSelf()) {
        SetAlpha(kFirstAlpha);
        maskGameObject->SetActive(true);
    }
    m_tween = ge::DOFade(maskImage.get(), showAlpha, kFadeSeconds);
}

void UIMask::DoHideMask() {
    if (!maskImage || !maskGameObject) {
        ge::Log::Error("UIMask.DoHideMask: no mask image or object");
        return;
    }
    TryResetTween();
    // The callback holds a handle, not this, and tests it because the object may be destroyed
    // during the fade.
    ge::Handle<ge::GameObject> object = maskGameObject;
    m_tween = ge::DOFade(maskImage.get(), 0.0f, kFadeSeconds).OnComplete([object] {
        if (object && object->activeSelf())
            object->SetActive(false);
    });
}

}  // namespace PirnEngine
