#pragma once
// AudioManager: music and sound effects by clip name (registered as
// "PirnEngine.AudioManager", a component on the engine's object, in the
// locator slot `audioManager`).
//
// Load finds the scene's audio listener (or adds one to this object), makes
// two child objects with an audio source each, "audiomanager_bgnaudiosource"
// for music and "audiomanager_sfxaudiosource" for sound effects, and applies
// the persisted volumes.
//
// - Clips are found by name in a cache that game code fills
//   (CacheAudioClip); a name without a clip plays nothing.
// - PlayBgm(name) does nothing while that name is the current music; a
//   name without a clip still becomes the current name. Music fades in from
//   0 to the music volume over 0.5 s.
// - Sound effects play once on the effect source, overlapping; without a
//   position the source first moves to the world origin.
//   PlaySfxWithoutOverlay queues a name once per frame; the queue plays in
//   this component's LateUpdate in request order, at scale 1.
// - Volumes are 0..1 as stored; SetMusicVolume/SetSfxVolume store the value
//   clamped and hand the source the value as given (the source clamps);
//   a music volume above 0 unmutes a muted music source, an effect volume
//   never unmutes. They reach the preference store only through SaveConfig:
//   "audiomanager_volome_bgm" and "audiomanager_volome_sfx" hold the volume
//   times 100, truncated, as integers; absent keys read as 1, stored values
//   as value / 100 clamped to 0..1.
// - Pause fades both sources to 0 over 0.4 s, then mutes both; Resume
//   unmutes both, drops the running fades (and so a pending mute) and fades
//   back to the volumes over 0.4 s. Fades use the tween default ease.
// Main thread only. Operations before Load find no sources and do nothing.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/managers/i_audio_manager.h"
#include "gameengine/audio/audio_source.h"
#include "gameengine/tween/tween.h"

namespace PirnEngine {

class AudioManager final : public GBehavior, public IAudioManager {
public:
    AudioManager() = default;

    static constexpr const char* kBgmVolumeKey = "audiomanager_volome_bgm";
    static constexpr const char* kSfxVolumeKey = "audiomanager_volome_sfx";
    static constexpr const char* kBgmSourceName = "audiomanager_bgnaudiosource";
    static constexpr const char* kSfxSourceName = "audiomanager_sfxaudiosource";

    void Load(ge::Behaviour* rootBehavior, const Senders& senders) override;
    void UnLoad() override {}

    void LoadAudioClips(const std::string&) override {}
    void PlayBgm(const std::string& bgmName, bool loop) override;
    void PlayBgm(const Clip& clip, bool loop) override;
    void PlaySfx(const std::string& sfxName) override;
    void PlaySfxWithoutOverlay(const std::string& sfxName) override;
    void PlaySfx(const std::string& sfxName, ge::Vector3 worldPosition) override;
    void PlaySfx(const std::string& sfxName, float volumeScale) override;
    void PlaySfx(const Clip& clip, float volumeScale) override;
    void PlaySfx(const Clip& clip, ge::Vector3 worldPosition, float volumeScale) override;
    void CacheAudioClip(const std::string& clipName, Clip clip) override;
    void RemoveAudioClip(const std::string& clipName) override;
    Clip FindAudioClip(const std::string& clipName) override;
    void Mute() override;
    void MuteBgm() override;
    void ResumeBgm() override;
    void Pause() override;
    void StopBgm() override;
    void Resume() override;
    void SetMusicPriority(int value) override;
    void SetSfxPriority(int value) override;
    void SetMusicPitch(float value) override;
    void SetSfxPitch(float value) override;
    void SetMusicVolume(float value) override;
    void SetSfxVolume(float value) override;
    void SaveConfig() override;
    float GetVolomeBgm() override { return m_volomeBgm; }
    float GetVolomeSfx() override { return m_volomeSfx; }

    // ---- reading the state (tests)
    const std::string& bgmPlayingName() const { return m_bgmPlayingName; }
    ge::AudioSource* bgmSource() const { return m_audioSourceBgm.get(); }
    ge::AudioSource* sfxSource() const { return m_audioSourceSfx.get(); }
    ge::AudioListener* listener() const { return m_audioListener.get(); }
    const std::vector<std::string>& queuedSfx() const { return m_withoutOverlaySfxClips; }

protected:
    void LateUpdate() override;

private:
    ge::AudioSource* MakeSource(const char* name);
    static float ReadVolume(const char* key);

    std::unordered_map<std::string, Clip> clips;
    ge::Handle<ge::AudioSource> m_audioSourceBgm;
    ge::Handle<ge::AudioSource> m_audioSourceSfx;
    ge::Handle<ge::AudioListener> m_audioListener;
    ge::Handle<ge::Transform> m_audioSourceSfxTransform;
    std::vector<std::string> m_withoutOverlaySfxClips;
    std::string m_bgmPlayingName;
    float m_volomeBgm = 1;
    float m_volomeSfx = 1;
    ge::Tween m_tweenBgm;
    ge::Tween m_tweenSfx;
};

}  // namespace PirnEngine
