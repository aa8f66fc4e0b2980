#pragma once
// A sound: WAV or OGG, loaded by resource path without extension:
//   auto clip = ge::Resources::Load<ge::AudioClip>("Audios/gameSound/buttonClick");
// Resources caches clips by path while someone holds them; a missing or
// unreadable clip loads as null with a logged line naming the path.
//
// A short clip is decoded whole into the mixer's format at load. A long one
// (a file over kStreamBytes, such as a music track) keeps only its file and
// is decoded as it plays, on the mixer's one music stream; should it also
// play elsewhere at once (a one-shot, a second source), it is decoded whole
// then. Loading a clip opens the runtime's mixer (AudioSystem). Clips are
// shared (std::shared_ptr): sources and playing sounds keep theirs alive.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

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

    // Files larger than this play as a stream. Decoded into the mixer's
    // 44.1 kHz stereo a second of music takes 176 KB, four times a mono
    // 22 kHz file; every sound effect is far below.
    static constexpr size_t kStreamBytes = 128u << 10;

    const std::string& name() const { return name_; }
    // Seconds.
    float length() const;
    // Sample frames, and their rate and channel count, in the mixer's format.
    int samples() const { return samples_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }

    // Nothing to play (no mixer when it loaded).
    bool empty() const { return !chunk_ && !music_; }
    bool streamed() const { return music_ != nullptr; }
    // The mixer's decoded copy; for a streamed clip it is decoded on the
    // first call and kept while the clip lives. Null for an empty clip.
    Mix_Chunk* chunk();
    // The stream of a streamed clip, else null.
    Mix_Music* music() const { return music_; }

private:
    AudioClip() = default;
    std::string name_;
    std::string file_;  // a streamed clip's file, read by its stream
    Mix_Chunk* chunk_ = nullptr;
    Mix_Music* music_ = nullptr;
    int samples_ = 0;
    int frequency_ = 0;
    int channels_ = 0;
};

}  // namespace ge
