// Camera capture: scaling, the byte frame, playback and the permission.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "gameengine/canvas/image.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/texture.h"
#include "gameengine/services/camera.h"
#include "gameengine/testing/testing.h"
#include "platform/camera/web_camera.h"

namespace {

using namespace Travik::Camera;
using ge::Color;

// Camera frames are followed from a synthetic source through WebCameraRecorder, which scales and
// packs them into RGB bytes, to WebCameraPlayer, which turns the bytes back into a texture. The
// fixture forces the synthetic camera and grants permission before each test, then lifts both
// settings, which are shared by the whole process. Time moves only when a test steps the world, so
// a start takes effect some steps after StartRecorder. Some tests skip that path and call the
// scaling, encoding or decoding directly.
class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        ge::camera::Camera::ForceSynthetic(true);
        ge::camera::Camera::SetPermission(true);
        host = ge::GameObject::Create("Camera");
        recorder = host->AddComponent<WebCameraRecorder>();
    }
    ~CameraTest() override {
        ge::camera::Camera::ForceSynthetic(false);
        ge::camera::Camera::SetPermission(std::nullopt);
    }
    WebCameraPlayer* AddPlayer() {
        auto* p = ge::GameObject::Create("Player")->AddComponent<WebCameraPlayer>();
        p->targetImage = p->gameObject()->AddComponent<ge::RawImage>();
        recorder->targetPlayers.push_back(p);
        return p;
    }

    ge::testing::World world;
    ge::GameObject* host = nullptr;
    WebCameraRecorder* recorder = nullptr;
};

// The source colour names its own column and row, so the scaled colour
// tells which source pixels were blended.
TEST_F(CameraTest, BilinearScaleReadsTheNeighboursOfTheScaledPoint) {
    // The source and target sizes, then the target pixel to check.
    struct Case {
        int srcW, srcH, dstW, dstH, x, y;
    } cases[] = {
        {640, 480, 128, 128, 127, 127},
        {640, 480, 128, 128, 0, 0},
        {300, 200, 128, 128, 64, 100},
        {1, 1, 4, 4, 3, 3},  // a one-pixel source has nothing to blend with
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " @" << c.x << "," << c.y);
        std::vector<Color> src(static_cast<size_t>(c.srcW) * c.srcH);
        // Dividing by 1024, a power of two, keeps these positions exact in a float, and
        // multiplying by 1024 later gives the column and row back.
        for (int y = 0; y < c.srcH; ++y)
            for (int x = 0; x < c.srcW; ++x)
                src[static_cast<size_t>(y) * c.srcW + x] = Color(x / 1024.0f, y / 1024.0f, 0, 1);
        // These fields are set by hand because StartRecorder is not called here. m_colors needs
        // its full target size before the scaling writes into it.
        recorder->targetWidth = c.dstW;
        recorder->targetHeigth = c.dstH;
        recorder->m_webWidth = c.srcW;
        recorder->m_webHeight = c.srcH;
        recorder->m_colors.assign(static_cast<size_t>(c.dstW) * c.dstH, Color());
        // The ratio uses the source size less one, so a scaled point stays short of the last
        // column and its right neighbour exists. For 640 to 128 it is 639 / 128 = 4.992, and x =
        // 127 lands on 634.008. A one-pixel source gives a ratio of 0, so every target pixel reads
        // pixel 0.
        float rx = static_cast<float>(c.srcW - 1) / c.dstW,
              ry = static_cast<float>(c.srcH - 1) / c.dstH;
        recorder->BilinearScale(src, 0, c.dstH, rx, ry);
        Color got = recorder->m_colors[static_cast<size_t>(c.y) * c.dstW + c.x];
        float fx = c.x * rx, fy = c.y * ry;
        // On an even gradient a bilinear blend equals the scaled position itself. Taking the
        // nearest pixel would fail: row 127 lands on 475.258, and 475 is off by more than 0.01.
        EXPECT_NEAR(got.r * 1024, fx, 1e-2);
        EXPECT_NEAR(got.g * 1024, fy, 1e-2);
        if (c.srcW == 640 && c.x == 127) {
            EXPECT_EQ(static_cast<int>(std::floor(fx)), 634);  // columns 634 and 635
            EXPECT_EQ(static_cast<int>(std::floor(fy)), 475);  // rows 475 and 476
        }
    }
}

