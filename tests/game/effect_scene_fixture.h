/*
 * Builds the scene in the fixture's constructor, so a derived test can hand the effect and bubble
 * layers straight to a player. The host and the sound log are published through the framework's
 * global pointers, which the destructor clears again. Tests then step the world and look at the
 * layers, the camera's view or the recorded sounds.
 */
#pragma once
// A test scene with the shipped effect templates under an effect container,
// a bubble container beside it, a camera, the framework's routine host and a
// recording audio service: what the effect and score players need.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/managers/i_audio_manager.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/camera.h"
#include "gameengine/testing/testing.h"

namespace effecttest {

class EffectHost : public PirnEngine::GBehavior {};

// Keeps the names passed to PlaySfx in call order, repeats included, and plays nothing.
class SoundLog final : public PirnEngine::IAudioManager {
public:
    void Load(ge::Behaviour*, const PirnEngine::Senders&) override {}
    void UnLoad() override {}
    void PlaySfx(const std::string& name) override { sounds.push_back(name); }
    std::vector<std::string> sounds;
};

inline ge::testing::WorldOptions ShippedContent() {
    ge::testing::WorldOptions o;
    o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
    return o;
}

// One NaN or infinite component is enough to make the whole vector fail.
inline bool Finite(ge::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class EffectScene : public ::testing::Test {
protected:
    EffectScene() : world(ShippedContent()) {
        host = ge::GameObject::Create("Engine")->AddComponent<EffectHost>();
        PirnEngine::HotfixedObject::gbehavior = host;
        PirnEngine::InternalGobalDefine::audioManager = &audio;
        ge::GameObject* cam = ge::GameObject::Create("Main Camera");
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<ge::Camera>();
        camera->SetOrthographicSize(960);
        camera->SetClearFlags(ge::CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(ge::Color(0.11f, 0.17f, 0.29f, 1));

        // The board's content area is scaled; its two layers sit in it.
        content = ge::GameObject::Create("Content")->transform();
        content->SetLocalScale({0.8f, 0.8f, 1});
        bubbles = ge::GameObject::Create("BubbleContainer", content)->transform();
        bubbles->SetLocalPosition({0, 300, 0});
        templates = ge::Resources::Load<ge::GameObject>("Prefabs/Effects/EffectContainer");
        // A constructor cannot use the ASSERT macros, so a failed load is only recorded here. The
        // empty container made below keeps effects non-null for the test body.
        EXPECT_TRUE(templates) << "the effect templates did not load";
        if (templates) {
            effects = ge::Instantiate(templates.get(), content, false)->transform();
        } else {
            effects = ge::GameObject::Create("EffectContainer", content)->transform();
        }
        // The offset and the 0.8 scale keep layer and world coordinates apart: the layer's origin
        // lands at world 32, -16, so a mix-up of the two shows.
        effects->SetLocalPosition({40, -20, 0});
    }
    ~EffectScene() override {
        // Members are destroyed after this body, audio before world. Clearing the pointers first
        // keeps the world's teardown from reaching a destroyed sound log through them.
        PirnEngine::HotfixedObject::gbehavior = nullptr;
        PirnEngine::InternalGobalDefine::audioManager = nullptr;
    }

    ge::testing::World world;
    SoundLog audio;
    EffectHost* host = nullptr;
    ge::Camera* camera = nullptr;
    ge::Transform* content = nullptr;
    ge::Transform* bubbles = nullptr;
    ge::Transform* effects = nullptr;
    std::shared_ptr<ge::GameObject> templates;
};

}  // namespace effecttest
