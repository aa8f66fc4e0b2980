#pragma once
// A decoded sound: WAV or OGG, loaded by resource path without extension:
//   auto clip = ge::Resources::Load<ge::AudioClip>("Audios/gameSound/buttonClick");
// Resources caches clips by path while someone holds them; a missing or
// unreadable clip loads as null with a logged line naming the path.
//
// A clip is decoded into the mixer's format, so loading one opens the
// runtime's mixer (AudioSystem). Clips are shared (std::shared_ptr): sources
// and playing sounds keep theirs alive. Main thread only.

#include <memory>
#include <string>
#include <string_view>

struct Mix_Chunk;

namespace ge {

class AudioClip {
public:
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Decodes WAV or OGG file bytes. Throws ContentException naming `name`
    // when the bytes are not a sound the mixer reads. With no mixer (audio
    // silent) the clip is empty: length 0, nothing to play.
    static std::shared_ptr<AudioClip> FromBytes(std::string name, std::string_view bytes);

    const std::string& name() const { return name_; }
    // Seconds.
    float length() const;
    // Sample frames, and their rate and channel count, in the mixer's format.
    int samples() const { return samples_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }

    // The mixer's copy; null for an empty clip.
    Mix_Chunk* chunk() const { return chunk_; }

private:
    AudioClip() = default;
    std::string name_;
    Mix_Chunk* chunk_ = nullptr;
    int samples_ = 0;
    int frequency_ = 0;
    int channels_ = 0;
};

}  // namespace ge
