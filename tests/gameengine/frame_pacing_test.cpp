// The frame loop sleeps out each frame at the target frame rate instead of
// running flat out, with game time measured or fixed per frame; an idle
// window then costs one drawn frame and little else.

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/api.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

// Counts processor time of the calling thread, which stands still while it sleeps. It therefore
// has to be read on the thread that runs the frames, before and after.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Stores one entry per Update, so the length of the list is the number of logic frames and the
// entries are the frame times that the game saw.
class FrameClock : public Behaviour {
public:
    std::vector<float> deltas;

protected:
    void Update() override { deltas.push_back(Time::unscaledDeltaTime()); }
};

struct Paced {
    double wall = 0, cpu = 0;
};

// Runs frames on this thread, as the program does.
Paced RunFrames(Runtime& rt, int frames) {
    auto start = std::chrono::steady_clock::now();
    double cpu = ThreadCpuSeconds();
    rt.Run(frames);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ThreadCpuSeconds() - cpu};
}

// A fixedFrameTime of 0 means that game time is measured. The paths point into the folder, so the
// callers create it before the Runtime and it outlives the Runtime.
RuntimeConfig PacedConfig(const testing::TempFolder& folder, double fixedFrameTime) {
    RuntimeConfig config;
    config.contentDir = folder.path();
    config.persistentDataPath = folder.path() / "persistent";
    config.temporaryCachePath = folder.path() / "cache";
    config.fixedFrameTime = fixedFrameTime;
    config.pace = true;
    return config;
}

TEST(FramePacing, FramesTakeTheirFrameTimeAsleep) {
    struct Case {
        const char* name;
        int targetFrameRate;
        double fixedFrameTime;
        int frames;
    };
    // Each case is meant to last half a second: 15 frames at 30 fps, or 30 frames at the default
    // of 60.
    const Case cases[] = {
        {"30 fps", 30, 0, 15},
        {"no target: 60 fps", -1, 0, 30},
        // Game time is fixed, the window still shows it in real time.
        {"fixed game time at 30 fps", 30, 0.05, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        Runtime rt(PacedConfig(folder, c.fixedFrameTime));
        rt.SetTargetFrameRate(c.targetFrameRate);
        auto* clock = GameObject::Create("Clock")->AddComponent<FrameClock>();
        const double fps = c.targetFrameRate > 0 ? c.targetFrameRate : 60;
        const double expected = c.frames / fps;
        Paced p = RunFrames(rt, c.frames);
        EXPECT_GE(p.wall, expected * 0.9);
        // For 0.5 s expected, the limits are 0.45 s and 1.3 s. The upper one is loose because a
        // busy machine can wake the thread late.
        EXPECT_LE(p.wall, expected * 2 + 0.3);
        EXPECT_LT(p.cpu, p.wall * 0.25) << "the loop spins instead of sleeping";
        ASSERT_EQ(clock->deltas.size(), static_cast<size_t>(c.frames));
        if (c.fixedFrameTime > 0) {
            // Game time follows the fixed step and not the clock: 15 frames of 0.05 s make 0.75 s,
            // although they are shown in about half a second.
            EXPECT_NEAR(Time::time(), c.frames * c.fixedFrameTime, 1e-3);
        } else {
            std::vector<float> d = clock->deltas;
            // The median is used so that a few slow frames do not fail the test. nth_element
            // reorders its input, hence the copy.
            std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
            EXPECT_NEAR(d[d.size() / 2], 1 / fps, 0.3 / fps) << "median frame time";
        }
    }
}

TEST(FramePacing, AnIdleWindowDrawsOnceAndSleeps) {
    testing::TempFolder folder;
    Runtime rt(PacedConfig(folder, 0));
    rt.SetTargetFrameRate(30);
    Log::SetStderr(false);
    RenderSystem& rs = RenderSystem::Open(rt, {.headless = true, .width = 540, .height = 960});
    Log::SetStderr(true);
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject::Create("Panel", canvas->transform())->AddComponent<Image>();
    auto* clock = GameObject::Create("Clock")->AddComponent<FrameClock>();

    Paced p = RunFrames(rt, 15);
    // Nothing on the canvas changes after the first frame, so the other 14 of the 15 are skipped,
    // while Update still runs in each of them.
    EXPECT_EQ(rs.framesPresented(), 1u);
    EXPECT_EQ(rs.framesSkipped(), 14u);
    EXPECT_EQ(clock->deltas.size(), 15u) << "game logic runs every frame";
    // 15 frames at 30 fps take 0.5 s; this allows a tenth less. Skipped frames must wait out their
    // time as well.
    EXPECT_GE(p.wall, 0.45);
    EXPECT_LT(p.cpu, p.wall * 0.25);
}

// Game logic that takes 3 ms a frame: the frame-time lines put it in the
// logic, not the drawing; without the setting nothing is timed.
class SlowLogic : public Behaviour {
protected:
    // sleep_for waits at least the time given, so the average logic time cannot fall below 3 ms.
    void Update() override { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
};

TEST(FrameTimes, TheSettingLogsLogicAndDrawingApart) {
    for (const char* setting : {"0.02", ""}) {
        SCOPED_TRACE(setting);
        // The variable is set just while the World is constructed, so it has to be read then.
        // Removing it straight away keeps it from reaching other tests in the same process.
        setenv("QL_FRAME_TIMES", setting, 1);
        testing::World world;
        unsetenv("QL_FRAME_TIMES");
        GameObject::Create("slow")->AddComponent<SlowLogic>();
        world.Step(20);
        int lines = 0;
        for (const LogEntry& entry : world.log().entries()) {
            int frames = 0;
            double logic = 0, logicMax = 0, drawing = 0, drawingMax = 0;
            // sscanf returns the number of fields it could read, so log entries that are not
            // complete frame-time lines give less than 5 and are passed over.
            if (std::sscanf(entry.text.c_str(),
                            "frame times: %d frames, logic %lf ms (max %lf), drawing %lf ms "
                            "(max %lf)",
                            &frames, &logic, &logicMax, &drawing, &drawingMax) != 5)
                continue;
            ++lines;
            EXPECT_GE(frames, 1);
            EXPECT_GE(logic, 3.0);
            EXPECT_GE(logicMax, logic);
            // If the 3 ms sleep were counted as drawing, this limit would be exceeded.
            EXPECT_LT(drawing, 1.0);
        }
        // Twenty frames of at least 3 ms take 60 ms or more, enough for two reports at the 0.02
        // setting. With the empty setting there must be none.
        if (*setting)
            EXPECT_GE(lines, 2);
        else
            EXPECT_EQ(lines, 0);
    }
}

}  // namespace
}  // namespace ge
