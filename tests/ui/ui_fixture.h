#pragma once
// Shared fixtures of the UI tests: a runtime whose scene holds the UI roots
// (a canvas of 1080 x 1920 units drawn by a UI camera, the normal and modal
// roots, the mask, an event system) with the UI manager loaded on them and
// put in the locator, widget templates written as test content, and an app
// whose configuration names them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/i_app.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/meta/app_meta.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/api.h"
#include "gameengine/render/camera.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/widget.h"

namespace uitest {

// Calls noted by test classes, in order.
std::vector<std::string>& Journal();
inline std::vector<std::string> TakeJournal() {
    return std::exchange(Journal(), {});
}

// An app that only carries a configuration.
class TestApp final : public PirnEngine::IApp {
public:
    std::shared_ptr<PirnEngine::AppMeta> meta() const override { return appMeta; }
    std::string AppName() const override { return "test"; }
    int AppId() const override { return 1; }
    std::string AppVersion() const override { return "1.0.0"; }
    std::string EngineVersion() const override { return "1.0.0"; }
    std::shared_ptr<PirnEngine::AppMeta> appMeta;
};

struct WidgetDef {
    std::string name;
    PirnEngine::WidgetType type = PirnEngine::WidgetType::Normal;
    std::string widgetClass = "PirnEngine.Widget";
    float contentWidth = 600;
    float contentHeight = 400;
    // More components on the widget's root, and more nodes inside Content.
    std::string rootExtra;
    std::string contentExtra;
};

// The template text: the root (stretched, the widget component) with a
// "Content" child (an image, a "BtnClose" button with a "Text").
std::string WidgetXml(const WidgetDef& def);

class UiWorld : public ::testing::Test {
protected:
    UiWorld();
    ~UiWorld() override;
    void SetUp() override;

    // Writes Resources/Widgets/<name>.prefab.xml.
    void WriteWidget(const WidgetDef& def);
    // Writes the widget path list (root children as given) and hands it to
    // the manager through the app's configuration.
    void InitPaths(const std::string& children);
    // Writes each widget and a path list naming them all, then InitPaths.
    void Widgets(const std::vector<WidgetDef>& specs);
    // The names of the modal root's children, back to front ("mask" for the mask).
    std::string ModalChildren() const;
    float MaskAlpha() const { return maskImage->color().a; }
    bool MaskActive() const { return maskImage->gameObject()->activeSelf(); }

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    TestApp app;
    PirnEngine::UIManager* manager = nullptr;
    PirnEngine::UIMask* mask = nullptr;
    ge::RawImage* maskImage = nullptr;
    ge::Canvas* canvas = nullptr;
    ge::Camera* camera = nullptr;
    ge::Transform* normalRoot = nullptr;
    ge::Transform* modalRoot = nullptr;
    ge::EventSystem* eventSystem = nullptr;
};

// Resets the class-wide UI state a test may leave behind.
void ResetUiStatics();

}  // namespace uitest
