// One software-rendered headless frame of the UI test scene (a canvas with a
// masked scroll view of 200 buttons with labels, texts in English and
// Chinese, a slider and a toggle): still (recorded and found unchanged, so
// not drawn), still but drawn again, and while the list scrolls, at the
// design size and at half of it. The frame is the whole runtime step:
// updates, canvas and layout rebuild, recording, drawing and presenting.
// Then the shipped program on its map, where clouds drift every frame: a
// frame drawn only where it changed, and the same frame drawn whole.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/scene.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"

namespace {

std::filesystem::path ContentDir() {
    if (const char* dir = std::getenv("QL_CONTENT_DIR"))
        return dir;
    return QL_CONTENT_DIR;
}

struct Scene {
    explicit Scene(int width, int height)
        : world(ge::testing::WorldOptions{.contentDir = ContentDir()}) {
        render = &ge::RenderSystem::Open(world.runtime(),
                                         {.headless = true, .width = width, .height = height});
        world.runtime().LoadScene("UITest");
        world.Step(3);
        for (ge::GameObject* root : world.runtime().activeScene().GetRootGameObjects()) {
            if (auto* t = root->transform()->Find("Scroll View/Viewport/Content"))
                content = dynamic_cast<ge::RectTransform*>(t);
        }
    }
    ge::testing::World world;
    ge::RenderSystem* render = nullptr;
    ge::RectTransform* content = nullptr;
};

void Report(benchmark::State& state, const ge::RenderSystem& rs) {
    state.counters["presented"] = static_cast<double>(rs.framesPresented());
    state.counters["partial"] = static_cast<double>(rs.framesPartial());
    state.counters["skipped"] = static_cast<double>(rs.framesSkipped());
    state.counters["drawCalls"] = rs.stats().drawCalls;
    state.counters["triangles"] = rs.stats().triangles;
    state.counters["graphicsDrawn"] = rs.stats().graphicsDrawn;
    state.counters["graphicsCulled"] = rs.stats().graphicsCulled;
}

void BM_HeadlessFrame(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        s.world.Step();
    Report(state, *s.render);
}
BENCHMARK(BM_HeadlessFrame)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond);

// Still, but every frame drawn and shown as if the window had been exposed.
void BM_HeadlessFrameRedrawn(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        s.render->Invalidate();
        s.world.Step();
    }
    Report(state, *s.render);
}
BENCHMARK(BM_HeadlessFrameRedrawn)
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond);

// The list moves every frame, so hit-test order, culling and clipping are
// worked out again each time.
void BM_HeadlessFrameScrolling(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!s.content) {
        state.SkipWithError("no scroll content in the scene");
        return;
    }
    float y = 0;
    for (auto _ : state) {
        y = y > 20000 ? 0 : y + 37;
        s.content->SetAnchoredPosition({0, y});
        s.world.Step();
    }
    Report(state, *s.render);
}
BENCHMARK(BM_HeadlessFrameScrolling)
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond);

// Drawing alone: nothing changed since the last frame.
void BM_DrawOnly(benchmark::State& state) {
    Scene s(1080, 1920);
    for (auto _ : state)
        s.render->Draw();
    Report(state, *s.render);
}
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond);

// The program from its first scene to the map, its curtain gone.
struct Map {
    Map(int width, int height) : world(ge::testing::WorldOptions{.contentDir = ContentDir()}) {
        render = &ge::RenderSystem::Open(world.runtime(),
                                         {.headless = true, .width = width, .height = height});
        world.runtime().LoadScene("Enter");
        ready = world.StepUntil([&] { return world.log().Contains("Login: woken"); }, 900);
        world.StepSeconds(3);
    }
    ge::testing::World world;
    ge::RenderSystem* render = nullptr;
    bool ready = false;
};

void MapFrames(benchmark::State& state, bool whole) {
    Map m(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!m.ready) {
        state.SkipWithError("the program did not reach the map");
        return;
    }
    for (auto _ : state) {
        if (whole)
            m.render->Invalidate();
        m.world.Step();
    }
    Report(state, *m.render);
}

void BM_MapFrame(benchmark::State& state) {
    MapFrames(state, false);
}
BENCHMARK(BM_MapFrame)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond);

void BM_MapFrameWhole(benchmark::State& state) {
    MapFrames(state, true);
}
BENCHMARK(BM_MapFrameWhole)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
