/*
 * Plays one music track and overlapping sound effects through two audio sources, which Load
 * creates as child objects. Calls by name look the clip up in the cache and hand it to the
 * overloads that take a clip, which drive the sources. The stored volumes are kept apart from what
 * the sources currently play at, so fades can move a source to 0 and still know where to return.
 * Sources are held by handles and tested before use, so a call without them leaves the audio
 * untouched.
 */
#include "framework/managers/audio_manager.h"

#include <algorithm>

#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/math.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/tween/shortcuts.h"

namespace PirnEngine {

GE_REGISTER(AudioManager, "PirnEngine.AudioManager")
    .Implements("PirnEngine.GBehavior")
    .Implements("PirnEngine.IAudioManager");

namespace {

constexpr float kBgmFadeIn = 0.5f;
constexpr float kPauseFade = 0.4f;

// Searches the active scene before the persistent one and returns the first listener met; null
// tells Load to add its own.
ge::AudioListener* FindListener(ge::Runtime& rt) {
    for (ge::Scene* scene : {&rt.activeScene(), &rt.dontDestroyScene()}) {
        for (ge::GameObject* root : scene->GetRootGameObjects()) {
            if (auto* l = root->GetComponentInChildren<ge::AudioListener>(false))
                return l;
        }
    }
    return nullptr;
}

}  // namespace

ge::AudioSource* AudioManager::MakeSource(const char* name) {
    ge::GameObject* go = ge::GameObject::Create(name, transform());
    go->transform()->SetLocalPosition({0, 0, 0});
    ge::AudioSource* source = go->AddComponent<ge::AudioSource>();
    source->SetPlayOnAwake(false);
    return source;
}

// Stored numbers are percentages: 70 reads as 0.7, and 250 is clamped to 1.
float AudioManager::ReadVolume(const char* key) {
    if (!ge::PlayerPrefs::HasKey(key))
        return 1;
    return ge::Mathf::Clamp01(static_cast<float>(ge::PlayerPrefs::GetInt(key)) / 100.0f);
}

void AudioManager::Load(ge::Behaviour*, const Senders&) {
    ge::AudioListener* listener = FindListener(runtime());
    if (!listener)
        listener = gameObject()->AddComponent<ge::AudioListener>();
    m_audioListener = listener;
    m_audioSourceBgm = MakeSource(kBgmSourceName);
    m_audioSourceSfx = MakeSource(kSfxSourceName);
    m_audioSourceSfxTransform = m_audioSourceSfx->transform();
    m_volomeBgm = ReadVolume(kBgmVolumeKey);
    m_volomeSfx = ReadVolume(kSfxVolumeKey);
    // The setters skip a missing source, so they have to run after both MakeSource calls for the
    // loaded volumes to be heard.
    SetMusicVolume(m_volomeBgm);
    SetSfxVolume(m_volomeSfx);
}

// ---- clips

void AudioManager::CacheAudioClip(const std::string& clipName, Clip clip) {
    clips[clipName] = std::move(clip);
}

void AudioManager::RemoveAudioClip(const std::string& clipName) {
    // Only the cache's share is dropped, so a source still holding the clip keeps it alive. An
    // unknown name is ignored.
    clips.erase(clipName);
}

IAudioManager::Clip AudioManager::FindAudioClip(const std::string& clipName) {
    auto it = clips.find(clipName);
    return it == clips.end() ? nullptr : it->second;
}

// ---- music

void AudioManager::PlayBgm(const std::string& bgmName, bool loop) {
    if (bgmName == m_bgmPlayingName)
        return;
    if (Clip clip = FindAudioClip(bgmName))
        PlayBgm(clip, loop);
    m_bgmPlayingName = bgmName;
}

// This overload leaves the current music name alone; only the overload taking a name records it.
void AudioManager::PlayBgm(const Clip& clip, bool loop) {
    ge::AudioSource* source = m_audioSourceBgm.get();
    if (!source)
        return;
    // Silence comes first so that the fade climbs from 0 instead of from the level left by earlier
    // music.
    source->SetVolume(0);
    m_tweenBgm = ge::DOFade(source, m_volomeBgm, kBgmFadeIn);
    source->SetClip(clip);
    source->Play();
    source->SetLoop(loop);
}

void AudioManager::StopBgm() {
    // Forgetting the name lets the same track be started again, since PlayBgm returns early on a
    // matching name.
    m_bgmPlayingName.clear();
    if (ge::AudioSource* source = m_audioSourceBgm.get()) {
        source->Stop();
        source->SetClip(nullptr);
    }
}

// ---- sound effects

void AudioManager::PlaySfx(const std::string& sfxName) {
    PlaySfx(sfxName, ge::Vector3::zero());
}

void AudioManager::PlaySfx(const std::string& sfxName, ge::Vector3 worldPosition) {
    if (Clip clip = FindAudioClip(sfxName))
        PlaySfx(clip, worldPosition, 1);
}

void AudioManager::PlaySfx(const std::string& sfxName, float volumeScale) {
    if (Clip clip = FindAudioClip(sfxName))
        PlaySfx(clip, ge::Vector3::zero(), volumeScale);
}

void AudioManager::PlaySfx(const Clip& clip, float volumeScale) {
    PlaySfx(clip, ge::Vector3::zero(), volumeScale);
}

// The other PlaySfx overloads end here, so this is the one place that checks for a missing source
// or clip. The source is moved before the shot so that the sound starts at the requested position.
void AudioManager::PlaySfx(const Clip& clip, ge::Vector3 worldPosition, float volumeScale) {
    ge::AudioSource* source = m_audioSourceSfx.get();
    if (!source || !clip)
        return;
    if (ge::Transform* t = m_audioSourceSfxTransform.get())
        t->SetPosition(worldPosition);
    source->PlayOneShot(clip, volumeScale);
}

void AudioManager::PlaySfxWithoutOverlay(const std::string& sfxName) {
    // A linear search over a vector keeps request order: asking for "a", "b", "a" in one frame
    // plays "a" then "b".
    if (std::find(m_withoutOverlaySfxClips.begin(), m_withoutOverlaySfxClips.end(), sfxName) ==
        m_withoutOverlaySfxClips.end())
        m_withoutOverlaySfxClips.push_back(sfxName);
}

void AudioManager::LateUpdate() {
    if (m_withoutOverlaySfxClips.empty())
        return;
    // Taken first: a sound's play must not change the list being walked.
    const std::vector<std::string> queued = std::move(m_withoutOverlaySfxClips);
    // A moved-from vector has unspecified contents, so it is cleared explicitly. Names queued
    // while the loop below plays wait for the next LateUpdate.
    m_withoutOverlaySfxClips.clear();
    for (const std::string& name : queued)
        PlaySfx(name, 1.0f);
}

// ---- mute, pause, resume

void AudioManager::Mute() {
    if (ge::AudioSource* s = m_audioSourceBgm.get())
        s->SetMute(true);
    if (ge::AudioSource* s = m_audioSourceSfx.get())
        s->SetMute(true);
}

void AudioManager::MuteBgm() {
    if (ge::AudioSource* s = m_audioSourceBgm.get())
        s->SetMute(true);
}

void AudioManager::ResumeBgm() {
    if (ge::AudioSource* s = m_audioSourceBgm.get())
        s->SetMute(false);
}

// Stored volumes stay unchanged here, which is how Resume knows what to fade back to.
void AudioManager::Pause() {
    ge::AudioSource* bgm = m_audioSourceBgm.get();
    ge::AudioSource* sfx = m_audioSourceSfx.get();
    if (!bgm || !sfx)
        return;
    m_tweenBgm = ge::DOFade(bgm, 0.0f, kPauseFade);
    ge::Handle<AudioManager> self(this);
    // Both fades last equally long, so the effect fade alone carries the completion step for the
    // two sources. The handle turns null if this component is destroyed before then, and the
    // callback does nothing.
    m_tweenSfx = ge::DOFade(sfx, 0.0f, kPauseFade).OnComplete([self] {
        if (!self)
            return;
        self->Mute();
        self->m_tweenBgm = ge::Tween();
        self->m_tweenSfx = ge::Tween();
    });
}

void AudioManager::Resume() {
    ge::AudioSource* bgm = m_audioSourceBgm.get();
    ge::AudioSource* sfx = m_audioSourceSfx.get();
    if (!bgm || !sfx)
        return;
    bgm->SetMute(false);
    sfx->SetMute(false);
    // The old fades must go before new ones start, or both would drive the same volume. Killing
    // without completing leaves the level where it is: a resume halfway through a pause climbs
    // from there.
    std::exchange(m_tweenBgm, ge::Tween()).Kill(false);
    std::exchange(m_tweenSfx, ge::Tween()).Kill(false);
    m_tweenBgm = ge::DOFade(bgm, m_volomeBgm, kPauseFade);
    m_tweenSfx = ge::DOFade(sfx, m_volomeSfx, kPauseFade);
}

// ---- settings

void AudioManager::SetMusicPriority(int value) {
    if (ge::AudioSource* s = m_audioSourceBgm.get())
        s->SetPriority(value);
}

void AudioManager::SetSfxPriority(int value) {
    if (ge::AudioSource* s = m_audioSourceSfx.get())
        s->SetPriority(value);
}

void AudioManager::SetMusicPitch(float value) {
    if (ge::AudioSource* s = m_audioSourceBgm.get())
        s->SetPitch(value);
}

void AudioManager::SetSfxPitch(float value) {
    if (ge::AudioSource* s = m_audioSourceSfx.get())
        s->SetPitch(value);
}

void AudioManager::SetMusicVolume(float value) {
    // The field is written before the source check, so GetVolomeBgm reports the new value even
    // without a source; Load later replaces it with the persisted one.
    m_volomeBgm = ge::Mathf::Clamp01(value);
    ge::AudioSource* s = m_audioSourceBgm.get();
    if (!s)
        return;
    s->SetVolume(value);
    if (value > 0 && s->mute())
        s->SetMute(false);
}

void AudioManager::SetSfxVolume(float value) {
    m_volomeSfx = ge::Mathf::Clamp01(value);
    if (ge::AudioSource* s = m_audioSourceSfx.get())
        s->SetVolume(value);
}

void AudioManager::SaveConfig() {
    // The cast drops the fraction: 0.555 is stored as 55 and comes back as 0.55.
    ge::PlayerPrefs::SetInt(kBgmVolumeKey, static_cast<int>(m_volomeBgm * 100.0f));
    ge::PlayerPrefs::SetInt(kSfxVolumeKey, static_cast<int>(m_volomeSfx * 100.0f));
}

}  // namespace PirnEngine
