/*
 * Does the start-up work in a single wake-up and then leaves through the loading curtain. OnWakeUp
 * fills the clip cache, starts the music, calls the native components it finds and posts two
 * wake-ups. HandOver travels as an action inside the first of these messages and runs later, when
 * the curtain calls it. The module holds no state between these calls, so its other lifecycle
 * handlers have nothing to do.
 */
#include "screens/login/login_module.h"

#include <string>

#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"
#include "platform/native/splash_plugin.h"
#include "platform/native/umeng_app_plugin.h"

namespace RareDaros::Quillory::Login {

GE_REGISTER(LoginModule, "RareDaros.Quillory.Login.LoginModule").Implements("PirnEngine.IModule");

ge::Routine LoginModule::Onload(const PirnEngine::EventMessagePtr&) {
    // There is nothing to load, but the co_return is needed: it makes this function a coroutine
    // that can return a ge::Routine.
    co_return;
}

void LoginModule::OnUnload(const PirnEngine::EventMessagePtr&) {}

void LoginModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void LoginModule::OnWakeUp(const PirnEngine::EventMessagePtr&) {
    using namespace PirnEngine::Native;
    // The cache is filled before PlayBgm, which asks for one of these clips by name. A name that
    // is already cached is not loaded again, so a repeated wake-up costs only the lookups.
    for (const CachedClip& clip : kCachedClips) {
        if (!FindAudioClip(clip.name))
            CacheAudioClip(clip.name, ge::Resources::Load<ge::AudioClip>(clip.path));
    }
    PlayBgm("musicWai", true);
    // A build without one of these native parts still starts: the part is
    // named in the log and its step skipped.
    if (auto analytics =
            std::dynamic_pointer_cast<UMengAppPlugin>(GetNativeComponent("UMengAppPlugin"))) {
        // The bridge is initialised before the sign-in, which uses the device identifier as the
        // profile's id.
        analytics->Init();
        analytics->OnProfileSignIn(ge::SystemInfo::deviceUniqueIdentifier());
    } else {
        ge::Log::Warning("Login: no native component UMengAppPlugin; no sign-in");
    }
    if (auto splash = std::dynamic_pointer_cast<SplashPlugin>(GetNativeComponent("SplashPlugin"))) {
        splash->HideSplash();
    } else {
        ge::Log::Warning("Login: no native component SplashPlugin; no splash to hide");
    }
    ge::Log::Info("Login: woken");
    PirnEngine::EventMessagePtr curtain = CreateModuleWakeUpEvent("Loading");
    // The action calls a method of this module, so the module must still be loaded when the
    // curtain has faded in.
    curtain->emplace("showCompleteCallback", ge::Action<>(this, &LoginModule::HandOver));
    Post(curtain);
    Post(CreateModuleWakeUpEvent("UIEffect"));
}

void LoginModule::HandOver() {
    Post(CreateModuleSleepEvent("Login"));
    Post(CreateModuleWakeUpEvent("Hall", "login"));
}

void LoginModule::OnSleep(const PirnEngine::EventMessagePtr&) {}

}  // namespace RareDaros::Quillory::Login
