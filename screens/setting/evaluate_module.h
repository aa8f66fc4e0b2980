#pragma once
// The module "Evaluate": the rating panel. The first answer ever ("like"
// or "unlike") is stored under "KEY_EVALUATE_TYPE" and sent to analytics
// once; later answers only switch the page. The waking "callback" runs
// once when the panel sleeps.

#include <memory>
#include <string>

#include "framework/modules/module.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"
#include "platform/native/umeng_app_plugin.h"
#include "screens/setting/evaluate_view.h"

namespace RareDaros::Quillory::Evaluate {

class EvaluateModule : public ge::Object,
                       public PirnEngine::NetHotfixedObject,
                       public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "Evaluate";
    static constexpr const char* kWidgetName = "EvaluateView";
    static constexpr const char* KEY_EVALUATE_TYPE = "KEY_EVALUATE_TYPE";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

private:
    void Answer(const std::string& type);

    std::unique_ptr<EvaluateView> m_evaluateView;
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
    ge::Action<> m_callback;
};

}  // namespace RareDaros::Quillory::Evaluate
