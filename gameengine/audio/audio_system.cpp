/*
 * Plays sounds on SDL_mixer channels and keeps a Voice record for each one that sounds. Starts
 * queued by sources wait in pending_ until Flush at the end of the frame; StartMain then picks the
 * stream or a channel from Allocate, and StartVoice fills the slot and plays. When a sound ends,
 * the mixer's callback goes through Hook and Notify, which posts Finished to the main thread, and
 * EndVoice frees the slot and tells the source. A generation counter per slot tells a current
 * report from one about a sound already halted or replaced.
 */
#include "gameengine/audio/audio_system.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "gameengine/audio/audio_clip.h"
#include "gameengine/audio/audio_source.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace ge {

// SDL_mixer reports finished channels through one process-wide function
// without a context pointer, so the system holding the mixer is kept here.
struct AudioSystem::Hook {
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static AudioSystem*& Owner() {
        static AudioSystem* owner = nullptr;
        return owner;
    }
    static void SDLCALL ChannelFinished(int channel) {
        std::lock_guard lock(Mutex());
        if (AudioSystem* owner = Owner())
            owner->Notify(channel);
    }
    // The music callback carries no channel number, so the stream's slot index stands in for one
    // and both kinds of report share Notify.
    static void SDLCALL MusicFinished() {
        std::lock_guard lock(Mutex());
        if (AudioSystem* owner = Owner())
            owner->Notify(owner->stream_);
    }
};

