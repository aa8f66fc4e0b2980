#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/file_io.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <any>
#include <filesystem>
#include <fstream>

#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/errors.h"

namespace ge {
namespace {

constexpr uintmax_t kMaxClipBytes = 64u << 20;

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

AudioClip::~AudioClip() {
    // Safe after the mixer closed too: it only frees the samples then.
    if (chunk_)
        Mix_FreeChunk(chunk_);
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string name, std::string_view bytes) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    if (!AudioSystem::Get().EnsureOpen())
        return clip;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        throw ContentException(clip->name_ + ": not a sound the mixer can read (" + Mix_GetError() +
                               ")");
    }
    clip->chunk_ = chunk;
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) != 0 && channels > 0) {
        const int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
        clip->samples_ = frameBytes > 0 ? static_cast<int>(chunk->alen / frameBytes) : 0;
        clip->frequency_ = frequency;
        clip->channels_ = channels;
    }
    return clip;
}

float AudioClip::length() const {
    return frequency_ > 0 ? static_cast<float>(samples_) / static_cast<float>(frequency_) : 0.0f;
}

}  // namespace ge