// The 0.5 row tells truncation from rounding: 0.5 * 255 = 127.5 must give 127, not 128.
TEST_F(CameraTest, ChannelsEncodeTruncatedAndClamped) {
    struct Case {
        float c;
        int byte;
    } cases[] = {{1.2f, 255}, {-0.1f, 0}, {0.5f, 127}, {1.0f, 255}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(EncodeChannel(c.c), c.byte) << c.c;
    std::vector<unsigned char> buf;
    WebCameraManager::Serializer({Color(1, 0.5f, 0), Color(0, 1.2f, -1)}, buf);
    // Each colour takes three bytes, red, green and blue, and alpha is left out, so two colours
    // make six bytes.
    EXPECT_EQ(buf, (std::vector<unsigned char>{255, 127, 0, 0, 255, 0}));
}

TEST_F(CameraTest, PlayerDecodesOnlyWhatFitsItsFrame) {
    // The frame is 4 x 4, so it holds 16 pixels or 48 bytes. Two bytes make no whole pixel, 12
    // bytes make four, and in the 55 and 300 byte rows the surplus is ignored.
    struct Case {
        size_t bytes;
        int changed;  // pixels that take the buffer's colour
    } cases[] = {{2, 0}, {3 * 4, 4}, {3 * 16, 16}, {3 * 16 + 7, 16}, {3 * 100, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto* p = ge::GameObject::Create("P")->AddComponent<WebCameraPlayer>();
        p->PreparePlay(4, 4);
        std::vector<unsigned char> buf(c.bytes, 255);
        p->Play(buf);
        // The buffer is all 255, so a decoded pixel turns white. The count works because pixels
        // left alone by Play are not white after PreparePlay.
        int white = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                white += p->targetTexture->GetPixel(x, y).r > 0.99f;
        EXPECT_EQ(white, c.changed);
    }
}

TEST_F(CameraTest, RecorderPacksEveryFrameAsRgbAtTheRequestedSizeForEachPlayer) {
    auto* first = AddPlayer();
    auto* second = AddPlayer();
    // Both players are already in targetPlayers at this point, so the start can prepare their
    // textures.
    recorder->StartRecorder(32, 24);
    world.Step(4);
    ASSERT_TRUE(recorder->capturing());
    ASSERT_NE(recorder->m_camTexture, nullptr);
    EXPECT_EQ(recorder->m_camTexture->deviceName(), "synthetic");
    EXPECT_EQ(recorder->m_camTexture->requestedFps(), 12);
    EXPECT_EQ(recorder->m_buffer.size(), 32u * 24u * 3u);
    for (auto* p : {first, second}) {
        ASSERT_EQ(p->targetTexture->width(), 32);
        ASSERT_EQ(p->targetTexture->height(), 24);
        EXPECT_EQ(p->targetImage->texture(), p->targetTexture);
        // The player shows exactly the bytes the recorder packed.
        for (int j : {0, 31, 32 * 23 + 5}) {
            // j counts pixels row by row: 31 is the last column of row 0, and 32 * 23 + 5 = 741 is
            // column 5 of the last row, 23.
            Color c = p->targetTexture->GetPixel(j % 32, j / 32);
            EXPECT_EQ(EncodeChannel(c.r), recorder->m_buffer[3 * j]);
            EXPECT_EQ(EncodeChannel(c.g), recorder->m_buffer[3 * j + 1]);
            EXPECT_EQ(EncodeChannel(c.b), recorder->m_buffer[3 * j + 2]);
        }
    }
    // The pattern moves with the camera's 12 frames a second.
    auto before = recorder->m_buffer;
    // At 12 frames a second, 0.2 seconds covers 2.4 camera frames, enough for the pattern to
    // change.
    world.StepSeconds(0.2);
    EXPECT_NE(recorder->m_buffer, before);
}

TEST_F(CameraTest, PermissionFromTheSettingDecidesWhetherAnythingIsCaptured) {
    struct Case {
        const char* setting;  // null: no file
        bool captures;
    } cases[] = {{nullptr, true}, {"permission=granted", true}, {"permission=denied", false}};
    // Lifts the permission granted by the fixture, which would otherwise decide in place of the
    // file.
    ge::camera::Camera::SetPermission(std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "none");
        auto file = world.runtime().persistentDataPath() / "camera.cfg";
        // Each row starts without the file left by the row before; removing a file that is not
        // there is no error.
        std::filesystem::remove(file);
        // The temporary stream closes at the end of its statement, so the setting is on disk
        // before StartRecorder runs.
        if (c.setting)
            std::ofstream(file) << c.setting << "\n";
        // A new recorder and player for each row, so a capture begun in an earlier row cannot
        // count for this one.
        auto* r = ge::GameObject::Create("R")->AddComponent<WebCameraRecorder>();
        auto* p = ge::GameObject::Create("P")->AddComponent<WebCameraPlayer>();
        r->targetPlayers.push_back(p);
        r->StartRecorder(8, 8);
        world.Step(4);
        EXPECT_EQ(r->capturing(), c.captures);
        EXPECT_EQ(r->m_camTexture != nullptr, c.captures);
        ASSERT_NE(p->targetTexture, nullptr);  // prepared either way
    }
}

TEST_F(CameraTest, StopRecorderEndsOnlyAStartStillWaitingForPermission) {
    recorder->StartRecorder(8, 8);
    // No step lies between start and stop, so the start is still waiting and gets cancelled.
    recorder->StopRecorder();
    world.Step(4);
    EXPECT_FALSE(recorder->capturing());
    recorder->StartRecorder(8, 8);
    world.Step(4);
    // By now the capture runs, and the stop leaves it running, as the last check expects.
    recorder->StopRecorder();
    world.Step(2);
    EXPECT_TRUE(recorder->capturing());
}

TEST_F(CameraTest, ManagerStartsItsRecordersAt128OneFrameLater) {
    auto* manager = host->AddComponent<WebCameraManager>();
    // Registered before the first step, because the manager starts the recorders in its list once
    // frames run.
    manager->recorders.push_back(recorder);
    // One step for the manager's delay, then four for the recorder's own start and first frame, as
    // in the tests above.
    world.Step(1);
    world.Step(4);
    EXPECT_EQ(recorder->targetWidth, 128);
    EXPECT_EQ(recorder->targetHeigth, 128);
    EXPECT_EQ(recorder->m_buffer.size(), 128u * 128u * 3u);
}

}  // namespace
