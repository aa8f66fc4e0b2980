// The raycast of one pointer event through the UI test scene (a canvas with
// a masked scroll view of 200 buttons with labels, texts, a slider and a
// toggle), and one frame of pointer processing over it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
#include "gameengine/input/input.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace {

std::filesystem::path ContentDir() {
    if (const char* dir = std::getenv("QL_CONTENT_DIR"))
        return dir;
    return QL_CONTENT_DIR;
}

struct UiScene {
    UiScene() : world(ge::testing::WorldOptions{.contentDir = ContentDir()}), ui(world) {
        world.runtime().LoadScene("UITest");
        world.Step(2);
        events = ge::EventSystem::current();
        over = ui.CenterOf("Canvas/Scroll View/Viewport/Content/Button (3)");
        beside = ui.CenterOf("Canvas/Scroll View/Viewport/Content/Button (4)");
    }
    ge::testing::World world;
    ge::testing::UiDriver ui;
    ge::EventSystem* events = nullptr;
    ge::Vector2 over, beside;
};

void BM_RaycastOnePointerEvent(benchmark::State& state) {
    UiScene s;
    ge::PointerEventData data(s.events);
    data.SetPosition(s.over);
    std::vector<ge::RaycastResult> hits;
    for (auto _ : state) {
        s.events->RaycastAll(data, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    if (hits.empty())
        state.SkipWithError("the pointer hit nothing");
}
BENCHMARK(BM_RaycastOnePointerEvent)->Unit(benchmark::kMicrosecond);

// Raycast plus exit and enter as the pointer moves between two buttons.
void BM_PointerFrame(benchmark::State& state) {
    UiScene s;
    auto& in = ge::InputState::Of(s.world.runtime());
    bool flip = false;
    for (auto _ : state) {
        ge::InputEvent e;
        e.type = ge::InputEvent::Type::MouseMove;
        e.position = (flip = !flip) ? s.over : s.beside;
        in.Queue(e);
        in.Update(1.0f / 60, 0);
    }
}
BENCHMARK(BM_PointerFrame)->Unit(benchmark::kMicrosecond);

// A whole frame of the scene without drawing: input, the event system, the
// controls' updates, scroll views, layout and canvas bookkeeping.
void BM_UndrawnFrame(benchmark::State& state) {
    UiScene s;
    for (auto _ : state)
        s.world.Step();
}
BENCHMARK(BM_UndrawnFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
