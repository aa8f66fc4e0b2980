#pragma once
// The module "Props": the booster description panel that the pre-level and
// loss popups open from their description button. The opener slides itself
// out and passes "closeCallback" (an action without arguments; a value of
// another type counts as none), which runs once whenever the module goes
// to sleep, so the opener always gets its view back.

#include <memory>

#include "framework/modules/module.h"
#include "game/props/props_view.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"
#include "platform/native/umeng_app_plugin.h"

namespace RareDaros::Quillory::Props {

class PropsModule : public ge::Object,
                    public PirnEngine::NetHotfixedObject,
                    public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "Props";
    static constexpr const char* kWidgetName = "PropsDescriptionView";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

private:
    void Close();

    std::unique_ptr<PropsView> m_propsView;
    ge::Action<> m_closeCallback;
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
};

}  // namespace RareDaros::Quillory::Props
