#pragma once
// Music and sound effects by clip name, volumes and their persistence.
//
// The operations below are the ones the module facade forwards
// (HotfixedObject); they are declared here ahead of the audio manager, which
// overrides them all. Until it does, each throws ge::NotImplementedException
// naming itself. Clips are shared (the cache and the sources hold them).
// Main thread only.

#include <memory>
#include <string>

#include "framework/core/interfaces.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/math.h"

namespace ge {
class AudioClip;
}

namespace PirnEngine {

class IAudioManager : public IRuntimeManager {
public:
    using Clip = std::shared_ptr<ge::AudioClip>;

    virtual void LoadAudioClips(const std::string& /*pakcakgePath*/) { Missing("LoadAudioClips"); }
    virtual void PlayBgm(const std::string& /*bgmName*/, bool /*loop*/) { Missing("PlayBgm"); }
    virtual void PlayBgm(const Clip& /*clip*/, bool /*loop*/) { Missing("PlayBgm"); }
    virtual void PlaySfx(const std::string& /*sfxName*/) { Missing("PlaySfx"); }
    virtual void PlaySfxWithoutOverlay(const std::string& /*sfxName*/) {
        Missing("PlaySfxWithoutOverlay");
    }
    virtual void PlaySfx(const std::string& /*sfxName*/, ge::Vector3 /*worldPosition*/) {
        Missing("PlaySfx");
    }
    virtual void PlaySfx(const std::string& /*sfxName*/, float /*volumeScale*/) {
        Missing("PlaySfx");
    }
    virtual void PlaySfx(const Clip& /*clip*/, float /*volumeScale*/) { Missing("PlaySfx"); }
    virtual void PlaySfx(const Clip& /*clip*/, ge::Vector3 /*worldPosition*/,
                         float /*volumeScale*/) {
        Missing("PlaySfx");
    }
    virtual void CacheAudioClip(const std::string& /*clipName*/, Clip /*clip*/) {
        Missing("CacheAudioClip");
    }
    virtual void RemoveAudioClip(const std::string& /*clipName*/) { Missing("RemoveAudioClip"); }
    // The cached clip, or null.
    virtual Clip FindAudioClip(const std::string& /*clipName*/) { Missing("FindAudioClip"); }
    virtual void Mute() { Missing("Mute"); }
    virtual void MuteBgm() { Missing("MuteBgm"); }
    virtual void ResumeBgm() { Missing("ResumeBgm"); }
    virtual void Pause() { Missing("Pause"); }
    virtual void StopBgm() { Missing("StopBgm"); }
    virtual void Resume() { Missing("Resume"); }
    virtual void SetMusicPriority(int /*value*/) { Missing("SetMusicPriority"); }
    virtual void SetSfxPriority(int /*value*/) { Missing("SetSfxPriority"); }
    virtual void SetMusicPitch(float /*value*/) { Missing("SetMusicPitch"); }
    virtual void SetSfxPitch(float /*value*/) { Missing("SetSfxPitch"); }
    virtual void SetMusicVolume(float /*value*/) { Missing("SetMusicVolume"); }
    virtual void SetSfxVolume(float /*value*/) { Missing("SetSfxVolume"); }
    virtual void SaveConfig() { Missing("SaveConfig"); }
    // The stored volumes, 0 to 1.
    virtual float GetVolomeBgm() { Missing("GetVolomeBgm"); }
    virtual float GetVolomeSfx() { Missing("GetVolomeSfx"); }

private:
    [[noreturn]] static void Missing(const char* operation) {
        throw ge::NotImplementedException(std::string("IAudioManager.") + operation +
                                          " comes with the audio manager");
    }
};

}  // namespace PirnEngine
