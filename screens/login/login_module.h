#pragma once
// The start module. Its wake-up does the native start-up work (the
// analytics bridge is started and the device signed in, the splash screen
// hidden, the clips of kCachedClips cached and the map's music started),
// then hands over to the map through the loading curtain: it wakes
// "Loading" with the hand-over as the curtain's callback, and "UIEffect";
// once the curtain is opaque the hand-over puts "Login" to sleep and wakes
// "Hall" with "login". It shows no screen of its own.

#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"

namespace RareDaros::Quillory::Login {

class LoginModule : public ge::Object,
                    public PirnEngine::NetHotfixedObject,
                    public PirnEngine::IModule {
public:
    // The clips cached at the wake-up for the whole run, each unless a clip
    // of its name is cached already: the map plays "musicWai", the pre-level
    // popup "uiOpen", the templates' button sounds "click".
    struct CachedClip {
        const char* name;
        const char* path;
    };
    static constexpr CachedClip kCachedClips[] = {
        {"click", "Audios/gameSound/buttonClick"},
        {"musicWai", "Audios/bgMusic/musicWai"},
        {"uiOpen", "Audios/gameSound/uiOpen"},
    };

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    // The curtain's callback: sleeps "Login", wakes "Hall" with "login".
    void HandOver();
};

}  // namespace RareDaros::Quillory::Login
