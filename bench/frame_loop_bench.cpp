// One headless frame over a scene of game objects, each with a behaviour
// that moves its transform a little every Update.

#include <benchmark/benchmark.h>

#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"

namespace {

class Drifter : public ge::Behaviour {
protected:
    void Update() override {
        ge::Vector3 p = transform()->localPosition();
        p.x += ge::Time::deltaTime();
        transform()->SetLocalPosition(p);
    }
};

void BM_FrameLoop(benchmark::State& state) {
    ge::testing::World world;
    const int count = static_cast<int>(state.range(0));
    // A shallow hierarchy like a board: rows of nodes under a few parents.
    ge::GameObject* root = ge::GameObject::Create("board");
    ge::GameObject* row = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % 20 == 0)
            row = ge::GameObject::Create("row", root->transform());
        ge::GameObject* go = ge::GameObject::Create("bubble", row->transform());
        go->AddComponent<Drifter>();
    }
    world.Step();  // Start
    for (auto _ : state)
        world.Step();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameLoop)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
