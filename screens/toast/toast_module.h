#pragma once
// The module "Toast": shows the wake-up's stringValue as a toast, unchanged
// (senders pass finished text). It sleeps itself once the last toast has
// faded; the module manager drops wake-ups that reach it while it is awake,
// so one toast plays at a time. A wake-up without text starts no toast and
// so would never end that way: it puts the module back to sleep at once,
// and later toasts still show.

#include <memory>

#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "screens/toast/toast_view.h"

namespace RareDaros::Quillory::Toast {

class ToastModule : public ge::Object,
                    public PirnEngine::HotfixedObject,
                    public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "Toast";
    static constexpr const char* kWidgetName = "ToastView";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    ToastView* view() const { return m_view.get(); }

private:
    std::unique_ptr<ToastView> m_view;
};

}  // namespace RareDaros::Quillory::Toast
