// The outcome of one shot on a full board: everything a shot handler works
// out in the frame it is fired (the landing cell, the bursts, the falls, the
// end-of-turn walk over every cell, the goal test) up to the start of the
// flight. A colour, a rainbow, a lightning and a fire shot, each on 100 rows
// of random colours, full but for the landing cell in the last row, with the
// launcher below it; the board is refilled between iterations, outside the
// timing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "framework/core/internal_gobal_define.h"
#include "framework/events/event_dispatcher.h"
#include "framework/modules/hotfixed_object.h"
#include "game/board/bubble_map.h"
#include "game/common/level_data.h"
#include "game/shooting/bubble_emit_handler_manager.h"
#include "game/shooting/fire_bubble_emit_handler.h"
#include "game/shooting/lightning_bubble_emit_handler.h"
#include "game/shooting/normal_bubble_emit_handler.h"
#include "game/shooting/rainbow_bubble_emit_handler.h"
#include "gameengine/assets/resources.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/random.h"
#include "gameengine/testing/testing.h"

namespace {

using namespace RareDaros::Quillory::Game;
using RareDaros::Quillory::Common::LevelData;

class Host : public PirnEngine::GBehavior {};

// The rainbow, lightning and fire kinds as the board will have them; the
// factory does not make them yet.
class RainbowStandIn : public Bubble {
public:
    RainbowStandIn() { SetBubbleType(BubbleType::BUBBLE_RAINBOW); }
};

// Off the board at once; its logic sweeps its row outward.
class LightningStandIn : public Bubble {
public:
    LightningStandIn() { SetBubbleType(BubbleType::BUBBLE_LIGHTNING); }
    BubbleEventPtr OnCollide(BubbleMap& map) override {
        TakeOutOfGrid(map);
        auto e = std::make_shared<BubbleEvent>();
        BubbleEvent* raw = e.get();
        std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
        const CellPoint at = m_point;
        e->SetNextAction([weakMap, raw, at] {
            auto m = weakMap.lock();
            for (int k = 1; m && k < kGridColumns; ++k) {
                for (int c : {at.y + k, at.y - k}) {
                    BubblePtr b = c >= 0 && c < kGridColumns ? m->bubbles().Get(at.x, c) : nullptr;
                    if (!b)
                        continue;
                    if (BubbleEventPtr next = b->OnLightning(*m))
                        raw->nextEvents.push_back(next);
                }
            }
        });
        return e;
    }
};

class FireStandIn : public Bubble {
public:
    FireStandIn() { SetBubbleType(BubbleType::BUBBLE_FIRE); }
};

constexpr int kRows = kGridRows;
// The one free cell, in the last row, straight above the launcher.
constexpr CellPoint kLanding{kRows - 1, 5};

class ShotBoard {
public:
    ShotBoard() : world(Options()) {
        host = ge::GameObject::Create("Engine")->AddComponent<Host>();
        PirnEngine::HotfixedObject::gbehavior = host;
        bus = host->gameObject()->AddComponent<PirnEngine::EventDispatcher>();
        bus->Load(host, {true});
        PirnEngine::InternalGobalDefine::eventDispatcher = bus;

        const float height = 1920.0f;
        content = Rect("Content", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {1232.04f, height});
        container = Rect("BubbleContainer", content, {0.5f, 1}, {0.5f, 1}, {1232.04f, height});
        container->SetPivot({0.5f, 1});
        drop = Rect("DropContainer", content, {0, 0}, {1, 1}, {0, 0});
        // The content's top edge at its parent's centre, as the level lays
        // it out: about eleven rows above the launcher are on screen, which
        // bounds the fire shot's path.
        content->SetAnchoredPosition({0, -height * 0.5f});
        ge::GameObject::Create("EmitPosition", content)
            ->transform()
            ->SetLocalPosition({0, -height * 0.5f + 330, 0});
        for (const char* marker : {"EmitPoint", "EndPoint", "ColliderPoint", "PointSign"})
            ge::GameObject::Create(marker, container);

        factory = std::make_shared<BubbleFactory>();
        factory->SetBubbleContainer(container);
        chains = std::make_shared<ChainFactory>();
        chains->SetChainContainer(container);
        RunToEnd(factory->InitFactoryBubbles());
        RunToEnd(chains->InitFactoryChains());

        map = BubbleMap::Create(container);
        map->SetBubbleContent(content);
        map->SetDropContainer(drop);
        map->bubbleFactory = factory;
        map->chainFactory = chains;
        map->random().InitState(7);
        // The launcher sits below the last row, as when the level has
        // scrolled the board down to it.
        container->Find("EmitPoint")
            ->SetLocalPosition(map->GetBubblePosition(kLanding) + ge::Vector3{0, -700, 0});

        auto normal = std::make_shared<NormalBubbleEmitHandler>();
        for (int code = BubbleType::BUBBLE_BLUE; code <= BubbleType::BUBBLE_YELLOW; ++code)
            registry.AddFireBubbleAdapter(code, normal);
        registry.AddFireBubbleAdapter(BubbleType::BUBBLE_RAINBOW,
                                      std::make_shared<RainbowBubbleEmitHandler>());
        registry.AddFireBubbleAdapter(BubbleType::BUBBLE_LIGHTNING,
                                      std::make_shared<LightningBubbleEmitHandler>());
        registry.AddFireBubbleAdapter(BubbleType::BUBBLE_FIRE,
                                      std::make_shared<FireBubbleEmitHandler>());

        ge::Random random(11);
        cells.resize(kRows);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < (r % 2 ? kGridColumns - 1 : kGridColumns); ++c)
                cells[r].push_back(CellPoint{r, c} == kLanding ? 0 : 1 + random.Range(0, 5));
    }
    ~ShotBoard() {
        registry.CancelAll();
        map.reset();
        PirnEngine::InternalGobalDefine::eventDispatcher = nullptr;
        PirnEngine::HotfixedObject::gbehavior = nullptr;
    }