namespace {

// Maps 0..1 to SDL_mixer's 0..128, clamped and rounded: 0.5 gives 64, 0.3 gives 38 (from 38.4),
// and 1.5 gives 128.
int MixerLevel(float level) {
    return static_cast<int>(std::lround(std::clamp(level, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

AudioSystem::AudioSystem() : runtime_(Runtime::Require()) {
    token_ = runtime_.AddSystem(FramePhase::EndOfFrame, [this] { Flush(); });
}

AudioSystem::~AudioSystem() {
    runtime_.RemoveSystem(token_);
    Close();
}

AudioSystem& AudioSystem::Get() {
    return Runtime::Require().Service<AudioSystem>();
}

void AudioSystem::Configure(AudioSettings settings) {
    if (tried_) {
        Log::Warning("AudioSystem.Configure: the mixer has already opened; the settings stay");
        return;
    }
    settings.frequency = std::max(settings.frequency, 8000);
    settings.voices = std::max(settings.voices, 1);
    settings.bufferFrames = std::max(settings.bufferFrames, 64);
    settings_ = std::move(settings);
}

bool AudioSystem::EnsureOpen() {
    if (tried_)
        return open_;
    // Set before the attempt, so a failed open is final: later calls return false at once instead
    // of trying the device again for every sound.
    tried_ = true;
    {
        std::lock_guard lock(Hook::Mutex());
        if (Hook::Owner()) {
            Log::Error("audio: another runtime holds the mixer; this one stays silent");
            return false;
        }
    }
    std::string error;
    auto attempt = [&](const std::string& driver) {
        if (!driver.empty())
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
        const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        // Only this open is meant to use the forced driver.
        if (!driver.empty())
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!ok) {
            error = SDL_GetError();
            return false;
        }
        // The last argument, 0, allows no change of format, so SDL converts for the device and the
        // mixer runs at the requested rate in 16-bit stereo.
        if (Mix_OpenAudioDevice(settings_.frequency, AUDIO_S16SYS, 2, settings_.bufferFrames,
                                nullptr, 0) != 0) {
            error = Mix_GetError();
            // Undoes the init above, so that the next attempt starts the audio subsystem anew and
            // can choose another driver.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };
    bool ok = attempt(settings_.driver);
    if (!ok && settings_.driver != "dummy") {
        Log::Warning("audio: no sound device (" + error + "); playing on the dummy driver");
        ok = attempt("dummy");
    }
    if (!ok) {
        Log::Error("audio: the mixer could not open (" + error + "); sounds stay silent");
        return false;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        Log::Warning(std::string("audio: no OGG support (") + Mix_GetError() + ")");
    const int voices = Mix_AllocateChannels(settings_.voices);
    // One slot more than the channels: with 32 voices the vector has 33 slots and stream_ is 32, a
    // number that is no mixer channel. Code that handles a slot compares with stream_ to choose
    // between the music and the channel calls.
    voices_.assign(static_cast<size_t>(std::max(voices, 0)) + 1, std::nullopt);
    stream_ = static_cast<int>(voices_.size()) - 1;
    // Atomic because the main thread raises the counters while the mixer thread reads them in
    // Notify.
    generations_ = std::make_unique<std::atomic<uint32_t>[]>(voices_.size());
    Mix_MasterVolume(MixerLevel(masterVolume_));
    driver_ = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
    open_ = true;
    {
        std::lock_guard lock(Hook::Mutex());
        // Published only after voices_ and generations_ have their size, since a callback reads
        // both as soon as it finds an owner.
        Hook::Owner() = this;
    }
    Mix_ChannelFinished(&Hook::ChannelFinished);
    Mix_HookMusicFinished(&Hook::MusicFinished);
    Log::Info("audio: mixer open on '" + driver_ + "' with " + std::to_string(stream_) + " voices");
    return true;
}

void AudioSystem::Close() {
    if (!open_)
        return;
    {
        // Once this returns no mixer thread callback can still be reading
        // this object.
        std::lock_guard lock(Hook::Mutex());
        if (Hook::Owner() == this)
            Hook::Owner() = nullptr;
    }
    // The callbacks go before the halts, which would otherwise report every stopped channel.
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    voices_.clear();
    stream_ = -1;
    pending_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
    driver_.clear();
}

void AudioSystem::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_)
        return;
    Mix_MasterVolume(MixerLevel(masterVolume_));
    // The stream's level has the master volume multiplied in, so it must be computed again here;
    // channels follow Mix_MasterVolume by themselves.
    if (voices_[static_cast<size_t>(stream_)])
        SetMixerVolume(stream_, *voices_[static_cast<size_t>(stream_)]);
}

int AudioSystem::voiceCount() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](auto& v) { return v.has_value(); }));
}

// ---- voices

void AudioSystem::QueueStart(AudioSource& source) {
    // Held as a handle because the source may be destroyed before the end of the frame; Flush then
    // gets null and passes over it.
    pending_.emplace_back(&source);
}

void AudioSystem::Flush() {
    CheckStreamEnd();
    if (pending_.empty())
        return;
    std::vector<Handle<AudioSource>> queue;
    // The queue is emptied before any start, so a source queued during the loop waits for the next
    // flush and cannot disturb the iteration.
    queue.swap(pending_);
    for (auto& handle : queue) {
        AudioSource* source = handle.get();
        if (!source || !source->pending_)
            continue;
        source->pending_ = false;
        StartMain(*source);
    }
}

// Starts the source's clip on the free stream if it is a streamed one, else decoded on a channel.
// On failure it clears playing_, which Play had set ahead of the actual start. VoiceEnded also
// calls it directly to repeat a clip, without waiting for Flush.
bool AudioSystem::StartMain(AudioSource& source) {
    const std::shared_ptr<AudioClip> clip = source.clip_;
    int channel = -1;
    if (EnsureOpen() && clip && !clip->empty()) {
        if (clip->streamed() && !voices_[static_cast<size_t>(stream_)])
            channel = stream_;
        else if (clip->chunk())
            channel = Allocate(source.priority_);
    }
    if (channel < 0 || !StartVoice(channel, source, clip, true, 1, source.loop_)) {
        source.playing_ = false;
        return false;
    }
    if (source.paused_)
        PauseVoices(source, true);
    return true;
}

bool AudioSystem::StartOneShot(AudioSource& source, const std::shared_ptr<AudioClip>& clip,
                               float scale) {
    // One-shots use the decoded copy even of a streamed clip, leaving the stream to main clips; an
    // empty clip has no copy and ends here.
    if (!EnsureOpen() || !clip->chunk())
        return false;
    const int channel = Allocate(source.priority_);
    return channel >= 0 && StartVoice(channel, source, clip, false, scale, false);
}

// Returns a free channel, or frees one by ending the least important voice, or -1 if all are more
// important than the request. With voices at 0, 128 and 200, a request at 128 takes the one at
// 200; with all at 100 it gets -1. The stream's slot lies past the loop's end and is not
// considered.
int AudioSystem::Allocate(int priority) {
    const size_t channels = static_cast<size_t>(stream_);
    for (size_t c = 0; c < channels; ++c) {
        if (!voices_[c])
            return static_cast<int>(c);
    }
    int victim = -1;
    for (size_t c = 0; c < channels; ++c) {
        const Voice& v = *voices_[c];
        if (v.priority < priority)
            continue;
        const Voice* best = victim < 0 ? nullptr : &*voices_[static_cast<size_t>(victim)];
        // Equal priorities fall back on order, which rises with each start, so the lower value is
        // the older sound.
        if (!best || v.priority > best->priority ||
            (v.priority == best->priority && v.order < best->order)) {
            victim = static_cast<int>(c);
        }
    }
    if (victim >= 0)
        EndVoice(victim, false);
    return victim;
}

bool AudioSystem::StartVoice(int channel, AudioSource& source, std::shared_ptr<AudioClip> clip,
                             bool main, float scale, bool loop) {
    const size_t c = static_cast<size_t>(channel);
    Voice voice;
    voice.source = &source;
    voice.main = main;
    voice.scale = scale;
    voice.priority = source.priority_;
    voice.clip = std::move(clip);
    // The voice keeps the value the counter has after the increment. If it was 4, both are now 5,
    // and a report read while this sound plays carries 5 and matches in Finished.
    voice.generation = generations_[c].fetch_add(1) + 1;
    voice.order = nextOrder_++;
    voice.mixerLoops = loop;
    voice.startedMs = SDL_GetTicks();
    voices_[c] = std::move(voice);
    const Voice& v = *voices_[c];
    // Set before playing, so the first samples do not sound at the level left by the slot's
    // previous voice.
    SetMixerVolume(channel, v);
    // A loop count of -1 repeats without end and 0 plays once. Both calls return a negative value
    // on failure, though Mix_PlayChannel returns the channel on success.
    const bool failed = channel == stream_
                            ? Mix_PlayMusic(v.clip->music(), loop ? -1 : 0) < 0
                            : Mix_PlayChannel(channel, v.clip->chunk(), loop ? -1 : 0) < 0;
    if (failed) {
        Log::Error("audio: the mixer refused to play '" + v.clip->name() + "': " + Mix_GetError());
        voices_[c].reset();
        return false;
    }
    // Counted only once the sound plays; EndVoice takes it off again.
    ++source.voices_;
    return true;
}

void AudioSystem::EndVoice(int channel, bool natural) {
    const size_t c = static_cast<size_t>(channel);
    if (!voices_[c])
        return;
    // The slot is emptied before the source is told, because VoiceEnded may call StartMain, which
    // can then take this same slot. The local copy keeps the clip alive through the halt.
    Voice voice = std::move(*voices_[c]);
    voices_[c].reset();
    if (!natural) {
        // The halt reports this channel too; a new generation marks that
        // report as stale.
        generations_[c].fetch_add(1);
        if (channel == stream_)
            Mix_HaltMusic();
        else
            Mix_HaltChannel(channel);
    }
    if (AudioSource* source = voice.source.get()) {
        --source->voices_;
        source->VoiceEnded(voice.main, natural);
    }
}

void AudioSystem::StopVoices(AudioSource& source, bool mainOnly) {
    for (size_t c = 0; c < voices_.size(); ++c) {
        if (voices_[c] && voices_[c]->source.Is(&source) && (!mainOnly || voices_[c]->main))
            EndVoice(static_cast<int>(c), false);
    }
}

void AudioSystem::PauseVoices(AudioSource& source, bool pause) {
    const uint32_t now = SDL_GetTicks();
    for (size_t c = 0; c < voices_.size(); ++c) {
        if (!voices_[c] || !voices_[c]->source.Is(&source))
            continue;
        Voice& v = *voices_[c];
        const bool paused = v.pauseStartMs != 0;
        const bool stream = static_cast<int>(c) == stream_;
        if (pause && !paused) {
            if (stream)
                Mix_PauseMusic();
            else
                Mix_Pause(static_cast<int>(c));
            // A pause at tick 0 is stored as 1, since 0 means not paused.
            v.pauseStartMs = std::max(now, 1u);
        } else if (!pause && paused) {
            if (stream)
                Mix_ResumeMusic();
            else
                Mix_Resume(static_cast<int>(c));
            v.pausedMs += now - v.pauseStartMs;
            v.pauseStartMs = 0;
        }
    }
}

void AudioSystem::SetMixerVolume(int channel, const Voice& voice) const {
    const AudioSource* source = voice.source.get();
    // The product may exceed 1, as the volume scale has no upper limit: volume 0.5 at scale 3
    // gives 1.5, which MixerLevel cuts to full level. A source that is gone counts as muted.
    const float level = !source || source->mute_ ? 0.0f : source->volume_ * voice.scale;
    // The mixer's master volume leaves the music stream alone.
    if (channel == stream_)
        Mix_VolumeMusic(MixerLevel(level * masterVolume_));
    else
        Mix_Volume(channel, MixerLevel(level));
}

uint32_t AudioSystem::PlayedMs(const Voice& voice, uint32_t now) {
    // Started at 1000, with 500 ms of finished pauses and a pause open since 4000, a voice at tick
    // 5000 has played 4000 - 500 - 1000 = 2500 ms. Unsigned subtraction stays right when the tick
    // counter wraps.
    uint32_t played = now - voice.startedMs - voice.pausedMs;
    if (voice.pauseStartMs != 0)
        played -= now - voice.pauseStartMs;
    return played;
}

void AudioSystem::CheckStreamEnd() {
    if (stream_ < 0)
        return;
    const auto& voice = voices_[static_cast<size_t>(stream_)];
    if (!voice || voice->endAtMs == 0 || PlayedMs(*voice, SDL_GetTicks()) < voice->endAtMs)
        return;
    // EndVoice does not halt a voice that ended naturally, so the halt is done here, with the
    // counter raised first to make its report stale.
    generations_[static_cast<size_t>(stream_)].fetch_add(1);
    Mix_HaltMusic();
    EndVoice(stream_, true);
}

void AudioSystem::ApplyVolume(AudioSource& source) {
    for (size_t c = 0; c < voices_.size(); ++c) {
        if (voices_[c] && voices_[c]->source.Is(&source))
            SetMixerVolume(static_cast<int>(c), *voices_[c]);
    }
}

void AudioSystem::ApplyLoop(AudioSource& source) {
    for (size_t c = 0; c < voices_.size(); ++c) {
        if (!voices_[c] || !voices_[c]->source.Is(&source) || !voices_[c]->main)
            continue;
        // A single pass that should loop starts over when it ends (Finished).
        Voice& v = *voices_[c];
        if (!v.mixerLoops)
            continue;
        const int channel = static_cast<int>(c);
        // Looping is wanted again before the pass is over, so the planned end is cancelled and the
        // mixer's endless loop carries on.
        if (source.loop_) {
            if (channel == stream_)
                v.endAtMs = 0;
            else
                Mix_ExpireChannel(channel, -1);
            continue;
        }
        // The mixer cannot stop looping; it is told when this pass ends, or
        // for the stream, which has no such timer, the end of the frame
        // looks (CheckStreamEnd).
        const uint32_t lengthMs =
            std::max(1u, static_cast<uint32_t>(std::lround(v.clip->length() * 1000)));
        const uint32_t played = PlayedMs(v, SDL_GetTicks());
        // With a 3000 ms clip that has played 7000 ms, two passes are complete: the stream is to
        // end at (2 + 1) * 3000 = 9000 ms of play time, while a channel expires 3000 - 1000 = 2000
        // ms from now.
        if (channel == stream_)
            v.endAtMs = std::max(1u, (played / lengthMs + 1) * lengthMs);
        else
            Mix_ExpireChannel(channel, static_cast<int>(lengthMs - played % lengthMs));
    }
}

// ---- reports from the mixer

void AudioSystem::Notify(int channel) {
    if (channel < 0 || static_cast<size_t>(channel) >= voices_.size())
        return;
    // Read now, not in the posted call, so the report stays tied to the sound that ended even if
    // the slot is reused before the main thread runs it.
    const uint32_t generation = generations_[static_cast<size_t>(channel)].load();
    AudioSystem* self = this;
    runtime_.Post([self, channel, generation] { self->Finished(channel, generation); });
}

void AudioSystem::Finished(int channel, uint32_t generation) {
    // Close empties voices_, so a report still waiting at that time is dropped here.
    if (channel < 0 || static_cast<size_t>(channel) >= voices_.size())
        return;
    const auto& voice = voices_[static_cast<size_t>(channel)];
    if (voice && voice->generation == generation)
        EndVoice(channel, true);
}

}  // namespace ge
