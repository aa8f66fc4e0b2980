#pragma once
// A test scene for the level's views over the shipped templates: the UI
// roots (a 1080 x 1920 canvas drawn by a UI camera, normal and modal roots,
// the modal mask, an event system) with the UI manager loaded on them and
// the shipped widget list, the framework's routine host, and an audio
// service that records sounds and keeps the two volumes, and the language
// service with the shipped languages (Simplified Chinese chosen).
//
// The World's content folder is a fresh temporary one whose Resources are
// the build's, so the scene can be written next to the shipped content.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/i_app.h"
#include "framework/managers/i_audio_manager.h"
#include "framework/meta/app_meta.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "ui/manager/ui_manager.h"
#include "ui/views/hotfixed_view.h"

namespace viewstest {

class ViewsAudio final : public PirnEngine::IAudioManager {
public:
    void Load(ge::Behaviour*, const PirnEngine::Senders&) override {}
    void UnLoad() override {}
    void PlaySfx(const std::string& name) override { sounds.push_back(name); }
    void SetMusicVolume(float value) override { music = value; }
    void SetSfxVolume(float value) override { sfx = value; }
    float GetVolomeBgm() override { return music; }
    float GetVolomeSfx() override { return sfx; }
    std::vector<std::string> sounds;
    float music = 1;
    float sfx = 1;
};

class ViewsApp final : public PirnEngine::IApp {
public:
    std::shared_ptr<PirnEngine::AppMeta> meta() const override { return appMeta; }
    std::string AppName() const override { return "views"; }
    int AppId() const override { return 1; }
    std::string AppVersion() const override { return "1.0.0"; }
    std::string EngineVersion() const override { return "1.0.0"; }
    std::shared_ptr<PirnEngine::AppMeta> appMeta;
};

class ViewsScene : public ::testing::Test {
protected:
    ViewsScene();
    ~ViewsScene() override;
    void SetUp() override;

    // A level panel: its template instantiated under the normal root (as
    // the level screen holds it), its widget initialised and a T bound.
    template <class T>
    T* Panel(const std::string& templatePath) {
        auto view = std::make_unique<T>();
        view->BindWidget(PanelWidget(templatePath));
        T* raw = view.get();
        views_.push_back(std::move(view));
        return raw;
    }
    // A widget loaded by name through the UI manager, with a T bound.
    template <class T>
    T* Widget(const std::string& widgetName) {
        auto view = PirnEngine::HotFixedBaseView::Create<T>(manager->LoadWidget(widgetName));
        T* raw = view.get();
        views_.push_back(std::move(view));
        return raw;
    }
    // The path of a view's node for the driver ("UI/UIRoot/NormalRoot/...").
    static std::string PathOf(const PirnEngine::HotFixedBaseView& view,
                              const std::string& child = {});
    // The node below the view, or a failed expectation and null.
    static ge::GameObject* Node(const PirnEngine::HotFixedBaseView& view, const std::string& path);
    // Whether the node below the view is active in the hierarchy.
    static bool Shown(const PirnEngine::HotFixedBaseView& view, const std::string& path);

    // Renders at 540 x 960 into the picture folder and says where.
    void Picture(const std::string& fileName);

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    ViewsAudio audio;
    ViewsApp app;
    PirnEngine::UIManager* manager = nullptr;

private:
    PirnEngine::BaseWidget* PanelWidget(const std::string& templatePath);

    std::vector<std::unique_ptr<PirnEngine::HotFixedBaseView>> views_;
    std::vector<std::shared_ptr<ge::GameObject>> templates_;
};

}  // namespace viewstest
