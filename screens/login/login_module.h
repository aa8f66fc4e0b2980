#pragma once
// The start module. Until the screens after it exist, its wake-up does the
// native start-up work only: the analytics bridge is started and the device
// signed in, and the splash screen hidden.

#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"

namespace RareDaros::Quillory::Login {

class LoginModule : public ge::Object,
                    public PirnEngine::NetHotfixedObject,
                    public PirnEngine::IModule {
public:
    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;
};

}  // namespace RareDaros::Quillory::Login
