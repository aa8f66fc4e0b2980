#pragma once
// A shot played in a test scene: the board scene (scene_fixture.h) with an
// event bus, a stand-in launcher, the factory's own kinds for the shots,
// stand-in bubbles for tests that record or steer a bubble's reactions, and
// helpers that aim at a cell, fire, and step to the end callback while
// recording when things happen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/events/event_dispatcher.h"
#include "game/board/bubble_map.h"
#include "game/board/color_bubbles.h"
#include "game/shooting/bubble_emit_handler.h"
#include "game/shooting/bubble_emit_handler_manager.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/testing/testing.h"
#include "scene_fixture.h"

namespace shottest {

using namespace scenetest;
using RareDaros::Quillory::Common::TfObject;

// Hides the node when the event plays (stand-ins have no pool to go back to).
inline BubbleEventPtr HidingOnPlay(BubbleEventPtr e, Bubble& b) {
    if (!e)
        return e;
    ge::Handle<ge::GameObject> node = b.gameObject();
    ge::Action<> inner = std::move(e->action);
    e->action = [inner, node] {
        if (inner)
            inner();
        if (node)
            node->SetActive(false);
    };
    return e;
}

// A kind with only a code (and colour), using the base reactions.
class CodeBubble : public Bubble {
public:
    explicit CodeBubble(int code, int color = 0) {
        SetBubbleType(code);
        SetColor(color);
    }
    BubbleEventPtr OnSameColor(BubbleMap& map) override {
        return HidingOnPlay(Bubble::OnSameColor(map), *this);
    }
    BubbleEventPtr OnBroken(BubbleMap& map) override {
        return HidingOnPlay(Bubble::OnBroken(map), *this);
    }
    BubbleEventPtr OnStab(BubbleMap& map) override {
        return HidingOnPlay(Bubble::OnStab(map), *this);
    }
};

// Records its end-of-turn and colour-effect calls.
class RecordingBubble : public CodeBubble {
public:
    using CodeBubble::CodeBubble;
    BubbleEventPtr OnSameColorEffect(BubbleMap&, int color) override {
        effectColors.push_back(color);
        return std::make_shared<BubbleEvent>();
    }
    BubbleEventPtr OnShake(BubbleMap& map, const BubblePtr& by, int distance) override {
        shakes.push_back(distance);
        return Bubble::OnShake(map, by, distance);
    }
    std::vector<int> effectColors;
    std::vector<int> shakes;
};

// The launcher: a queue of bubbles, the first one current.
class TestLauncher final : public IEmitController {
public:
    int GetLeftEmitCount() const override { return left; }
    BubblePtr GetCurrentEmitBubble() const override { return current; }
    void Fire() override {
        --left;
        ++fired;
        current = nullptr;
    }
    void PrepareNextBubbleQuick() override {
        if (left > 0 && !queue.empty()) {
            current = queue.front();
            queue.erase(queue.begin());
        }
    }
    int left = 0;
    int fired = 0;
    BubblePtr current;
    std::vector<BubblePtr> queue;
};

class ShotScene : public BoardScene {
protected:
    ShotScene() {
        bus = host->gameObject()->AddComponent<PirnEngine::EventDispatcher>();
        bus->Load(host, {true});
        PirnEngine::InternalGobalDefine::eventDispatcher = bus;
    }
    ~ShotScene() override {
        registry.CancelAll();
        PirnEngine::InternalGobalDefine::eventDispatcher = nullptr;
    }
    void SetUp() override { LoadFactories(); }

    // A board of rows of cell values; pass type and shots left.
    void Board(const LevelData::Matrix& cells, int passType = 1) {
        Fill(cells);
        map->levelData->passType = passType;
        map->RecaculateMaxRow();
    }
    // A node for a kind: its template when there is one, else a bare node.
    ge::GameObject* NodeFor(int code, const std::string& prefab) {
        if (ge::GameObject* node = bubbleFactory->GenerateBubbleEntity(code))
            return node;
        auto source = ge::Resources::Load<ge::GameObject>("Prefabs/Bubble/" + prefab);
        ge::GameObject* node = source ? ge::Instantiate(source.get(), container)
                                      : ge::GameObject::Create(prefab, container);
        node->SetActive(true);
        node->transform()->SetLocalScale({1.04f, 1.04f, 1.04f});
        return node;
    }
    // Puts a bubble object in a cell with a node of its own.
    template <class T>
    std::shared_ptr<T> Put(std::shared_ptr<T> b, CellPoint p, const std::string& prefab) {
        b->Init(NodeFor(b->GetBubbleType(), prefab)->transform());
        b->SetPoint(p);
        b->SetLocalPosition(map->GetBubblePosition(p));
        map->bubbles()[p] = b;
        return b;
    }
    // A shot of the code at the emit position: the factory's kind on a node
    // from its pool.
    BubblePtr Shot(int code) {
        BubblePtr b = bubbleFactory->GenerateBubble(code);
        ge::GameObject* node = bubbleFactory->GenerateBubbleEntity(code);
        EXPECT_TRUE(b && node) << "no kind for shot code " << code;
        if (!b || !node)
            return std::make_shared<CodeBubble>(code);
        b->Init(node->transform());
        b->SetEmitBubble(true);
        b->SetLocalPosition(map->GetEmitPosition());
        return b;
    }
    // Aims at a cell's centre (or any board point).
    void AimAt(ge::Vector3 boardPoint) { map->OnCalcalateFinalPoint(boardPoint); }
    void AimAt(CellPoint p) { AimAt(map->GetBubblePosition(p)); }

    // Fires a shot aimed before; counts the callbacks.
    void Fire(const BubblePtr& shot) {
        dataCalls = endCalls = 0;
        endFrame = -1;
        startFrame = world.runtime().time().frameCount;
        registry.Handle(
            map, shot, [this] { ++dataCalls; },
            [this] {
                ++endCalls;
                endFrame = world.runtime().time().frameCount;
                scoreAtEnd = ScoreTotal();
            });
    }
    // Steps until the end callback (false when it does not come).
    bool PlayToEnd(int maxFrames = 1200) {
        return world.StepUntil([this] { return endCalls > 0; }, maxFrames);
    }
    int ScoreTotal() const {
        int total = 0;
        for (auto [type, value] : posted)
            total += type == MapEventType::SCORE_ADD ? value : 0;
        return total;
    }
    int Count(int type) const {
        int n = 0;
        for (auto [t, v] : posted)
            n += t == type;
        return n;
    }
    double Seconds(int frames) const { return frames * (1.0 / 60.0); }

    PirnEngine::EventDispatcher* bus = nullptr;
    BubbleEmitHandlerManager registry;
    std::shared_ptr<TestLauncher> launcher = std::make_shared<TestLauncher>();
    int dataCalls = 0, endCalls = 0;
    int startFrame = 0, endFrame = -1;
    int scoreAtEnd = 0;
};

}  // namespace shottest
