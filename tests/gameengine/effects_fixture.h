#pragma once
// Art for effect tests, written into a test world's content as PNG files.

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>

#include "gameengine/core/errors.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"

namespace ge::effectstest {

// Writes content/Resources/<path>.png: w x h pixels of one colour, with a
// border of `edge` pixels in another when given.
inline void WritePng(testing::World& world, const std::string& path, int w, int h, Color fill,
                     int edge = 0, Color edgeColor = Color::black()) {
    auto t = Texture::Create(w, h, fill);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < edge || y < edge || x >= w - edge || y >= h - edge)
                t->SetPixel(x, y, edgeColor);
    auto file = world.contentDir() / "Resources" / (path + ".png");
    std::filesystem::create_directories(file.parent_path());
    if (IMG_SavePNG(t->surface(), file.c_str()) != 0)
        throw SystemException(file.string() + ": " + IMG_GetError());
}

// Where pictures for people go: $QL_TEST_OUTPUT, else test-output in the
// working folder.
inline std::filesystem::path OutputFolder() {
    const char* env = std::getenv("QL_TEST_OUTPUT");
    return env && *env ? std::filesystem::path(env)
                       : std::filesystem::current_path() / "test-output";
}

}  // namespace ge::effectstest
