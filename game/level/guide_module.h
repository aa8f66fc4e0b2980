#pragma once
// The module "Guide", the tutorial overlay, as far as its wakers need it
// now: it shows no page. Every wake-up puts the module back to sleep at
// once (a queued sleep of "Guide"), and the sleep runs, once, the
// "callback" (a ge::Action<>) the wake-up carried, so a screen that waits
// for a tutorial page to close goes on. The wake-ups "start.add5",
// "start.superEmit" and "level1" carry no callback and none is read.
//
// Main thread only, like every module.

#include "framework/modules/module.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"

namespace RareDaros::Quillory::Guide {

class GuideModule : public ge::Object,
                    public PirnEngine::NetHotfixedObject,
                    public PirnEngine::IModule {
public:
    static constexpr const char* kModule = "Guide";
    static constexpr const char* kCallback = "callback";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

private:
    ge::Action<> guideCallback_;
};

}  // namespace RareDaros::Quillory::Guide
