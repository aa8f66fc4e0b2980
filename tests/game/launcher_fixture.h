#pragma once
// A live board in a test scene (scene_fixture.h) with the launcher
// ("Prefabs/Game/EmitContainer") at the content's "EmitPosition" and the
// aiming line over the bubble container ("Prefabs/Game/LinePoint"), both
// from the shipped content, with the launcher's randomness seeded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "game/shooting/dot_poly_line.h"
#include "game/shooting/emit_controller.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/testing/testing.h"
#include "gameengine/tween/tween.h"
#include "scene_fixture.h"

namespace launchertest {

using namespace RareDaros::Quillory::Game;

inline ge::GameObject* InstantiatePrefab(const char* path, ge::Transform* parent) {
    auto prefab = ge::Resources::Load<ge::GameObject>(path);
    if (!prefab)
        throw ge::ContentException(std::string("no prefab ") + path);
    ge::GameObject* copy = ge::Instantiate(prefab.get(), parent);
    copy->SetName(prefab->name());
    return copy;
}

// Stand-ins of the three booster kinds (fire 25, lightning 13, rainbow 24)
// for a build that has not got them yet: a bubble that carries the code.
template <int Code>
class TestBooster : public Bubble {
public:
    TestBooster() {
        m_bubbleType = Code;
        m_isItem = true;
    }
};

template <int Code>
void EnsureBoosterKind() {
    if (!BubbleKinds::Find(Code))
        BubbleKinds::Register<TestBooster<Code>>(Code);
}

class LauncherScene : public scenetest::BoardScene {
protected:
    LauncherScene() {
        EnsureBoosterKind<13>();
        EnsureBoosterKind<24>();
        EnsureBoosterKind<25>();
        LoadFactories();
        ge::Transform* emitPosition = content->Find("EmitPosition");
        launcherNode = InstantiatePrefab("Prefabs/Game/EmitContainer", content)->transform();
        launcherNode->SetLocalPosition(emitPosition->localPosition());
        launcher = std::make_shared<EmitController>(launcherNode);
        launcher->SetBubbleFactory(bubbleFactory);
        launcher->random().InitState(7);
        map->SetLauncherGlow(launcher);
    }
    ~LauncherScene() override {
        map->SetLauncherGlow(nullptr);
        launcher.reset();
    }

    // The aiming line on the board in place of the recording one.
    std::shared_ptr<DotPolyLine> AddDotLine() {
        InstantiatePrefab("Prefabs/Game/LinePoint", container);
        auto dots = std::make_shared<DotPolyLine>(container);
        dots->SetStaticLength(1500);
        dots->random().InitState(11);
        map->SetAimLine(dots);
        return dots;
    }

    // The kind codes in slots 1-3, 0 for an empty slot.
    std::vector<int> Slots() const {
        auto code = [](const BubblePtr& b) { return b ? b->GetBubbleType() : 0; };
        return {code(launcher->GetCurrentEmitBubble()), code(launcher->GetPrepareEmitBubble()),
                code(launcher->GetThirdEmitBubble())};
    }
    std::vector<int> Queue() const {
        std::vector<int> codes;
        for (const BubblePtr& b : launcher->GetBubbleQueue())
            codes.push_back(b->GetBubbleType());
        return codes;
    }
    // Active bubble nodes under the launcher node (each slot bubble's, nothing stray).
    int ActiveBubbleNodes() const {
        int n = 0;
        for (int i = 0; i < launcherNode->childCount(); ++i) {
            ge::GameObject* child = launcherNode->GetChild(i)->gameObject();
            if (child->activeSelf() && child->name().ends_with("(Clone)"))
                ++n;
        }
        return n;
    }
    ge::Transform* Marker(int slot) const {
        return launcherNode->Find("EmitPoint" + std::to_string(slot));
    }
    // Starts a level the way the level does: count, chooser and presets,
    // then the appear effect and the fill.
    void StartLevel(int level, int shots, bool super = false) {
        launcher->SetEmitCount(shots);
        launcher->InitLevel(level);
        if (super)
            launcher->ChangeToSuper(*map);
        bool filled = false;
        launcher->InitEmitBubble(*map, [&filled] { filled = true; });
        ASSERT_TRUE(world.StepUntil([&] { return filled; }, 200));
    }
    // Fills the slots from a list of codes used first.
    // (Super emit comes on after the fill, as the booster's effect ends.)
    void StartWith(std::vector<int> codes, int shots, bool super = false) {
        launcher->SetEmitCount(shots);
        launcher->InitBubbleQueue(codes);
        bool filled = false;
        launcher->InitEmitBubble(*map, [&filled] { filled = true; });
        ASSERT_TRUE(world.StepUntil([&] { return filled; }, 200));
        if (super)
            launcher->ChangeToSuper(*map);
    }
    // A shot: the launcher lets go of slot 1 and the shot's node goes back,
    // as after its flight.
    void Shoot() {
        BubblePtr shot = launcher->GetCurrentEmitBubble();
        launcher->Fire();
        if (shot)
            bubbleFactory->ReleasePubbleEntity(shot->GetBubbleType(), shot->gameObject());
    }
    void Settle() { world.StepSeconds(0.3); }

    ge::Transform* launcherNode = nullptr;
    std::shared_ptr<EmitController> launcher;
};

}  // namespace launchertest
