/*
 * Runs one popup panel as an engine module: the panel is built and wired on load, slides in on
 * wake-up and slides out on sleep. The close button does not hide the panel directly; it posts a
 * sleep event, so hiding it and calling the opener's callback both happen in OnSleep. Waking and
 * sleeping use the panel that loading created.
 */
#include "game/props/props_module.h"

#include <any>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/routine.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Props {

GE_REGISTER(PropsModule, "RareDaros.Quillory.Props.PropsModule").Implements("PirnEngine.IModule");

using PirnEngine::WidgetAnimationType;

ge::Routine PropsModule::Onload(const PirnEngine::EventMessagePtr&) {
    m_umengAppPlugin = std::dynamic_pointer_cast<PirnEngine::Native::UMengAppPlugin>(
        GetNativeComponent("UMengAppPlugin"));
    m_propsView = PirnEngine::HotFixedBaseView::Create<PropsView>(LoadWidget(kWidgetName));
    m_propsView->OnClose = ge::Action<>([this] { Close(); });
    co_await ge::NextFrame{};
}

void PropsModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    m_propsView.reset();
    UnloadWidget(kWidgetName);
}

void PropsModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void PropsModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent("openview_props");
    m_propsView->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_RIGHT, 0.4f, 27, 0.2f);
    // Cleared first, so a second wake-up without a callback drops the one from the wake-up before.
    m_closeCallback = nullptr;
    if (evt && evt->Check("closeCallback")) {
        // The pointer form of any_cast gives null for another type instead of throwing.
        if (const auto* callback = std::any_cast<ge::Action<>>(&evt->current()))
            m_closeCallback = *callback;
    }
}

void PropsModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    m_propsView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_RIGHT, 0.4f, nullptr, 1, 0.0f);
    // Taken before it runs: a callback that wakes this module again keeps
    // whatever the new wake-up gives.
    ge::Action<> callback = std::move(m_closeCallback);
    m_closeCallback = nullptr;
    if (callback)
        callback();
}

void PropsModule::Close() {
    Post(CreateModuleSleepEvent(kModuleName));
}

}  // namespace RareDaros::Quillory::Props
