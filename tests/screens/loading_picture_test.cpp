// A picture of the loading curtain for a person to look at: half faded in
// over the empty screen behind it, and fully shown. The two moments are
// checked where the sky of the background picture is drawn.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "flow_fixture.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "screens/loading/loading_module.h"
#include "ui/i18n/i18n.h"

namespace flowtest {
namespace {

using PirnEngine::HotfixedObject;
using RareDaros::Quillory::Loading::LoadingModule;

// The frames side by side, with a grey gap, as one PNG.
void SaveSideBySide(const ge::FrameImage& a, const ge::FrameImage& b,
                    const std::filesystem::path& file) {
    constexpr int kGap = 8;
    const int w = a.width + kGap + b.width;
    const int h = std::max(a.height, b.height);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0x80);
    auto copy = [&](const ge::FrameImage& f, int x0) {
        for (int y = 0; y < f.height; ++y)
            std::copy_n(f.rgba.data() + static_cast<size_t>(y) * f.width * 4, f.width * 4,
                        rgba.data() + (static_cast<size_t>(y) * w + x0) * 4);
    };
    copy(a, 0);
    copy(b, a.width + kGap);
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_TRUE(s) << SDL_GetError();
    const int rc = IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    ASSERT_EQ(rc, 0) << IMG_GetError();
    std::cout << "[ picture  ] " << file.string() << "\n";
}

class CurtainPicture : public FlowWorld {
protected:
    void SetUp() override {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        ge::RenderSystem::Open(world.runtime(), {.headless = true, .width = 540, .height = 960});
        ge::PlayerPrefs::SetInt(RareDaros::I18n::I18n::KEY_LANGUAGE, 10);
        StartProgram();
        // The curtain is measured over an empty screen: the map goes away.
        Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
        world.Step(3);
        loading = Module<LoadingModule>("Loading");
        ASSERT_TRUE(loading);
    }
    ge::FrameImage Frame() {
        ge::RenderSystem& rs = *ge::RenderSystem::Of(world.runtime());
        rs.SaveScreenshot(world.folder() / "frame.png");  // draws the frame
        return rs.Capture();
    }
    float alpha() { return loading->loadingView()->canvasGroup()->alpha(); }

    LoadingModule* loading = nullptr;
};

TEST_F(CurtainPicture, HalfFadedAndFullyShown) {
    Post(HotfixedObject::CreateModuleWakeUpEvent("Loading"));
    ASSERT_TRUE(world.StepUntil([&] { return loading->loadingView()->activeSelf(); }, 30));
    ASSERT_TRUE(world.StepUntil([&] { return alpha() >= 0.5f; }, 60));
    const float half = alpha();
    const ge::FrameImage halfFrame = Frame();
    ASSERT_TRUE(world.StepUntil([&] { return alpha() == 1; }, 60));
    world.Step();
    const ge::FrameImage fullFrame = Frame();
    SaveSideBySide(halfFrame, fullFrame, ge::testing::PictureFolder() / "loading-curtain.png");

    // The sky near the top, clear of clouds and bubbles in every picture,
    // over a black screen: the half-faded frame is the picture times alpha.
    const int x = 270, y = 960 - 20;
    const ge::Color full = fullFrame.At(x, y);
    const ge::Color part = halfFrame.At(x, y);
    EXPECT_GT(full.b, 0.6f) << "the sky is drawn";
    EXPECT_NEAR(part.r, full.r * half, 0.06f);
    EXPECT_NEAR(part.g, full.g * half, 0.06f);
    EXPECT_NEAR(part.b, full.b * half, 0.06f);
}

}  // namespace
}  // namespace flowtest
