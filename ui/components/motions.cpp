/*
 * Animates scales and positions, scrolls a strip, plays sounds by name and drives two load
 * indicators, all from engine callbacks such as enable, pointer events and frame updates. The
 * three motion components hold their running tween in m_tween and end it through Stop. DoMotion
 * depends on its order: finish the old tween, put the node at its start, then create the new
 * tween, because finishing the old one moves the node. Sounds pass through PlaySfx, which asks the
 * calling component for the audio manager at every call. The registrations at the top tie template
 * field names to members, so a renamed string no longer matches existing templates.
 */
#include "ui/components/motions.h"

#include <string>

#include "framework/core/internal_gobal_define.h"
#include "framework/managers/i_audio_manager.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"
#include "gameengine/tween/shortcuts.h"

namespace PirnEngine {

// Declared outside the unnamed namespace because LoadAdapterSlider names this struct as a friend.
// That friendship is what lets Register take the address of the private value_.
struct LoadAdapterSliderFields {
    static bool Register() {
        GE_REGISTER(LoadAdapterSlider, "PirnEngine.LoadAdapterSlider")
            .Implements("PirnEngine.ILoadAdapter")
            .Field("value", &LoadAdapterSlider::value_)
            .Field("slider", &LoadAdapterSlider::slider)
            .Field("txtPercent", &LoadAdapterSlider::txtPercent);
        return true;
    }
};

namespace {

// Exists for its initialiser: the registration runs during static initialisation and the value
// itself is not read.
const bool sliderRegistered = LoadAdapterSliderFields::Register();

// m_scaleCurrent is left out because Awake overwrites it with the node's own scale.
GE_REGISTER(ButtonScaleAdapter, "PirnEngine.ButtonScaleAdapter")
    .Implements("PirnEngine.GBehavior")
    .Field("m_scale", &ButtonScaleAdapter::m_scale)
    .Field("m_scaleDuration", &ButtonScaleAdapter::m_scaleDuration)
    .Field("m_scaleEase", &ButtonScaleAdapter::m_scaleEase);
GE_REGISTER(UIMotionScale, "PirnEngine.UIMotionScale")
    .Implements("PirnEngine.GUIBehavior")
    .Implements("PirnEngine.UIMotion")
    .Field("m_startScale", &UIMotionScale::m_startScale)
    .Field("m_endScale", &UIMotionScale::m_endScale)
    .Field("m_time", &UIMotionScale::m_time)
    .Field("m_delay", &UIMotionScale::m_delay)
    .Field("m_ease", &UIMotionScale::m_ease);
GE_REGISTER(UIButtonMotionScale, "PirnEngine.UIButtonMotionScale")
    .Implements("PirnEngine.GUIBehavior")
    .Implements("PirnEngine.UIMotion")
    .Field("m_startScale", &UIButtonMotionScale::m_startScale)
    .Field("m_endScale", &UIButtonMotionScale::m_endScale)
    .Field("m_time", &UIButtonMotionScale::m_time)
    .Field("m_delay", &UIButtonMotionScale::m_delay)
    .Field("m_ease", &UIButtonMotionScale::m_ease)
    .Field("m_curve", &UIButtonMotionScale::m_curve);
GE_REGISTER(UIMotionTransition, "PirnEngine.UIMotionTransition")
    .Implements("PirnEngine.GUIBehavior")
    .Implements("PirnEngine.UIMotion")
    .Field("motionRoot", &UIMotionTransition::motionRoot)
    .Field("direction", &UIMotionTransition::direction)
    .Field("m_time", &UIMotionTransition::m_time)
    .Field("m_delay", &UIMotionTransition::m_delay)
    .Field("m_ease", &UIMotionTransition::m_ease)
    .Field("audioClip", &UIMotionTransition::audioClip);
// m_startX, m_endX and m_isActive are not template fields: ResetSize and the enable callbacks work
// them out at run time.
GE_REGISTER(UIRollingWidget, "PirnEngine.UIRollingWidget")
    .Implements("PirnEngine.GUIBehavior")
    .Field("m_transform", &UIRollingWidget::m_transform)
    .Field("m_transformParent", &UIRollingWidget::m_transformParent)
    .Field("m_speed", &UIRollingWidget::m_speed);
GE_REGISTER(UIAudioClipPlayer, "PirnEngine.UIAudioClipPlayer")
    .Implements("PirnEngine.GUIBehavior")
    .Field("clipName", &UIAudioClipPlayer::clipName);
GE_REGISTER(UIWidgetAudioAdapter, "PirnEngine.UIWidgetAudioAdapter")
    .Implements("PirnEngine.GBehavior")
    .Field("enableClipName", &UIWidgetAudioAdapter::enableClipName)
    .Field("disableClipName", &UIWidgetAudioAdapter::disableClipName);
GE_REGISTER(LoadAdapterCircle, "PirnEngine.LoadAdapterCircle")
    .Implements("PirnEngine.ILoadAdapter")
    .Field("circle", &LoadAdapterCircle::circle)
    .Field("eulerAngles", &LoadAdapterCircle::eulerAngles);

// The `who` text only labels the warning, so that a log line can be traced to the component type
// that asked for the sound.
void PlaySfx(const IGobject& facade, const std::string& clip, const char* who) {
    IAudioManager* audio = facade.audioManager();
    if (!audio) {
        ge::Log::Warning(std::string(who) + ": no audio manager, '" + clip + "' is not played");
        return;
    }
    audio->PlaySfx(clip);
}

void Stop(ge::Tween& tween) {
    // The member is emptied before the kill because Kill(true) runs the completion callback. Code
    // reached from that callback then finds no tween in the member, and a tween it stores there is
    // not wiped afterwards.
    ge::Tween running = std::exchange(tween, ge::Tween());
    running.Kill(true);
}

}  // namespace

// ---- ButtonScaleAdapter

void ButtonScaleAdapter::Awake() {
    // Taken once, before any press can change the scale. Reading it at press time instead could
    // capture a scale halfway through a tween and make that the release target.
    m_scaleCurrent = transform()->localScale();
}

void ButtonScaleAdapter::OnPointerDown(ge::PointerEventData&) {
    ge::DOScale(transform(), m_scale, m_scaleDuration).SetEase(m_scaleEase);
}

void ButtonScaleAdapter::OnPointerUp(ge::PointerEventData&) {
    ge::DOScale(transform(), m_scaleCurrent, m_scaleDuration);
}

// ---- UIMotionScale

void UIMotionScale::TryCloseTween() {
    Stop(m_tween);
}

void UIMotionScale::Reset() {
    // The tween must end first: finishing it puts the node at m_endScale, and the next line then
    // overrides that. In the other order the node would rest at the end scale.
    TryCloseTween();
    transform()->SetLocalScale(m_startScale);
}

void UIMotionScale::DoMotion() {
    TryCloseTween();
    Reset();
    // The tween starts from the scale Reset has just set, so the node already shows m_startScale
    // while m_delay runs.
    m_tween = ge::DOScale(transform(), m_endScale, m_time).SetDelay(m_delay).SetEase(m_ease);
}

// ---- UIButtonMotionScale

void UIButtonMotionScale::TryCloseTween() {
    Stop(m_tween);
}

void UIButtonMotionScale::Reset() {
    TryCloseTween();
    // The resting scale here is the end scale, so a disabled button keeps its final size. DoMotion
    // therefore has to set the start scale itself after calling Reset.
    transform()->SetLocalScale(m_endScale);
}

void UIButtonMotionScale::DoMotion() {
    TryCloseTween();
    Reset();
    transform()->SetLocalScale(m_startScale);
    m_tween = ge::DOScale(transform(), m_endScale, m_time).SetDelay(m_delay);
    // A curve with at least one key wins over m_ease; without keys the ease number is used.
    if (!m_curve.empty())
        m_tween.SetEase(m_curve);
    else
        m_tween.SetEase(m_ease);
}

// ---- UIMotionTransition

void UIMotionTransition::TryCloseTween() {
    Stop(m_tween);
}

void UIMotionTransition::DoMotion() {
    // Must come before the position is read below. A motion restarted halfway would otherwise take
    // the halfway point as its resting place, and the element would creep away with each restart.
    TryCloseTween();
    // Comes before the root check, so a direct DoMotion call without a root still plays the clip.
    // OnEnable does not get here without a root.
    if (!audioClip.empty())
        PlaySfx(*this, audioClip, "UIMotionTransition");
    ge::RectTransform* root = motionRoot.get();
    if (!root)
        return;
    // The current place is the destination, and the start is derived from it. With y = 100, height
    // 50 and UP, the root jumps to y = 150 and slides back down to 100. Only one axis shifts, and
    // a direction outside the enum leaves start equal to end.
    const ge::Vector3 end = root->localPosition();
    const ge::Rect r = root->rect();
    ge::Vector3 start = end;
    switch (direction) {
        case MotionDirection::UP:
            start.y += r.height;
            break;
        case MotionDirection::DOWN:
            start.y -= r.height;
            break;
        case MotionDirection::LEFT:
            start.x -= r.width;
            break;
        case MotionDirection::RIGHT:
            start.x += r.width;
            break;
    }
    root->SetLocalPosition(start);
    // The callback holds a handle instead of the raw pointer, so a root destroyed before
    // completion is skipped. Setting `end` again there makes the landing exact whatever the ease
    // produced last.
    ge::Handle<ge::RectTransform> moved(root);
    m_tween = ge::DOLocalMove(root, end, m_time)
                  .SetDelay(m_delay)
                  .SetEase(m_ease)
                  .OnComplete([moved, end] {
                      if (moved)
                          moved->SetLocalPosition(end);
                  });
}

void UIMotionTransition::OnEnable() {
    if (motionRoot)
        DoMotion();
}

void UIMotionTransition::OnDisable() {
    if (motionRoot)
        TryCloseTween();
}

// ---- UIRollingWidget

void UIRollingWidget::ResetSize() {
    ge::RectTransform* content = m_transform.get();
    if (!content)
        return;
    // The parent found here is stored, so later calls keep using it even if the content moves to
    // another parent, until that handle becomes empty.
    if (!m_transformParent)
        m_transformParent = content->parentRect();
    ge::RectTransform* frame = m_transformParent.get();
    if (!frame)
        return;
    // The limits are read only here. A frame that changes size while the strip runs takes effect
    // at the next ResetSize or enable. Without a frame the previous limits stay, 0 and 0 at first.
    m_startX = frame->offsetMax().x;
    m_endX = frame->offsetMin().x;
    ge::Vector3 p = content->anchoredPosition3D();
    content->SetAnchoredPosition3D({m_startX, p.y, p.z});
}

void UIRollingWidget::OnEnable() {
    // Each enable restarts the strip from m_startX; it does not resume where it was when disabled.
    ResetSize();
    m_isActive = true;
}

void UIRollingWidget::LateUpdate() {
    ge::RectTransform* content = m_transform.get();
    if (!m_isActive || !content)
        return;
    // The whole speed vector is applied. At x = -100 and a frame time of 0.02 s the strip moves 2
    // units left.
    content->SetAnchoredPosition3D(content->anchoredPosition3D() + m_speed * ge::Time::deltaTime());
    // Tested after the move, so the edge is current. With m_startX = 300 and m_endX = -300, a
    // right edge at -301 sends x back to exactly 300; the extra unit is dropped, and y and z keep
    // what they have reached.
    if (content->offsetMax().x <= m_endX) {
        ge::Vector3 p = content->anchoredPosition3D();
        content->SetAnchoredPosition3D({m_startX, p.y, p.z});
    }
}

// ---- sound players

void UIAudioClipPlayer::OnPointerClick(ge::PointerEventData&) {
    PlaySfx(*this, clipName, "UIAudioClipPlayer");
}

void UIWidgetAudioAdapter::OnEnable() {
    if (!enableClipName.empty())
        PlaySfx(*this, enableClipName, "UIWidgetAudioAdapter");
}

void UIWidgetAudioAdapter::OnDisable() {
    if (!disableClipName.empty())
        PlaySfx(*this, disableClipName, "UIWidgetAudioAdapter");
}

// ---- load indicators

void LoadAdapterCircle::Update() {
    // Scaling by the frame time makes the spin independent of frame rate: -360 on z turns 7.2
    // degrees in a 0.02 s frame.
    if (ge::RectTransform* c = circle.get())
        c->Rotate(eulerAngles * ge::Time::deltaTime());
}

void LoadAdapterSlider::InitAdapter(ge::RectTransform*) {
    // The content argument is unused because the slider comes from the template. As the target is
    // kept, the following updates ease the slider from 0 back towards it.
    if (ge::Slider* s = slider.get())
        s->SetValue(0);
}

void LoadAdapterSlider::SetSyncValue(float v) {
    // Setting both leaves Update nothing to ease, so the slider jumps to the value instead of
    // gliding.
    value_ = v;
    if (ge::Slider* s = slider.get())
        s->SetValue(v);
}

void LoadAdapterSlider::Update() {
    // The step is per frame and ignores elapsed time: from 0 towards 1 the slider shows 0.2, 0.36,
    // then 0.488. The text uses the target, so it can run ahead of the bar; the cast drops the
    // fraction, so 0.756 reads 75.
    if (ge::Slider* s = slider.get())
        s->SetValue(ge::Mathf::Lerp(s->value(), value_, 0.2f));
    if (ge::Text* t = txtPercent.get())
        t->SetText(std::to_string(static_cast<int>(value_ * 100.0f)));
}

}  // namespace PirnEngine
