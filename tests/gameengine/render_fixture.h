/*
 * Pixel tests build a scene in a RenderWorld, capture it, then check single pixels with
 * EXPECT_PIXEL or the whole picture with ExpectMatchesReference. Both checks look at red, green
 * and blue and leave alpha out. They measure tolerance on a 0 to 1 scale, so 1 spans the full
 * range of a channel.
 */
#pragma once
// A headless runtime with a small offscreen window for pixel tests, solid
// and patterned textures made in memory, and comparison with reference
// images under tests/gameengine/reference/ (QL_UPDATE_REFERENCE=1 rewrites
// them from the current output).

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "gameengine/core/game_object.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/render_system.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"

namespace ge::rendertest {

inline std::shared_ptr<Texture> Solid(int w, int h, Color c) {
    return Texture::Create(w, h, c);
}

// Left half a, right half b.
inline std::shared_ptr<Texture> Halves(int w, int h, Color a, Color b) {
    // Starts filled with a, so the loops only have to paint b. The split is w / 2 rounded down: at
    // w = 5, columns 0 and 1 keep a and columns 2 to 4 become b.
    auto t = Texture::Create(w, h, a);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            t->SetPixel(x, y, b);
    return t;
}

// The largest single channel gap, not a sum: (1, 0, 0) against (0.9, 0.2, 0) gives 0.2.
inline float Diff(Color a, Color b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

class RenderWorld {
public:
    explicit RenderWorld(int width = 100, int height = 100) {
        rs = &RenderSystem::Open(world.runtime(),
                                 {.headless = true, .width = width, .height = height});
    }

    // An orthographic camera at z = -10 looking along +z; 10 px a unit on a
    // 100 px tall window with size 5.
    Camera* AddCamera(float size = 5, Color background = Color::black()) {
        GameObject* go = GameObject::Create("Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 0, -10});
        auto* cam = go->AddComponent<Camera>();
        cam->SetOrthographicSize(size);
        cam->SetBackgroundColor(background);
        return cam;
    }

    // Draws the state as it is now, without stepping the world.
    FrameImage Frame() { return rs->Capture(); }

    testing::World world;
    // Points at the system Open returned for this world's runtime; not owned here.
    RenderSystem* rs = nullptr;
};

// The image expression is evaluated once, so passing a capture call draws one frame; x and y are
// evaluated again when the check fails.
#define EXPECT_PIXEL(img, x, y, color, tol)                                                 \
    do {                                                                                    \
        ::ge::Color got_ = (img).At((x), (y));                                              \
        EXPECT_LE(::ge::rendertest::Diff(got_, (color)), (tol))                             \
            << "pixel (" << (x) << ", " << (y) << ") is " << got_.r << " " << got_.g << " " \
            << got_.b;                                                                      \
    } while (0)

// Compares with tests/gameengine/reference/<name>.png: a pixel matches when
// every channel is within `tolerance`; at most `allowedMismatch` of the
// pixels (edges) may differ.
inline void ExpectMatchesReference(const FrameImage& img, const std::string& name,
                                   float tolerance = 10 / 255.0f, double allowedMismatch = 0.01) {
    auto path =
        std::filesystem::path(QL_SOURCE_DIR) / "tests/gameengine/reference" / (name + ".png");
    const char* update = std::getenv("QL_UPDATE_REFERENCE");
    if (update && std::string(update) == "1") {
        // The surface borrows img's pixels without copying them, so freeing it leaves the image
        // intact.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.rgba.data()),
                                                            img.width, img.height, 32,
                                                            img.width * 4, SDL_PIXELFORMAT_RGBA32);
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        GTEST_SKIP() << "reference " << path << " rewritten";
    }
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr) << "no reference image " << path;
    // A PNG may load in another pixel layout; converting makes its bytes line up with the RGBA of
    // img.
    SDL_Surface* ref = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    // The loops below index the reference by img's size, so a mismatch has to stop here.
    ASSERT_EQ(ref->w, img.width);
    ASSERT_EQ(ref->h, img.height);
    int bad = 0;
    for (int y = 0; y < img.height; ++y) {
        // SDL may pad its rows, hence pitch; img's rows are packed at width * 4 bytes.
        const uint8_t* row = static_cast<const uint8_t*>(ref->pixels) + y * ref->pitch;
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* a = row + x * 4;
            const uint8_t* b = img.rgba.data() + (static_cast<size_t>(y) * img.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(a[c] - b[c]) > tolerance * 255) {
                    ++bad;
                    // One channel out of tolerance condemns the pixel; stopping here counts it
                    // once.
                    break;
                }
            }
        }
    }
    SDL_FreeSurface(ref);
    // With the defaults, a 100 x 100 image passes with up to 100 bad pixels.
    EXPECT_LE(bad, allowedMismatch * img.width * img.height)
        << bad << " pixels differ from " << path;
}

}  // namespace ge::rendertest
