/*
 * Drives the launcher's nodes: the shot count, the glow, the particles and the timed effects. The
 * constructor looks up every child once and throws if one is missing; later calls go through
 * handles and skip a node that has gone. Taps run the other way, from the button through OnClick
 * to the OnChangeEmitBubble callback set by the owner. Timed work captures handles and values
 * instead of the view, and calls the end callback as its last step.
 */
#include "game/shooting/emit_controller_view.h"

#include <string>

#include "gameengine/anim/particle_system.h"
#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/errors.h"
#include "gameengine/render/renderer.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Game {

EmitControllerView::EmitControllerView(ge::Transform* transform) : m_transform(transform) {
    if (!transform)
        throw ge::ArgumentNullException("transform");
    m_emitPoint = Child("EmitPoint0");
    preparePoint_ = Child("EmitPoint1");
    thirdPoint_ = Child("EmitPoint2");
    m_textFireCount = ChildComponent<ge::Text>("EmitCount");
    m_initEffect = Child("Q_chuxian")->gameObject();
    m_bubbleLight = ChildComponent<ge::SpriteRenderer>("BubbleLight");
    m_bubbleParticle = ChildComponent<ge::ParticleSystem>("EmitPoint0/EmitPoint");
    m_add5Effect = BindProps("Add5");
    m_superEmitEffect = BindProps("SuperEmit");
    m_propsParticle = Child("PropsParticle")->gameObject();
    button_ = transform->gameObject()->GetComponent<ge::Button>();
    if (!button_)
        throw ge::ContentException("launcher '" + transform->name() + "' has no ge.Button");
    // The listener is kept as a member because the destructor needs the same one to remove it. It
    // is added last, so a constructor that throws over a missing part leaves nothing on the
    // button.
    clickListener_ = ge::Bind(this, &EmitControllerView::OnClick);
    button_->onClick().AddListener(clickListener_);
}

EmitControllerView::~EmitControllerView() {
    // The node may outlive the view (the level's widget).
    if (ge::Button* button = button_.get())
        button->onClick().RemoveListener(clickListener_);
}

// Never returns null, so callers use the result without a check. A path may go down several
// levels, as "EmitPoint0/EmitPoint" does.
ge::Transform* EmitControllerView::Child(const char* path) const {
    ge::Transform* child = m_transform->Find(path);
    if (!child)
        throw ge::ContentException("launcher '" + m_transform->name() + "' has no child '" + path +
                                   "'");
    return child;
}

template <class T>
T* EmitControllerView::ChildComponent(const char* path) const {
    T* component = Child(path)->gameObject()->template GetComponent<T>();
    if (!component)
        throw ge::ContentException("launcher '" + m_transform->name() + "': child '" + path +
                                   "' lacks its component");
    return component;
}

EmitControllerView::PropsEffect EmitControllerView::BindProps(const char* path) const {
    PropsEffect effect;
    effect.transform = Child(path);
    const std::string base = path;
    effect.body = Child((base + "/Body").c_str());
    effect.light = Child((base + "/Light").c_str());
    return effect;
}

void EmitControllerView::OnClick() {
    if (OnChangeEmitBubble)
        OnChangeEmitBubble();
}

// Channels run from 0 to 1. The divisor is a float on purpose: 137 / 255.0f is about 0.54, while
// 137 / 255 in integers would be 0. Codes outside 1 to 5 come out white.
ge::Color EmitControllerView::GetColor(int bubbleType) {
    switch (bubbleType) {
        case 1:
            return {0, 137 / 255.0f, 1, 1};
        case 2:
            return {170 / 255.0f, 0, 1, 1};
        case 3:
            return {1, 28 / 255.0f, 28 / 255.0f, 1};
        case 4:
            return {127 / 255.0f, 1, 0, 1};
        case 5:
            return {1, 235 / 255.0f, 4 / 255.0f, 1};
        default:
            return {1, 1, 1, 1};
    }
}

void EmitControllerView::Show() {
    if (ge::Transform* t = m_transform.get())
        t->gameObject()->SetActive(true);
}

void EmitControllerView::Hide() {
    if (ge::Transform* t = m_transform.get())
        t->gameObject()->SetActive(false);
}

void EmitControllerView::SetEmitCount(int count) {
    ge::Text* text = m_textFireCount.get();
    if (!text)
        return;
    // A count animation still running writes its own number when it ends, so it is ended before
    // the new text is set. With 8 still being animated and a shot bringing the count to 7, the
    // label would otherwise go back to 8.
    ge::Tween::CompleteTweensOf(text->transform());
    text->SetText(std::to_string(count));
}

void EmitControllerView::DoAnimEmitCountChange(int count) {
    ge::Text* text = m_textFireCount.get();
    if (!text)
        return;
    // Ends an earlier punch first, so two of them do not add up on the label's scale. The new
    // number appears only when this punch is over, 0.5 s later.
    ge::Tween::CompleteTweensOf(text->transform());
    ge::Handle<ge::Text> label = text;
    ge::DOPunchScale(text->transform(), {2, 2, 2}, 0.5f, 1, 1).OnComplete([label, count] {
        if (ge::Text* t = label.get())
            t->SetText(std::to_string(count));
    });
}

