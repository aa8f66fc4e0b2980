#pragma once
// Audio sources and the listener.
//
// An AudioSource plays its clip (Play, looped or once) and any number of
// overlapping one-shots (PlayOneShot) through the runtime's mixer. The game
// is flat: there is no distance attenuation or panning, and the listener
// only carries the master volume.
//
// Contract:
// - Play restarts the clip from its beginning; the sound starts at the end of
//   the frame, so settings made in the same frame (SetLoop right after Play)
//   apply from its first sample. isPlaying reads true from Play on.
// - isPlaying is true while the clip started by Play sounds and is not
//   paused; it turns false at the frame after a clip that does not loop has
//   played out, at Stop, or when a more important sound takes its voice.
//   One-shots do not count.
// - Turning loop on while a single pass plays makes the clip start over when
//   that pass ends; turning it off while a looped clip plays stops it at the
//   end of the current pass.
// - Stop, disabling the source or destroying it ends the clip and its
//   one-shots; Pause and UnPause hold and resume both.
// - volume is 0..1 (clamped), scaled by a one-shot's volume scale and by the
//   listener's volume; mute silences without stopping.
// - priority is 0 (most important) to 256 (least), 128 by default; it
//   decides which sound gives up its voice when all voices are busy.
// - pitch is kept but not applied: the mixer plays every clip at its own
//   speed.
// - Playing needs the source enabled on an active object (else a logged
//   warning); with no mixer nothing sounds and isPlaying stays false.
// Main thread only.

#include <memory>

#include "gameengine/core/component.h"

namespace ge {

class AudioClip;
class AudioSystem;

class AudioSource : public Behaviour {
public:
    AudioSource() = default;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops the one playing.
    void SetClip(std::shared_ptr<AudioClip> clip);

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays `clip` once over whatever this source plays, at volume x scale.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);

    bool isPlaying() const { return playing_ && !paused_; }

    float volume() const { return volume_; }
    void SetVolume(float volume);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float pitch() const { return pitch_; }
    void SetPitch(float pitch) { pitch_ = pitch; }
    int priority() const { return priority_; }
    void SetPriority(int priority);
    // Plays the clip when the source is enabled.
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool value) { playOnAwake_ = value; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    bool CanPlay(const char* call) const;
    // From the mixer: a voice of this source ended (`natural`: played out).
    void VoiceEnded(bool main, bool natural);

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool mute_ = false;
    bool loop_ = false;
    bool playOnAwake_ = true;
    int priority_ = 128;

    bool playing_ = false;
    bool paused_ = false;
    bool pending_ = false;  // Play waits for the end of the frame
    int voices_ = 0;        // voices this source holds in the mixer
};

class AudioListener : public Behaviour {
public:
    AudioListener() = default;
    // The master volume, 0..1, of the current runtime.
    static float volume();
    static void SetVolume(float volume);
};

}  // namespace ge
