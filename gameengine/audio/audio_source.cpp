/*
 * Keeps the play state of a sound source and turns requests into calls on AudioSystem, which holds
 * the voices. Play only marks the source and queues it; the voice starts when the system flushes
 * its queue, and VoiceEnded brings the end of a voice back here. playing_ and pending_ describe
 * the clip alone, while voices_ counts one-shots too, so calls that act on running voices are
 * skipped when it is zero.
 */
#include "gameengine/audio/audio_source.h"

#include <algorithm>
#include <string>

#include "gameengine/audio/audio_clip.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"

namespace ge {

GE_REGISTER(AudioSource, "ge.AudioSource");
GE_REGISTER(AudioListener, "ge.AudioListener");

bool AudioSource::CanPlay(const char* call) const {
    if (isActiveAndEnabled())
        return true;
    Log::Warning(std::string(call) + ": the audio source on '" + name() +
                 "' is disabled or its object inactive");
    return false;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_)
        return;
    clip_ = std::move(clip);
    if (!playing_ && !pending_)
        return;
    // The queue still holds an entry for this source; Flush passes over it once pending_ is false.
    // One-shots play on.
    pending_ = false;
    playing_ = false;
    if (voices_ > 0)
        AudioSystem::Get().StopVoices(*this, true);
}

void AudioSource::Play() {
    if (!CanPlay("AudioSource.Play"))
        return;
    if (!clip_) {
        Log::Warning("AudioSource.Play: the audio source on '" + name() + "' has no clip");
        return;
    }
    AudioSystem& system = AudioSystem::Get();
    if (voices_ > 0) {
        // Ending the old main voice makes VoiceEnded clear playing_, so this must come before
        // playing_ is set. One-shots held by an earlier Pause resume too, as paused_ covers the
        // whole source.
        system.StopVoices(*this, true);
        system.PauseVoices(*this, false);
    }
    playing_ = true;
    paused_ = false;
    // A second Play in the same frame finds pending_ set and adds no second entry.
    if (!pending_) {
        pending_ = true;
        system.QueueStart(*this);
    }
}

void AudioSource::Stop() {
    pending_ = false;
    playing_ = false;
    paused_ = false;
    if (voices_ > 0)
        AudioSystem::Get().StopVoices(*this, false);
}

void AudioSource::Pause() {
    // A clip waiting to start has no voice yet; paused_ is kept and StartMain pauses the voice as
    // it starts.
    if (!playing_ && voices_ == 0)
        return;
    paused_ = true;
    if (voices_ > 0)
        AudioSystem::Get().PauseVoices(*this, true);
}

void AudioSource::UnPause() {
    if (!paused_)
        return;
    paused_ = false;
    if (voices_ > 0)
        AudioSystem::Get().PauseVoices(*this, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!CanPlay("AudioSource.PlayOneShot"))
        return;
    if (!clip) {
        Log::Warning("AudioSource.PlayOneShot: no clip given to the audio source on '" + name() +
                     "'");
        return;
    }
    AudioSystem::Get().StartOneShot(*this, clip, std::max(0.0f, volumeScale));
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voices_ > 0)
        AudioSystem::Get().ApplyVolume(*this);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (voices_ > 0)
        AudioSystem::Get().ApplyVolume(*this);
}

void AudioSource::SetLoop(bool loop) {
    if (loop_ == loop)
        return;
    loop_ = loop;
    if (voices_ > 0)
        AudioSystem::Get().ApplyLoop(*this);
}

void AudioSource::SetPriority(int priority) {
    // Voices copy the priority when they start, so a change counts for later sounds only.
    priority_ = std::clamp(priority, 0, 256);
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_)
        Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::VoiceEnded(bool main, bool natural) {
    if (!main)
        return;
    // A pass started without mixer looping starts over here if loop was turned on meanwhile;
    // StartMain clears playing_ if it finds no voice.
    if (natural && playing_ && loop_ && isActiveAndEnabled()) {
        AudioSystem::Get().StartMain(*this);
        return;
    }
    playing_ = false;
}

float AudioListener::volume() {
    return AudioSystem::Get().masterVolume();
}

void AudioListener::SetVolume(float volume) {
    AudioSystem::Get().SetMasterVolume(volume);
}

}  // namespace ge
