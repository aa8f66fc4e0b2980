#pragma once
// The module "UIEffect": the overlay that shows a reward flying to its
// counter. Woken once at start-up and never put to sleep, it listens to
// "uieffect.coin" (five coins) and "uieffect.life" (one heart), each with
// "startPosition" and "endPosition" (ge::Vector3 local positions under the
// overlay's "Content", the origin when absent) and "callback" (a
// ge::Action<> run once at the flight's end, after the overlay closed).

#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"
#include "screens/uieffect/ui_effect_view.h"

namespace RareDaros::Quillory::UIEffect {

class UIEffectModule : public ge::Object,
                       public PirnEngine::NetHotfixedObject,
                       public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "UIEffect";
    static constexpr const char* kWidgetName = "UIEffectView";
    static constexpr const char* kCoinEvent = "uieffect.coin";
    static constexpr const char* kLifeEvent = "uieffect.life";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    UIEffectView* view() const { return m_uiEffectView.get(); }

private:
    void OnCoinEffectEvent(const PirnEngine::EventMessagePtr& evt);
    void OnLifeEffectEvent(const PirnEngine::EventMessagePtr& evt);

    std::unique_ptr<UIEffectView> m_uiEffectView;
    ge::Connection m_coinConnection;
    ge::Connection m_lifeConnection;
};

}  // namespace RareDaros::Quillory::UIEffect
