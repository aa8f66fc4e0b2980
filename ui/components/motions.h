#pragma once
// Small components that widget templates carry to animate and voice the UI
// without module code: a press-scale effect, three entry motions that play
// whenever an element is enabled, a scrolling strip, two sound players and
// the two load indicators. Nothing in the system creates or calls them.
//
// "Stopping" a tween always means bringing it to its end at once (its
// completion runs), then dropping it. Sounds go to the audio manager of the
// locator (PlaySfx by name); without one they are logged and skipped.
// Eases are tween ease numbers (1 linear, 26 in-back, 27 out-back).
// Main thread only.

#include <cstdint>
#include <string>

#include "framework/core/gobject.h"
#include "gameengine/canvas/event_handlers.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/slider.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/math.h"
#include "gameengine/tween/tween.h"
#include "ui/components/animation_curve.h"
#include "ui/widgets/gui_behavior.h"

namespace PirnEngine {

// Press: the node scales to m_scale in m_scaleDuration with m_scaleEase;
// release: back to the scale it woke with, with the default ease. Every
// press and release starts a new tween; running ones are not stopped.
class ButtonScaleAdapter final : public GBehavior,
                                 public ge::IPointerDownHandler,
                                 public ge::IPointerUpHandler {
public:
    ButtonScaleAdapter() = default;
    void OnPointerDown(ge::PointerEventData& eventData) override;
    void OnPointerUp(ge::PointerEventData& eventData) override;

    ge::Vector3 m_scale{1, 1, 1};
    float m_scaleDuration = 0.1f;
    int m_scaleEase = 27;
    ge::Vector3 m_scaleCurrent;

protected:
    void Awake() override;
};

class UIMotion {
public:
    virtual ~UIMotion() = default;
    virtual void DoMotion() = 0;
    virtual void StopMotion() = 0;
    virtual void Reset() = 0;
};

enum class MotionDirection : int32_t { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

// Enabled: the node's scale runs from m_startScale to m_endScale in m_time
// after m_delay; disabled: it rests at m_startScale.
class UIMotionScale : public GUIBehavior, public UIMotion {
public:
    UIMotionScale() = default;
    void DoMotion() override;
    void StopMotion() override { TryCloseTween(); }
    void Reset() override;
    void TryCloseTween();

    ge::Vector3 m_startScale{1, 1, 1};
    ge::Vector3 m_endScale{1, 1, 1};
    float m_time = 0.5f;
    float m_delay = 0;
    int m_ease = 27;

protected:
    void OnEnable() override { DoMotion(); }
    void OnDisable() override { Reset(); }

private:
    ge::Tween m_tween;
};

// As UIMotionScale, but it rests at m_endScale while disabled, and the tween
// follows m_curve when the curve has keys.
class UIButtonMotionScale : public GUIBehavior, public UIMotion {
public:
    UIButtonMotionScale() = default;
    void DoMotion() override;
    void StopMotion() override { TryCloseTween(); }
    void Reset() override;
    void TryCloseTween();

    ge::Vector3 m_startScale{1, 1, 1};
    ge::Vector3 m_endScale{1, 1, 1};
    float m_time = 0.5f;
    float m_delay = 0;
    int m_ease = 27;
    AnimationCurve m_curve;

protected:
    void OnEnable() override { DoMotion(); }
    void OnDisable() override { Reset(); }

private:
    ge::Tween m_tween;
};

// Enabled: motionRoot slides into its place from one side by its own size
// (UP from above, DOWN from below, LEFT from the left, RIGHT from the right)
// and lands exactly there; audioClip, when set, plays at each motion.
// Disabled mid-motion: it lands at its place at once.
class UIMotionTransition : public GUIBehavior, public UIMotion {
public:
    UIMotionTransition() = default;
    void DoMotion() override;
    void StopMotion() override { TryCloseTween(); }
    void Reset() override { TryCloseTween(); }
    void TryCloseTween();

    ge::Handle<ge::RectTransform> motionRoot;
    MotionDirection direction = MotionDirection::UP;
    float m_time = 0.5f;
    float m_delay = 0;
    int m_ease = 27;
    std::string audioClip;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    ge::Tween m_tween;
};

// A strip that scrolls horizontally by m_speed units a second (after every
// component's Update) and starts over at the frame's right offset each time
// its right edge passes the frame's left offset. Only leftward strips (a
// negative x speed) start over; a rightward one drifts away.
class UIRollingWidget : public GUIBehavior {
public:
    UIRollingWidget() = default;
    // Takes the content's parent as the frame when none is set, reads the
    // frame's offsets and puts the content at the start.
    void ResetSize();

    ge::Handle<ge::RectTransform> m_transform;
    ge::Handle<ge::RectTransform> m_transformParent;
    ge::Vector3 m_speed;
    float m_startX = 0;
    float m_endX = 0;
    bool m_isActive = false;

protected:
    void OnEnable() override;
    void OnDisable() override { m_isActive = false; }
    void LateUpdate() override;
};

// A click on it plays clipName.
class UIAudioClipPlayer : public GUIBehavior, public ge::IPointerClickHandler {
public:
    UIAudioClipPlayer() = default;
    void OnPointerClick(ge::PointerEventData& eventData) override;

    std::string clipName;
};

// Plays enableClipName when enabled and disableClipName when disabled
// (each when not empty).
class UIWidgetAudioAdapter final : public GBehavior {
public:
    UIWidgetAudioAdapter() = default;

    std::string enableClipName;
    std::string disableClipName;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A load indicator; InitAdapter gives it the content to drive.
class ILoadAdapter : public ge::Behaviour {
public:
    virtual void InitAdapter(ge::RectTransform* content) = 0;

protected:
    ILoadAdapter() = default;
};

// Spins `circle` by eulerAngles degrees a second about its own axes.
class LoadAdapterCircle final : public ILoadAdapter {
public:
    LoadAdapterCircle() = default;
    void InitAdapter(ge::RectTransform* content) override { circle = content; }

    ge::Handle<ge::RectTransform> circle;
    ge::Vector3 eulerAngles;

protected:
    void Update() override;
};

// Eases the slider towards the target progress by a fifth of the way each
// frame and shows the target as a whole percentage (without a sign) in
// txtPercent.
class LoadAdapterSlider final : public ILoadAdapter {
public:
    LoadAdapterSlider() = default;
    // The slider's value becomes 0; the target is kept.
    void InitAdapter(ge::RectTransform* content) override;

    float value() const { return value_; }
    void SetValue(float v) { value_ = v; }
    // The target and, with a slider, its value at once.
    void SetSyncValue(float v);

    ge::Handle<ge::Slider> slider;
    ge::Handle<ge::Text> txtPercent;

protected:
    void Update() override;

private:
    friend struct LoadAdapterSliderFields;
    float value_ = 0;
};

}  // namespace PirnEngine
