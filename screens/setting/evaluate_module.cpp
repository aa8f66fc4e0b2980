/*
 * Connects the rating panel's buttons to stored preferences, analytics and page changes. Onload
 * creates the view and sets its two answer actions, which call Answer and then switch the page. A
 * wake-up returns the panel to its question page and keeps the caller's callback for OnSleep to
 * run. The stored key, not a field, is what limits Answer to one effect, so the limit also holds
 * after a restart.
 */
#include "screens/setting/evaluate_module.h"

#include <any>

#include "framework/events/event_message.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/routine.h"
#include "gameengine/prefs/player_prefs.h"
#include "screens/setting/native_plugin.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Evaluate {

GE_REGISTER(EvaluateModule, "RareDaros.Quillory.Evaluate.EvaluateModule")
    .Implements("PirnEngine.IModule");

ge::Routine EvaluateModule::Onload(const PirnEngine::EventMessagePtr&) {
    // The component may be absent, so each use tests the pointer first.
    m_umengAppPlugin = Setting::NativePlugin<PirnEngine::Native::UMengAppPlugin>(
        "UMengAppPlugin", "the panel's opening and answers are not counted");
    m_evaluateView = PirnEngine::HotFixedBaseView::Create<EvaluateView>(LoadWidget(kWidgetName));
    // The page switch stands outside Answer, so it happens even when Answer returns early for a
    // repeated answer.
    m_evaluateView->OnUnlike = ge::Action<>([this] {
        Answer("unlike");
        m_evaluateView->ShowRootUnlike();
    });
    m_evaluateView->OnLike = ge::Action<>([this] {
        Answer("like");
        m_evaluateView->ShowRootLike();
    });
    co_await ge::NextFrame{};
}

void EvaluateModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    m_evaluateView.reset();
    UnloadWidget(kWidgetName);
}

void EvaluateModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void EvaluateModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    m_evaluateView->Show();
    m_evaluateView->ShowRootEnter();
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent("openview_evaluate");
    if (evt && evt->Check("callback")) {
        if (const auto* callback = std::any_cast<ge::Action<>>(&evt->current()))
            m_callback = *callback;
    }
}

void EvaluateModule::Answer(const std::string& type) {
    // The key's presence counts, not its value: after "like", a later "unlike" sends nothing and
    // leaves "like" stored.
    if (ge::PlayerPrefs::HasKey(KEY_EVALUATE_TYPE))
        return;
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent("evaluate", {{"type", type}});
    ge::PlayerPrefs::SetString(KEY_EVALUATE_TYPE, type);
}

void EvaluateModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    m_evaluateView->Close(PirnEngine::WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f,
                          nullptr, 26, 0.0f);
    // Taken out before the call, so a new callback stored while this one runs is not cleared.
    ge::Action<> callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback)
        callback();
}

}  // namespace RareDaros::Quillory::Evaluate
