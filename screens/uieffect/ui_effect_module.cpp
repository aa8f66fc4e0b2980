/*
 * Receives reward-flight events and plays them on the overlay view. Onload subscribes to the coin
 * and life events and creates the view; each handler then caches its sound, shows the overlay,
 * unpacks the event into a Flight and passes it on. The poster's callback travels inside the event
 * and ends up with the view, which runs it when the flight is over.
 */
#include "screens/uieffect/ui_effect_module.h"

#include <any>

#include "framework/events/event_message.h"
#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/routine.h"

namespace RareDaros::Quillory::UIEffect {

GE_REGISTER(UIEffectModule, "RareDaros.Quillory.UIEffect.UIEffectModule")
    .Implements("PirnEngine.IModule");

namespace {

struct Flight {
    ge::Vector3 start;
    ge::Vector3 end;
    ge::Action<> callback;
};

// A key of another type counts as absent.
template <class T>
T Read(const PirnEngine::EventMessagePtr& evt, const char* key) {
    // Check finds the key and current() then gives its value, so the two calls belong together.
    // The pointer form of any_cast yields null on a type mismatch instead of throwing.
    if (evt && evt->Check(key)) {
        if (const auto* value = std::any_cast<T>(&evt->current()))
            return *value;
    }
    // An absent position reads as a zero vector and an absent callback as an empty action, which
    // the view tests before calling.
    return T{};
}

// A flight's sound, cached at the first flight that needs it (loading a
// clip opens the audio device, which a start-up without flights never needs).
void CacheClip(const char* name) {
    // The cache is keyed by the bare name, the one PlaySfx uses in the view: "coin_get" is loaded
    // from "Audios/gameSound/coin_get" once and found here on later flights.
    if (!PirnEngine::HotfixedObject::FindAudioClip(name))
        PirnEngine::HotfixedObject::CacheAudioClip(
            name, ge::Resources::Load<ge::AudioClip>(std::string("Audios/gameSound/") + name));
}

Flight ReadFlight(const PirnEngine::EventMessagePtr& evt) {
    Flight f;
    f.callback = Read<ge::Action<>>(evt, "callback");
    f.start = Read<ge::Vector3>(evt, "startPosition");
    f.end = Read<ge::Vector3>(evt, "endPosition");
    return f;
}

}  // namespace

ge::Routine UIEffectModule::Onload(const PirnEngine::EventMessagePtr&) {
    m_coinConnection = Subscribe(
        kCoinEvent, PirnEngine::MessageAction(
                        [this](const PirnEngine::EventMessagePtr& e) { OnCoinEffectEvent(e); }));
    m_lifeConnection = Subscribe(
        kLifeEvent, PirnEngine::MessageAction(
                        [this](const PirnEngine::EventMessagePtr& e) { OnLifeEffectEvent(e); }));
    m_uiEffectView = PirnEngine::HotFixedBaseView::Create<UIEffectView>(LoadWidget(kWidgetName));
    // The setup is complete before this single suspension.
    co_await ge::NextFrame{};
}

void UIEffectModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    // The handlers use the view unchecked, so the subscriptions end before it is destroyed.
    m_coinConnection = {};
    m_lifeConnection = {};
    m_uiEffectView.reset();
    UnloadWidget(kWidgetName);
}

void UIEffectModule::OnAwake(const PirnEngine::EventMessagePtr&) {}
void UIEffectModule::OnWakeUp(const PirnEngine::EventMessagePtr&) {}
void UIEffectModule::OnSleep(const PirnEngine::EventMessagePtr&) {}

void UIEffectModule::OnCoinEffectEvent(const PirnEngine::EventMessagePtr& evt) {
    // Must come before the flight starts, as the view plays the clip by name.
    CacheClip("coin_get");
    m_uiEffectView->Show();
    Flight f = ReadFlight(evt);
    m_uiEffectView->ShowCoinEffect(f.start, f.end, std::move(f.callback));
}

void UIEffectModule::OnLifeEffectEvent(const PirnEngine::EventMessagePtr& evt) {
    CacheClip("life_get");
    m_uiEffectView->Show();
    Flight f = ReadFlight(evt);
    m_uiEffectView->ShowLifeEffect(f.start, f.end, std::move(f.callback));
}

}  // namespace RareDaros::Quillory::UIEffect
