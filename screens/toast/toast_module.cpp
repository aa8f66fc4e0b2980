/*
 * Connects module events to the toast view: loading creates the view, a wake-up passes its text
 * on, and sleep closes it. The view asks for that sleep itself when its last item ends.
 */
#include "screens/toast/toast_module.h"

#include "framework/events/event_message.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/routine.h"

namespace RareDaros::Quillory::Toast {

GE_REGISTER(ToastModule, "RareDaros.Quillory.Toast.ToastModule").Implements("PirnEngine.IModule");

ge::Routine ToastModule::Onload(const PirnEngine::EventMessagePtr&) {
    m_view = PirnEngine::HotFixedBaseView::Create<ToastView>(LoadWidget(kWidgetName));
    co_await ge::NextFrame{};
}

void ToastModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    // The view goes before the widget it was created on.
    m_view.reset();
    UnloadWidget(kWidgetName);
}

void ToastModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void ToastModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    if (!evt || evt->stringValue.empty()) {
        Post(CreateModuleSleepEvent(kModuleName));
        return;
    }
    m_view->ToastText(evt->stringValue);
}

void ToastModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    // The view exists only between Onload and OnUnload.
    if (m_view)
        m_view->Close();
}

}  // namespace RareDaros::Quillory::Toast
