// A particle system holding 200 live particles (200 born a second, each
// living a second, 24-unit textured quads spread over a 300-unit circle):
// its step and mesh alone, and a whole headless frame with it drawn by the
// software renderer at 540 x 960, next to the same frame without it.

#include <benchmark/benchmark.h>

#include "gameengine/anim/particle_system.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/render_system.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"

namespace {

constexpr float kFrame = 1.0f / 60;

ge::ParticleSystem* Sparks() {
    auto* ps = ge::GameObject::Create("Sparks")->AddComponent<ge::ParticleSystem>();
    ps->main.loop = true;
    ps->main.duration = 2;
    ps->main.startLifetime = 1;
    ps->main.startSpeed = {40, 120};
    ps->main.startSize = 24;
    ps->main.startColor = {ge::Color(1, 0.8f, 0.2f, 1), ge::Color(1, 0.3f, 0.1f, 1)};
    ps->main.gravityModifier = 0.1f;
    ps->main.maxParticles = 200;
    ps->emission.rateOverTime = 200;
    ps->shape.shapeType = ge::ParticleSystemShapeType::Circle;
    ps->shape.radius = 300;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.color.keys = {{0, ge::Color::white()}, {1, ge::Color(1, 1, 1, 0)}};
    ps->sizeOverLifetime.enabled = true;
    ps->sizeOverLifetime.size.keys = {{0, 0.5f}, {0.3f, 1}, {1, 0.2f}};
    auto dot = ge::Texture::Create(16, 16, ge::Color::white());
    ps->SetSprite(ge::Sprite::Create(dot));
    return ps;
}

void BM_ParticlesStepAndMesh(benchmark::State& state) {
    ge::testing::World world;
    ge::GlobalRandom().InitState(1);
    ge::ParticleSystem* ps = Sparks();
    for (int i = 0; i < 120; ++i)
        ps->Advance(kFrame);
    ge::Texture* texture = nullptr;
    bool worldSpace = false;
    for (auto _ : state) {
        ps->Advance(kFrame);
        benchmark::DoNotOptimize(ps->DrawMesh(texture, worldSpace));
    }
    state.counters["particles"] = ps->particleCount();
}
BENCHMARK(BM_ParticlesStepAndMesh)->Unit(benchmark::kMicrosecond);

// Argument 0: the same frame with the system hidden, to tell the particles'
// share from clearing and presenting the window.
void BM_ParticlesHeadlessFrame(benchmark::State& state) {
    ge::testing::World world;
    ge::GlobalRandom().InitState(1);
    auto& rs =
        ge::RenderSystem::Open(world.runtime(), {.headless = true, .width = 540, .height = 960});
    auto* camera = ge::GameObject::Create("Camera");
    camera->transform()->SetPosition({0, 0, -10});
    camera->AddComponent<ge::Camera>()->SetOrthographicSize(480);
    ge::ParticleSystem* ps = Sparks();
    world.Step(120);
    ps->gameObject()->SetActive(state.range(0) != 0);
    for (auto _ : state)
        world.Step();
    state.counters["particles"] = ps->particleCount();
    state.counters["drawCalls"] = rs.stats().drawCalls;
    state.counters["triangles"] = rs.stats().triangles;
}
BENCHMARK(BM_ParticlesHeadlessFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
