#pragma once
// Art for effect tests, written into a test world's content as PNG files.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "gameengine/core/errors.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"

namespace ge::effectstest {

// Writes a texture as content/Resources/<path>.png.
inline void WritePng(testing::World& world, const std::string& path, const Texture& t) {
    auto file = world.contentDir() / "Resources" / (path + ".png");
    std::filesystem::create_directories(file.parent_path());
    if (IMG_SavePNG(t.surface(), file.c_str()) != 0)
        throw SystemException(file.string() + ": " + IMG_GetError());
}

// w x h pixels of one colour.
inline void WritePng(testing::World& world, const std::string& path, int w, int h, Color fill) {
    WritePng(world, path, *Texture::Create(w, h, fill));
}

// A disc of `colour` on clear, its edge fading over `soft` of its radius.
inline std::shared_ptr<Texture> Disc(int size, Color colour, float soft = 0.15f) {
    auto t = Texture::Create(size, size, Color::clear());
    const float r = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            const float a = std::clamp((1 - d) / soft, 0.0f, 1.0f);
            t->SetPixel(x, y, {colour.r, colour.g, colour.b, colour.a * a});
        }
    }
    return t;
}

}  // namespace ge::effectstest
