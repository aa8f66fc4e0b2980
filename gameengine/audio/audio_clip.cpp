/*
 * Loads .wav and .ogg resources as clips the mixer can play. FromBytes chooses the form by size:
 * small sounds are decoded at once into a chunk, larger ones keep their encoded bytes and are
 * opened as music that reads from them. A large clip gets a chunk as well once chunk() is called.
 * If audio cannot be opened, the clip comes back with only its name set and its bytes unchecked.
 */
#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/file_io.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace ge {
namespace {

// 64 MiB, which also keeps the sizes of files read here within the int that SDL takes.
constexpr uintmax_t kMaxClipBytes = 64u << 20;

// No bundle kinds are given, so Resources::TypeForKind does not find this loader.
const bool registered = [] {
    Resources::RegisterLoader<AudioClip>({
        {".wav", ".ogg"},
        [](const std::filesystem::path& file) -> std::any {
            return ReadFileLimited(file, kMaxClipBytes);
        },
        [](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
            const size_t slash = path.rfind('/');
            std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            return AudioClip::FromBytes(std::move(name), std::any_cast<const std::string&>(data));
        },
    });
    return true;
}();

}  // namespace

// The body runs before file_ is destroyed, so the music is closed while its bytes still exist.
AudioClip::~AudioClip() {
    // Safe after the mixer closed too: they only free their memory then.
    if (music_)
        Mix_FreeMusic(music_);
    if (chunk_)
        Mix_FreeChunk(chunk_);
}

namespace {

// Null when the bytes are not a sound the mixer reads.
Mix_Chunk* Decode(std::string_view bytes) {
    // SDL does not copy the memory. Decoding finishes inside this function, so the bytes need only
    // last for the call; the 1 below makes the mixer close rw.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    // The mixer converts in a buffer sized for its widest step (float
    // samples before resampling), twice or more the converted sound; the
    // rest would stay allocated, and resident, as long as the clip.
    if (chunk && chunk->allocated && chunk->alen > 0) {
        // Allocated with SDL_malloc because Mix_FreeChunk releases it with SDL's allocator. If
        // this fails, the larger buffer simply stays.
        if (auto* fitted = static_cast<Uint8*>(SDL_malloc(chunk->alen))) {
            SDL_memcpy(fitted, chunk->abuf, chunk->alen);
            SDL_free(chunk->abuf);
            chunk->abuf = fitted;
        }
    }
    return chunk;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string name, std::string_view bytes) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    if (!AudioSystem::Get().EnsureOpen())
        return clip;
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || channels <= 0)
        return clip;
    if (bytes.size() > kStreamBytes) {
        // Copied into the clip before opening, since the music reads from file_ for as long as it
        // lives; file_ must not change afterwards.
        clip->file_.assign(bytes);
        SDL_RWops* rw =
            SDL_RWFromConstMem(clip->file_.data(), static_cast<int>(clip->file_.size()));
        clip->music_ = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        if (!clip->music_) {
            throw ContentException(clip->name_ + ": not a sound the mixer can read (" +
                                   Mix_GetError() + ")");
        }
        const double seconds = Mix_MusicDuration(clip->music_);
        // An unknown duration is negative and gives 0 samples; 2.5 s at 44100 Hz gives 110250.
        clip->samples_ = seconds > 0 ? static_cast<int>(std::lround(seconds * frequency)) : 0;
    } else {
        clip->chunk_ = Decode(bytes);
        if (!clip->chunk_) {
            throw ContentException(clip->name_ + ": not a sound the mixer can read (" +
                                   Mix_GetError() + ")");
        }
        // Bytes for one sample on all channels: 16-bit stereo is 16 / 8 * 2 = 4, so 176400 bytes
        // are 44100 samples.
        const int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
        clip->samples_ = frameBytes > 0 ? static_cast<int>(clip->chunk_->alen / frameBytes) : 0;
    }
    // The mixer's rate, not the file's, because samples_ was counted at that rate.
    clip->frequency_ = frequency;
    clip->channels_ = channels;
    return clip;
}

// Decodes a streamed clip in full on first use and keeps the result. After a failure chunk_ stays
// null, so the next call tries and logs again.
Mix_Chunk* AudioClip::chunk() {
    if (!chunk_ && music_) {
        chunk_ = Decode(file_);
        if (!chunk_)
            Log::Error("audio: '" + name_ + "' could not be decoded (" + Mix_GetError() + ")");
    }
    return chunk_;
}

float AudioClip::length() const {
    return frequency_ > 0 ? static_cast<float>(samples_) / static_cast<float>(frequency_) : 0.0f;
}

}  // namespace ge
