#pragma once
// The runtime's mixer: SDL2_mixer, opened once per runtime on first use (a
// clip load or a play) and closed when the runtime shuts down. Its channels
// are the voices that sound at once; audio sources play through them.
//
// Where there is no sound device the mixer opens on SDL's dummy driver,
// which plays in real time into nothing, so playback (and the end of a
// clip) behaves as with sound. Tests and headless runs choose it directly:
// Configure({.driver = "dummy"}) before first use, or $SDL_AUDIODRIVER.
//
// Besides the voices there is one music stream, which a source playing a
// streamed clip (AudioClip::streamed) takes while it is free; it counts as a
// voice while it sounds. A streamed clip that finds it busy plays decoded on
// a voice.
//
// Only one runtime at a time holds the mixer; another stays silent (plays
// nothing; its sources never read as playing). Everything here is main
// thread only; the mixer's own thread reports finished channels through
// Runtime::Post.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameengine/core/object.h"

namespace ge {

class AudioClip;
class AudioSource;
class Runtime;

struct AudioSettings {
    // An SDL audio driver name; empty: $SDL_AUDIODRIVER or SDL's first that
    // works. Whatever fails falls back to "dummy".
    std::string driver;
    int frequency = 44100;
    // Voices that can sound at once. When all are busy a new sound takes the
    // voice of the least important one (the highest priority number, the
    // oldest among equals) if that is not more important than itself.
    int voices = 32;
    // Sample frames per device buffer: the latency of a start or a stop.
    int bufferFrames = 1024;
};

class AudioSystem {
public:
    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The current runtime's (made on first use; the mixer opens later).
    static AudioSystem& Get();

    // Only before the mixer opens; later calls log a warning and do nothing.
    void Configure(AudioSettings settings);
    const AudioSettings& settings() const { return settings_; }

    // Opens the mixer on the first call; true while it is open.
    bool EnsureOpen();
    bool isOpen() const { return open_; }
    // The SDL driver in use; empty while closed.
    const std::string& driver() const { return driver_; }

    // 0..1 over every voice (the audio listener's volume).
    float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float volume);

    // Voices sounding or paused now.
    int voiceCount() const;

private:
    friend class AudioSource;
    struct Hook;
    struct Voice {
        Handle<AudioSource> source;
        bool main = false;  // the source's clip, as opposed to a one-shot
        float scale = 1;
        int priority = 128;
        std::shared_ptr<AudioClip> clip;
        uint32_t generation = 0;
        uint64_t order = 0;
        bool mixerLoops = false;
        uint32_t startedMs = 0;
        uint32_t pausedMs = 0;      // paused time so far
        uint32_t pauseStartMs = 0;  // 0: not paused
        uint32_t endAtMs = 0;       // of play time, for a stream told to stop looping; 0: none
    };

    // For AudioSource.
    void QueueStart(AudioSource& source);
    bool StartMain(AudioSource& source);
    bool StartOneShot(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float scale);
    void StopVoices(AudioSource& source, bool mainOnly);
    void PauseVoices(AudioSource& source, bool pause);
    void ApplyVolume(AudioSource& source);
    void ApplyLoop(AudioSource& source);

    int Allocate(int priority);
    bool StartVoice(int channel, AudioSource& source, std::shared_ptr<AudioClip> clip, bool main,
                    float scale, bool loop);
    // Frees the voice; `natural` when its clip played out.
    void EndVoice(int channel, bool natural);
    void SetMixerVolume(int channel, const Voice& voice) const;
    // Time the voice has sounded, pauses excluded.
    static uint32_t PlayedMs(const Voice& voice, uint32_t now);
    void Flush();
    // Ends the stream when it reaches the end of the pass it was to stop at.
    void CheckStreamEnd();
    // Mixer thread, under the hook's lock.
    void Notify(int channel);
    // Main thread, from the inbox.
    void Finished(int channel, uint32_t generation);
    void Close();

    Runtime& runtime_;
    int token_ = 0;
    AudioSettings settings_;
    bool tried_ = false;
    bool open_ = false;
    std::string driver_;
    float masterVolume_ = 1;
    // The mixer's channels, then the music stream (at index stream_).
    std::vector<std::optional<Voice>> voices_;
    int stream_ = -1;
    std::unique_ptr<std::atomic<uint32_t>[]> generations_;
    uint64_t nextOrder_ = 0;
    std::vector<Handle<AudioSource>> pending_;
};

}  // namespace ge