void EmitControllerView::ShowBubbleLight(int bubbleType) {
    ge::SpriteRenderer* light = m_bubbleLight.get();
    if (!light)
        return;
    // Codes above 5 have no colour of their own, so a booster such as 25 gets no glow rather than
    // the white GetColor would return.
    if (bubbleType > 5) {
        light->SetEnabled(false);
        return;
    }
    light->SetEnabled(true);
    light->SetColor(GetColor(bubbleType));
}

void EmitControllerView::HideBubbleLight() {
    if (ge::SpriteRenderer* light = m_bubbleLight.get())
        light->SetEnabled(false);
}

// Has no upper limit on the code, unlike the glow: a booster in slot 1 shows white particles.
void EmitControllerView::ShowBubbleParticle(int bubbleType, ge::Quaternion localRotation) {
    ge::ParticleSystem* particle = m_bubbleParticle.get();
    if (!particle)
        return;
    particle->gameObject()->SetActive(true);
    particle->transform()->SetLocalRotation(localRotation);
    particle->main.startColor = ge::ParticleColorRange(GetColor(bubbleType));
}

void EmitControllerView::HideBubbleParticle() {
    if (ge::ParticleSystem* particle = m_bubbleParticle.get())
        particle->gameObject()->SetActive(false);
}

void EmitControllerView::ShowPropsParticle() {
    if (ge::GameObject* particle = m_propsParticle.get()) {
        // Switching off first makes the effect start again even when it is already showing;
        // switching on an active node would change nothing.
        particle->SetActive(false);
        particle->SetActive(true);
    }
}

void EmitControllerView::HidePropsParticle() {
    if (ge::GameObject* particle = m_propsParticle.get())
        particle->SetActive(false);
}

void EmitControllerView::ShowInitEffect(ge::Action<> onEndCallbck) {
    StartCoroutine(DoShowInitEffect(std::move(onEndCallbck)));
}

ge::Routine EmitControllerView::DoShowInitEffect(ge::Action<> onEndCallback) {
    // Copied into a local, so nothing after the wait reads a member of the view. The handle is
    // asked again then, because the node may have gone in the meantime.
    ge::Handle<ge::GameObject> effect = m_initEffect;
    if (ge::GameObject* e = effect.get())
        e->SetActive(true);
    co_await ge::WaitForSeconds{kInitEffectTime};
    if (ge::GameObject* e = effect.get())
        e->SetActive(false);
    if (onEndCallback)
        onEndCallback();
}

void EmitControllerView::ShowPropsEffect(const PropsEffect& effect, ge::Action<> endCallback) {
    ge::Transform* node = effect.transform.get();
    ge::Transform* body = effect.body.get();
    ge::Transform* light = effect.light.get();
    // The callback still runs when a part has gone, so a caller that waits for the effect to go on
    // is not left hanging.
    if (!node || !body || !light) {
        if (endCallback)
            endCallback();
        return;
    }
    // A second arrival of the same effect starts from the rest state.
    ge::Tween::KillTweensOf(node);
    ge::Tween::KillTweensOf(body);
    ge::Tween::KillTweensOf(light);
    const ge::Vector3 rest = node->localPosition();
    node->gameObject()->SetActive(true);
    light->gameObject()->SetActive(true);
    // An earlier run leaves the body at half size, so it is set back to full. The node itself
    // starts at half size and grows.
    body->SetLocalScale({1, 1, 1});
    node->SetLocalScale({0.5f, 0.5f, 0.5f});

    ge::Handle<ge::Transform> nodeHandle = node;
    ge::Handle<ge::Transform> lightHandle = light;
    // The node grows and the light spins from 0 to 0.5 s, then the light goes off. From 0.7 s the
    // node moves to its parent's origin, arriving at 1.2 s, while the body shrinks until 1.7 s,
    // which is when the sequence completes.
    ge::Sequence sequence = ge::Sequence::Create();
    sequence.Insert(0, ge::DOScale(node, 1.0f, 0.5f).SetEase(ge::Ease::OutBack));
    sequence.Insert(0, ge::DOLocalRotate(light, {0, 0, 360}, 0.5f, ge::RotateMode::LocalAxisAdd));
    sequence.InsertCallback(0.5f, [lightHandle] {
        if (ge::Transform* l = lightHandle.get()) {
            l->gameObject()->SetActive(false);
            // The spin is added to the current rotation, so the light is turned back to zero for
            // the next run.
            l->SetLocalRotation(ge::Quaternion::identity());
        }
    });
    sequence.Insert(0.7f, ge::DOLocalMove(node, {0, 0, 0}, 0.5f));
    sequence.Insert(0.7f, ge::DOScale(body, 0.5f, 1.0f));
    // Makes the node the target of the whole sequence, so the KillTweensOf(node) at the start of a
    // later run stops all of it.
    sequence.SetTarget(node);
    ge::Handle<ge::GameObject> particle = m_propsParticle;
    sequence.OnComplete([particle, nodeHandle, rest, endCallback = std::move(endCallback)] {
        if (ge::GameObject* p = particle.get()) {
            p->SetActive(false);
            p->SetActive(true);
        }
        // Hidden before it is put back, so the jump from the origin to its old place is not seen.
        if (ge::Transform* n = nodeHandle.get()) {
            n->gameObject()->SetActive(false);
            n->SetLocalPosition(rest);
        }
        if (endCallback)
            endCallback();
    });
}

}  // namespace RareDaros::Quillory::Game
