// A level in play in the whole program, started from the first scene over
// the shipped content: one frame of game logic (input, behaviours,
// routines, tweens, the bus; nothing is drawn) with the launcher loaded and
// the aim held, and one aim update as a pointer move delivers it to the
// level (screen point to board point, path, landing cell, dotted line).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/modules_plugin.h"
#include "game/board/bubble_map.h"
#include "game/level/game_module.h"
#include "gameengine/canvas/event_data.h"
#include "gameengine/render/camera.h"
#include "gameengine/testing/testing.h"

namespace {

using RareDaros::Quillory::Game::GameModule;

// The resident memory of this process in MB (VmRSS), 0 when unknown.
double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

GameModule* Game() {
    PirnEngine::IEngine* engine = PirnEngine::InternalGobalDefine::engine.load();
    if (!engine)
        return nullptr;
    auto* modules = engine->GetPluginManager()->GetPlugin<PirnEngine::ModulesPlugin>();
    auto meta = modules ? modules->FindModuleMeta("Game") : nullptr;
    return meta ? dynamic_cast<GameModule*>(meta->module.get()) : nullptr;
}

// One program for every benchmark: level 1 woken as the pre-level popup
// wakes it, stepped until the player may aim.
struct Level {
    Level() {
        ge::testing::WorldOptions o;
        o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
        world = std::make_unique<ge::testing::World>(o);
        world->runtime().LoadScene("Enter");
        world->StepUntil([&] { return world->log().Contains("Login: woken"); }, 900);
        world->StepSeconds(2);
        beforeLevelMb = ResidentMb();
        auto load = PirnEngine::HotfixedObject::CreateModuleLoadEvent("Game");
        load->intValue = 1;
        PirnEngine::HotfixedObject::Post(load);
        auto wake = PirnEngine::HotfixedObject::CreateModuleWakeUpEvent("Game");
        wake->intValue = 1;
        PirnEngine::HotfixedObject::Post(wake);
        ready = world->StepUntil(
            [] { return Game() && Game()->phase() == GameModule::Phase::Aiming; }, 3000);
        inLevelMb = ResidentMb();
    }
    // A screen point a share of the way across the board, high above the launcher.
    ge::Vector2 AimPoint(float share) const {
        ge::Transform* container = Game()->bubbleMap()->GetBubbleContainer();
        const ge::Vector3 emit = Game()->bubbleMap()->GetEmitPosition();
        const ge::Vector3 board{-500 + 1000 * share, emit.y + 900, 0};
        const ge::Vector3 s = PirnEngine::HotfixedObject::GetUICamera()->WorldToScreenPoint(
            container->TransformPoint(board));
        return {s.x, s.y};
    }
    std::unique_ptr<ge::testing::World> world;
    bool ready = false;
    double beforeLevelMb = 0;  // the map and its popup up, the JVM started
    double inLevelMb = 0;      // level 1 in play
};

Level& TheLevel() {
    static Level level;
    return level;
}

void BM_LevelFrame(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.ready) {
        state.SkipWithError("the level never became controllable");
        return;
    }
    ge::PointerEventData e;
    e.SetPosition(level.AimPoint(0.3f));
    Game()->OnBeginDrag(e);
    for (auto _ : state)
        level.world->Step(1);
    state.counters["rss_before_level_MB"] = level.beforeLevelMb;
    state.counters["rss_in_level_MB"] = level.inLevelMb;
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

void BM_AimUpdate(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.ready) {
        state.SkipWithError("the level never became controllable");
        return;
    }
    ge::PointerEventData e;
    e.SetPosition(level.AimPoint(0.5f));
    Game()->OnBeginDrag(e);
    ge::Vector2 points[64];
    for (int i = 0; i < 64; ++i)
        points[i] = level.AimPoint(static_cast<float>(i) / 63.0f);
    int i = 0;
    for (auto _ : state) {
        e.SetPosition(points[i]);
        Game()->OnDrag(e);
        i = (i + 1) % 64;
    }
}
BENCHMARK(BM_AimUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
