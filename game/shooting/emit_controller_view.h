#pragma once
// EmitControllerView: the screen part of the launcher. It binds the
// launcher node's children, shows the shots left, colours the glow under
// the loaded bubble and the aiming particle, plays the appear effect and
// the two pre-level booster arrivals, and turns a click on the launcher
// node's button into OnChangeEmitBubble.
//
// Children of the launcher node, all required (the constructor throws
// ge::ContentException naming the first one missing): "EmitPoint0",
// "EmitPoint1", "EmitPoint2" (slot markers), "EmitCount" (ge::Text),
// "Q_chuxian" (appear effect), "BubbleLight" (ge::SpriteRenderer),
// "EmitPoint0/EmitPoint" (ge::ParticleSystem), "Add5" and "SuperEmit" (each
// with "Body" and "Light"), "PropsParticle"; a ge::Button on the node.
//
// The view holds its nodes by handle and owns none of them. Routines run on
// the framework's host; tweens target the nodes they move, so a destroyed
// node ends them quietly. Main thread only.

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/math.h"
#include "gameengine/core/routine.h"
#include "gameengine/core/transform.h"

namespace ge {
class Text;
class SpriteRenderer;
class ParticleSystem;
class Button;
}  // namespace ge

namespace RareDaros::Quillory::Game {

class EmitControllerView : public PirnEngine::HotfixedObject {
public:
    // A booster arrival's nodes.
    struct PropsEffect {
        ge::Handle<ge::Transform> transform;
        ge::Handle<ge::Transform> body;
        ge::Handle<ge::Transform> light;
    };

    // Seconds of the appear effect and of a booster arrival.
    static constexpr float kInitEffectTime = 1.1f;
    static constexpr float kPropsEffectTime = 1.7f;

    // Run when the launcher node's button is clicked (when set).
    ge::Action<> OnChangeEmitBubble;

    explicit EmitControllerView(ge::Transform* transform);
    ~EmitControllerView() override;
    EmitControllerView(const EmitControllerView&) = delete;
    EmitControllerView& operator=(const EmitControllerView&) = delete;

    // The glow colour of a bubble code: the five colours, white for any other.
    static ge::Color GetColor(int bubbleType);

    void Show();
    void Hide();
    // Ends every tween of the counter at once, then shows `count`.
    void SetEmitCount(int count);
    // Ends every tween of the counter at once, then punches it (0.5 s) and
    // shows `count` when the punch ends; the old number stays until then.
    void DoAnimEmitCountChange(int count);
    // Codes above 5 hide the glow; the others show it in their colour.
    void ShowBubbleLight(int bubbleType);
    void HideBubbleLight();
    void ShowBubbleParticle(int bubbleType, ge::Quaternion localRotation);
    void HideBubbleParticle();
    // Restarts the booster particles (off, then on).
    void ShowPropsParticle();
    void HidePropsParticle();
    // The appear effect: on for 1.1 s, then the callback.
    void ShowInitEffect(ge::Action<> onEndCallbck);
    ge::Routine DoShowInitEffect(ge::Action<> onEndCallback);
    void ShowAdd5Effect(ge::Action<> endCallback) { ShowPropsEffect(m_add5Effect, endCallback); }
    void ShowSuperEmitEffect(ge::Action<> endCallback) {
        ShowPropsEffect(m_superEmitEffect, endCallback);
    }
    // A booster flying into the launcher (1.7 s), then the callback.
    void ShowPropsEffect(const PropsEffect& effect, ge::Action<> endCallback);

    ge::Transform* transform() const { return m_transform.get(); }
    ge::Transform* emitPoint() const { return m_emitPoint.get(); }
    ge::Transform* preparePoint() const { return preparePoint_.get(); }
    ge::Transform* thirdPoint() const { return thirdPoint_.get(); }
    ge::Text* textFireCount() const { return m_textFireCount.get(); }
    ge::SpriteRenderer* bubbleLight() const { return m_bubbleLight.get(); }
    ge::ParticleSystem* bubbleParticle() const { return m_bubbleParticle.get(); }
    ge::GameObject* initEffect() const { return m_initEffect.get(); }
    ge::GameObject* propsParticle() const { return m_propsParticle.get(); }
    const PropsEffect& add5Effect() const { return m_add5Effect; }
    const PropsEffect& superEmitEffect() const { return m_superEmitEffect; }

private:
    ge::Transform* Child(const char* path) const;
    template <class T>
    T* ChildComponent(const char* path) const;
    PropsEffect BindProps(const char* path) const;
    void OnClick();

    ge::Handle<ge::Transform> m_transform;
    ge::Handle<ge::Transform> m_emitPoint;
    ge::Handle<ge::Transform> preparePoint_;
    ge::Handle<ge::Transform> thirdPoint_;
    ge::Handle<ge::Text> m_textFireCount;
    ge::Handle<ge::GameObject> m_initEffect;
    ge::Handle<ge::SpriteRenderer> m_bubbleLight;
    ge::Handle<ge::ParticleSystem> m_bubbleParticle;
    PropsEffect m_add5Effect;
    PropsEffect m_superEmitEffect;
    ge::Handle<ge::GameObject> m_propsParticle;
    ge::Handle<ge::Button> button_;
    ge::Action<> clickListener_;
};

}  // namespace RareDaros::Quillory::Game
