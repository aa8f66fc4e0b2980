/*
 * Builds a working bubble board inside a simulated engine world, so tests can drive the real map
 * and factories and then read back what they asked of the outside. BoardScene's constructor makes
 * the nodes, points the framework's global host and audio slots at its own members, wires the map
 * to the factories and recorders, and subscribes to the map's events. Loading the prefabs is left
 * to the test, through LoadFactories; Fill and PutLock then lay out the cells. Recorders append
 * calls in order, while flight effects also hold their end callbacks until LandFlights runs them,
 * so the test decides when a flight arrives.
 */
#pragma once
// A live board in a test scene over the shipped content: the level's nodes
// (content area, bubble container with the aim markers, drop and effect
// containers, the dragon target, a "Ground" below the screen, a camera),
// the framework's routine host, a recording audio service and recording
// effect, score, line and glow views, and the factories loaded from
// "Prefabs/Bubble/".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/managers/i_audio_manager.h"
#include "framework/modules/hotfixed_object.h"
#include "game/board/bubble_map.h"
#include "game/common/level_data.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
#include "gameengine/physics/collider2d.h"
#include "gameengine/render/camera.h"
#include "gameengine/testing/testing.h"

namespace scenetest {

using namespace RareDaros::Quillory::Game;
using RareDaros::Quillory::Common::LevelData;

// Adds nothing to GBehavior; it gives the scene a component type to attach to the "Engine" node,
// on which RunToEnd starts its coroutines.
class TestHost : public PirnEngine::GBehavior {};

class RecordingAudio final : public PirnEngine::IAudioManager {
public:
    void Load(ge::Behaviour*, const PirnEngine::Senders&) override {}
    void UnLoad() override {}
    void PlaySfx(const std::string& name) override { sounds.push_back(name); }
    std::vector<std::string> sounds;
};

class RecordingEffects final : public IBubbleEffectController {
public:
    // The overload without a root leaves that field null, which is how a test tells the two kinds
    // of effect apart in one list.
    struct Played {
        int type;
        ge::Vector3 position;
        ge::Quaternion rotation;
        ge::Transform* root = nullptr;  // set for effects under a node of their own
    };
    struct Banner {
        int count;
        ge::Vector3 position;
    };
    struct Flight {
        int type;
        ge::Vector3 from, to;
        ge::Action<> end;
    };
    void PlayEffect(bool isStatic, int type, ge::Vector3 position,
                    ge::Quaternion rotation) override {
        // EXPECT rather than ASSERT, so a wrong flag fails the test and the call is still
        // recorded.
        EXPECT_TRUE(isStatic);
        played.push_back({type, position, rotation});
    }
    void PlayEffect(ge::Transform* root, int type, ge::Vector3 position,
                    ge::Quaternion rotation) override {
        played.push_back({type, position, rotation, root});
    }
    void PlayCombo(bool isStatic, int count, ge::Vector3 position) override {
        EXPECT_TRUE(isStatic);
        combos.push_back({count, position});
    }
    void PlayDropEffect(bool isStatic, int count, ge::Vector3 position) override {
        EXPECT_TRUE(isStatic);
        drops.push_back({count, position});
    }
    // The callback is stored and not run here. Whatever the board does on arrival therefore waits
    // until the test calls LandFlights.
    void PlayEffect(bool isStatic, int type, ge::Vector3 from, ge::Vector3 to,
                    ge::Action<> end) override {
        EXPECT_TRUE(isStatic);
        flights.push_back({type, from, to, std::move(end)});
    }
    // Covers both static and rooted effects in the order they were played; flights, combos and
    // drops are kept in their own lists and do not appear.
    std::vector<int> Types() const {
        std::vector<int> t;
        for (const Played& p : played)
            t.push_back(p.type);
        return t;
    }
    // Ends every flight so far, in order.
    void LandFlights() {
        // The list is moved out before any callback runs, because a callback may start another
        // flight and so push into `flights` during the loop. Such a new flight stays recorded for
        // the next LandFlights call.
        auto all = std::move(flights);
        flights.clear();
        for (Flight& f : all)
            f.end();
    }
    std::vector<Played> played;
    std::vector<Flight> flights;
    std::vector<Banner> combos;
    std::vector<Banner> drops;
};

class RecordingScores final : public IBubbleScoreController {
public:
    struct Score {
        int score, color;
        ge::Vector3 position;
    };
    void PlayScore(int score, int color, ge::Vector3 position) override {
        shown.push_back({score, color, position});
    }
    std::vector<Score> shown;
};

// Keeps the latest state instead of a history. Hide clears just the flag, so the last points and
// colour can still be read afterwards.
class RecordingLine final : public IAimLine {
public:
    void SetPoints(const std::vector<ge::Vector3>& p) override { points = p; }
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
    void SetLineColor(int c) override { color = c; }
    std::vector<ge::Vector3> points;
    bool shown = false;
    int color = 0;
};

class RecordingGlow final : public ILauncherGlow {
public:
    void ShowBubbleParticle(float z) override {
        shown = true;
        angle = z;
    }
    // The angle keeps its last shown value, so check `shown` before relying on it.
    void HideBubbleParticle() override { shown = false; }
    bool shown = false;
    float angle = 0;
};

// A lock piece as the lock kinds will be: it lets its bubble match and
// opens towards its right neighbour.
class TestLock : public Chain {
public:
    TestLock() {
        SetIsLock(true);
        SetChainType(1400);
    }
    // The lock's own event comes from the base, and the right neighbour's event is hung under it
    // as a follow-up. The base must return an event whenever the neighbour does, since it is
    // dereferenced then.
    BubbleEventPtr OnUnLock(BubbleMap& map) override {
        BubbleEventPtr e = Chain::OnUnLock(map);
        if (BubbleEventPtr next = OnUnLockChainRight(map))
            e->nextEvents.push_back(next);
        return e;
    }
};

inline ge::testing::WorldOptions ShippedContent() {
    ge::testing::WorldOptions o;
    o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
    return o;
}

// The design screen is 1080 x 1920 board units; the twelve-cell container
// is wider, so the content area is scaled to fit the screen's width.
constexpr float kContentScale = 1080.0f / 1232.04f;

// A zero anchored position puts the pivot on the anchor. With both anchors at one point sizeDelta
// is the size itself; with anchors {0, 0} to {1, 1} it is added to the parent's size, so {0, 0}
// fills the parent. A null parent makes a root node.
inline ge::RectTransform* MakeRect(const std::string& name, ge::Transform* parent,
                                   ge::Vector2 anchorMin, ge::Vector2 anchorMax, ge::Vector2 pivot,
                                   ge::Vector2 sizeDelta) {
    ge::GameObject* node = ge::GameObject::Create(name, parent);
    auto* rect = node->AddComponent<ge::RectTransform>();
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetPivot(pivot);
    rect->SetSizeDelta(sizeDelta);
    rect->SetAnchoredPosition({0, 0});
    return rect;
}

class BoardScene : public ::testing::Test {
protected:
    explicit BoardScene(ge::testing::WorldOptions options = ShippedContent())
        : world(std::move(options)) {
        host = ge::GameObject::Create("Engine")->AddComponent<TestHost>();
        // These two slots are global raw pointers into this fixture, so two scenes alive at once
        // would overwrite each other's. The destructor clears them before the members they point
        // to are gone.
        PirnEngine::HotfixedObject::gbehavior = host;
        PirnEngine::InternalGobalDefine::audioManager = &audio;

        ge::GameObject* cam = ge::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<ge::Camera>();
        // The orthographic size is half the visible height, so the view spans y from -960 to 960,
        // the 1920 units of the design screen.
        camera->SetOrthographicSize(960);
        camera->SetClearFlags(ge::CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(ge::Color(0.11f, 0.17f, 0.29f, 1));

        // The height is divided by the scale so that scaling the content brings it back to the
        // screen: 1920 / 0.8766 is about 2190.3, and 2190.3 * 0.8766 is 1920 again.
        const float height = 1920.0f / kContentScale;
        content = MakeRect("Content", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                           {1232.04f, height});
        content->SetLocalScale({kContentScale, kContentScale, 1});
        container = MakeRect("BubbleContainer", content, {0.5f, 1}, {0.5f, 1}, {0.5f, 1},
                             {1232.04f, height});
        drop = MakeRect("DropContainer", content, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
        effect = MakeRect("EffectContainer", content, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
        auto* emitPosition = ge::GameObject::Create("EmitPosition", content)->transform();
        // The content's origin is its centre, so this is 330 above its bottom edge: -1095.1 + 330
        // is about -765.1.
        emitPosition->SetLocalPosition({0, -height * 0.5f + 330, 0});
        dragonTarget = ge::GameObject::Create("DragonFlyEndPosition", content)->transform();
        dragonTarget->SetLocalPosition({-420, height * 0.5f - 120, 0});
        for (const char* marker : {"EmitPoint", "EndPoint", "ColliderPoint", "PointSign"})
            ge::GameObject::Create(marker, container);
        // This is the same spot as EmitPosition, measured from the container's pivot at its top
        // edge: -2190.3 + 330 = -1860.3 there, and 1095.1 - 1860.3 is about -765.1 in the content.
        // Change both offsets together.
        container->Find("EmitPoint")->SetLocalPosition({0, -height + 330, 0});

        // Below the screen's bottom edge, wider than the screen.
        ge::GameObject* ground = ge::GameObject::Create("Ground");
        // With a height of 100 the box spans y from -1090 to -990, so its top lies 30 units under
        // the view's bottom edge at -960 and a falling bubble is out of sight when it touches.
        ground->transform()->SetPosition({0, -1040, 0});
        ground->AddComponent<ge::BoxCollider2D>()->SetSize({3000, 100});

        bubbleFactory = std::make_shared<BubbleFactory>();
        bubbleFactory->SetBubbleContainer(container);
        chainFactory = std::make_shared<ChainFactory>();
        chainFactory->SetChainContainer(container);

        map = BubbleMap::Create(container);
        map->SetBubbleContent(content);
        map->SetDropContainer(drop);
        map->SetEffectContainer(effect);
        map->SetFlyEndPosition(dragonTarget);
        map->bubbleFactory = bubbleFactory;
        map->chainFactory = chainFactory;
        map->bubbleEffectController = effects;
        map->bubbleScoreController = scores;
        map->SetAimLine(line);
        map->SetLauncherGlow(glow);
        // A fixed seed makes the map's random draws repeat from run to run.
        map->random().InitState(20240607);  // the falls' pushes
        // Relies on the event codes being consecutive from BUBBLE_ADD to BOSS_KILL; a code outside
        // that range would not be recorded.
        for (int type = MapEventType::BUBBLE_ADD; type <= MapEventType::BOSS_KILL; ++type) {
            map->RegisterMapEvent(type, [this, type](std::shared_ptr<MapEvent> e) {
                posted.push_back({type, e ? e->intValue : -1});
            });
        }
    }
    ~BoardScene() override {
        // The map goes first, while the host, the audio recorder and the world it was built on
        // still exist.
        map.reset();
        PirnEngine::HotfixedObject::gbehavior = nullptr;
        PirnEngine::InternalGobalDefine::audioManager = nullptr;
    }

    // Runs a loading routine of the factories to its end.
    void RunToEnd(ge::Routine routine) {
        ge::RoutineHandle handle = host->StartCoroutine(std::move(routine));
        // ASSERT returns from this helper alone, so after a failure the calling test carries on
        // unless it checks for one itself.
        ASSERT_TRUE(world.StepUntil([&] { return !handle.running(); }));
    }
    // The chain routine starts after the bubble routine has ended, since RunToEnd steps the world
    // until its handle stops running.
    void LoadFactories() {
        RunToEnd(bubbleFactory->InitFactoryBubbles());
        RunToEnd(chainFactory->InitFactoryChains());
    }
    // Fills the board from rows of cell values (chain + bubble).
    void Fill(const LevelData::Matrix& cells, int level = 1) {
        auto data = std::make_shared<LevelData>();
        data->level = level;
        for (const auto& row : cells) {
            data->bubbleInfos.emplace_back();
            data->chainInfos.emplace_back();
            for (int d : row) {
                // The last two decimal digits are the bubble and the rest is the chain: 1403
                // splits into bubble 3 and chain 1400. A negative value keeps its sign in the
                // remainder, so -1 gives bubble -1 and chain 0.
                data->bubbleInfos.back().push_back(d % 100);
                data->chainInfos.back().push_back(d - d % 100);
            }
        }
        map->InitBubbles(data, data->bubbleInfos);
        map->InitChains(data->chainInfos);
    }
    // A test lock over a cell, on a node of its own.
    std::shared_ptr<TestLock> PutLock(CellPoint p) {
        ge::GameObject* node = ge::GameObject::Create("Lock", container);
        auto lock = RareDaros::Quillory::Common::TfObject::Make<TestLock>(node->transform());
        lock->SetPoint(p);
        map->chains()[p] = lock;
        return lock;
    }
    BubblePtr At(int r, int c) const { return map->bubbles().Get(r, c); }
    ChainPtr ChainAt(int r, int c) const { return map->chains().Get(r, c); }
    // The map events posted so far as (type, intValue; -1 without a record).
    std::vector<std::pair<int, int>> TakePosted() { return std::exchange(posted, {}); }

    // Declared first so that it is built before and destroyed after the other members, several of
    // which point to or hold nodes living in it.
    ge::testing::World world;
    RecordingAudio audio;
    TestHost* host = nullptr;
    ge::Camera* camera = nullptr;
    ge::RectTransform* content = nullptr;
    ge::RectTransform* container = nullptr;
    ge::RectTransform* drop = nullptr;
    ge::RectTransform* effect = nullptr;
    ge::Transform* dragonTarget = nullptr;
    std::shared_ptr<BubbleFactory> bubbleFactory;
    std::shared_ptr<ChainFactory> chainFactory;
    std::shared_ptr<RecordingEffects> effects = std::make_shared<RecordingEffects>();
    std::shared_ptr<RecordingScores> scores = std::make_shared<RecordingScores>();
    std::shared_ptr<RecordingLine> line = std::make_shared<RecordingLine>();
    std::shared_ptr<RecordingGlow> glow = std::make_shared<RecordingGlow>();
    std::shared_ptr<BubbleMap> map;
    std::vector<std::pair<int, int>> posted;
};

}  // namespace scenetest