    // Every cell of the rows filled again.
    void Refill() {
        map->ReleaseAllBubbles();
        auto data = std::make_shared<LevelData>();
        data->level = 1;
        data->passType = 1;
        data->bubbleInfos = cells;
        data->chainInfos.assign(kRows, {});
        for (int r = 0; r < kRows; ++r)
            data->chainInfos[r].assign(cells[r].size(), 0);
        map->InitBubbles(data, data->bubbleInfos);
        map->InitChains(data->chainInfos);
        map->RecaculateMaxRow();
    }
    // A shot of the code at the launcher, aimed straight up.
    BubblePtr Aim(int code) {
        BubblePtr b = factory->GenerateBubble(code);
        ge::GameObject* node = factory->GenerateBubbleEntity(code);
        if (!b) {
            const char* prefab = "FireBubble";
            if (code == BubbleType::BUBBLE_RAINBOW) {
                b = std::make_shared<RainbowStandIn>();
                prefab = "RainbowBubble";
            } else if (code == BubbleType::BUBBLE_LIGHTNING) {
                b = std::make_shared<LightningStandIn>();
                prefab = "LightningBubble";
            } else {
                b = std::make_shared<FireStandIn>();
            }
            auto source =
                ge::Resources::Load<ge::GameObject>(std::string("Prefabs/Bubble/") + prefab);
            node = ge::Instantiate(source.get(), container);
        }
        b->Init(node->transform());
        b->SetEmitBubble(true);
        b->SetLocalPosition(map->GetEmitPosition());
        map->OnCalcalateFinalPoint(map->GetBubblePosition(kLanding));
        return b;
    }
    CellPoint Landing() const { return map->GetFinalPoint(); }
    void Handle(const BubblePtr& shot) { registry.Handle(map, shot, nullptr, nullptr); }
    void EndTurn(const BubblePtr& shot) {
        registry.CancelAll();
        if (ge::GameObject* node = shot->gameObject()) {
            if (factory->GenerateBubble(shot->GetBubbleType()))
                factory->ReleasePubbleEntity(shot->GetBubbleType(), node);
            else
                ge::Destroy(node);
        }
        world.Step();
    }
    int Occupied() const {
        int n = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kGridColumns; ++c)
                n += map->bubbles().Get(r, c) != nullptr;
        return n;
    }

private:
    static ge::testing::WorldOptions Options() {
        ge::testing::WorldOptions o;
        o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
        return o;
    }
    static ge::RectTransform* Rect(const char* name, ge::Transform* parent, ge::Vector2 anchorMin,
                                   ge::Vector2 anchorMax, ge::Vector2 size) {
        auto* rect = ge::GameObject::Create(name, parent)->AddComponent<ge::RectTransform>();
        rect->SetAnchorMin(anchorMin);
        rect->SetAnchorMax(anchorMax);
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition({0, 0});
        return rect;
    }
    void RunToEnd(ge::Routine routine) {
        ge::RoutineHandle handle = host->StartCoroutine(std::move(routine));
        world.StepUntil([&] { return !handle.running(); });
    }

    ge::testing::World world;
    Host* host = nullptr;
    PirnEngine::EventDispatcher* bus = nullptr;
    ge::RectTransform* content = nullptr;
    ge::RectTransform* container = nullptr;
    ge::RectTransform* drop = nullptr;
    std::shared_ptr<BubbleFactory> factory;
    std::shared_ptr<ChainFactory> chains;
    std::shared_ptr<BubbleMap> map;
    BubbleEmitHandlerManager registry;
    LevelData::Matrix cells;
};

// Counters: the cells the shot emptied (or filled, when negative).
void BM_ShotOutcome_FullBoard(benchmark::State& state) {
    const int code = static_cast<int>(state.range(0));
    ShotBoard board;
    board.Refill();
    board.EndTurn(board.Aim(code));
    if (board.Landing() != kLanding) {
        state.SkipWithError("the aim does not reach the free cell");
        return;
    }
    int emptied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        board.Refill();
        const int before = board.Occupied();
        BubblePtr shot = board.Aim(code);
        state.ResumeTiming();
        board.Handle(shot);
        state.PauseTiming();
        emptied = before - board.Occupied();
        board.EndTurn(shot);
        state.ResumeTiming();
    }
    state.counters["emptied"] = emptied;
}
BENCHMARK(BM_ShotOutcome_FullBoard)
    ->ArgName("kind")
    ->Arg(BubbleType::BUBBLE_BLUE)
    ->Arg(BubbleType::BUBBLE_RAINBOW)
    ->Arg(BubbleType::BUBBLE_LIGHTNING)
    ->Arg(BubbleType::BUBBLE_FIRE)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
