/*
 * Prepares the level screen's surroundings in two stages. The constructor resets global state and
 * opens audio, rendering and the language preference; SetUp then creates the UI tree, publishes
 * host, bus, manager and app through the framework's globals, and reads the widget paths. Test
 * bodies load widgets by name, drive them through ui, and may save pictures or record module
 * events. The destructor clears the globals while the world still exists.
 */
#pragma once
// The level screen's widgets on the shipped content: a runtime with the UI
// part of the scene "Main" (UI camera, canvas, normal and modal roots,
// mask, event system, the language table with English chosen), the UI
// manager loaded on it and reading the shipped widget list, and the
// framework's host with a started event bus (posted actions and routines).
// A small headless window keeps layout and pictures real and quick.

#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/i_app.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/events/event_dispatcher.h"
#include "framework/meta/app_meta.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/scene_loader.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "gameengine/tween/tween.h"
#include "ui/components/screen_adapters.h"
#include "ui/i18n/i18n.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/gui_behavior.h"

namespace hudtest {

class Host : public PirnEngine::GBehavior {};

// Answers with fixed identity values. The meta data is null until SetUp fills appMeta.
class ShippedApp final : public PirnEngine::IApp {
public:
    std::shared_ptr<PirnEngine::AppMeta> meta() const override { return appMeta; }
    std::string AppName() const override { return "test"; }
    int AppId() const override { return 1; }
    std::string AppVersion() const override { return "1.0.0"; }
    std::string EngineVersion() const override { return "1.0.0"; }
    std::shared_ptr<PirnEngine::AppMeta> appMeta;
};

// The UI nodes of the scene "Main", as one tree.
inline constexpr const char* kUiTree = R"(<node name="Engine">
  <transform/>
  <component type="PirnEngine.UIManager">
    <field name="uiRoot">UIRoot</field>
    <field name="normalRoot">UIRoot/NormalRoot</field>
    <field name="modalRoot">UIRoot/ModalRoot</field>
    <field name="mask">UIRoot/ModalRoot/Mask</field>
    <field name="canvas">UIRoot</field>
    <field name="m_mainCamera">UICamera</field>
  </component>
  <node name="UICamera" layer="5">
    <transform position="0 0 -100"/>
    <component type="ge.Camera">
      <field name="orthographicSize">9.6</field>
      <field name="depth">10</field>
      <field name="clearFlags">3</field>
      <field name="cullingMask">32</field>
    </component>
  </node>
  <node name="UIRoot" layer="5"><rect/>
    <component type="ge.Canvas">
      <field name="renderMode">1</field>
      <field name="worldCamera">UICamera</field>
      <field name="planeDistance">100</field>
    </component>
    <component type="ge.CanvasScaler">
      <field name="uiScaleMode">1</field>
      <field name="referenceResolution">1080 1920</field>
      <field name="matchWidthOrHeight">0.5</field>
    </component>
    <component type="ge.GraphicRaycaster"/>
    <node name="NormalRoot" layer="5"><rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/></node>
    <node name="ModalRoot" layer="5"><rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
      <node name="Mask" active="false" layer="5">
        <rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
        <component type="ge.RawImage"><field name="color">#00000000</field></component>
        <component type="PirnEngine.UIMask">
          <field name="maskImage">UIRoot/ModalRoot/Mask</field>
          <field name="maskTransform">UIRoot/ModalRoot/Mask</field>
          <field name="maskGameObject">UIRoot/ModalRoot/Mask</field>
          <field name="showAlpha">0.7</field>
        </component>
      </node>
    </node>
  </node>
  <node name="EventSystem"><component type="ge.EventSystem"/></node>
  <node name="I18n">
    <component type="RareDaros.I18n.I18n">
      <field name="m_languageInfos">
        <item><field name="m_language">40</field><field name="m_languagePath">I18n/ChineseSimplified</field></item>
        <item><field name="m_language">10</field><field name="m_languagePath">I18n/English</field></item>
      </field>
    </component>
  </node>
</node>)";

// These values outlive a single test in the same process, so the fixture resets them both before
// it starts and when it ends; otherwise one test's pointers and language state could reach the
// next.
inline void ResetUiStatics() {
    PirnEngine::InternalGobalDefine::Clear();
    PirnEngine::GUIBehavior::m_internalMainUICamera.Reset();
    PirnEngine::UICanvasAutoAdapapterRoot::radio = 0;
    RareDaros::I18n::I18n::Reset();
    PirnEngine::HotfixedObject::gbehavior = nullptr;
}

class HudWorld : public ::testing::Test {
protected:
    // The default size is a quarter of the canvas's 1080 by 1920 reference in both directions, so
    // the shape is kept and 100 canvas units cover 25 pixels.
    explicit HudWorld(int width = 270, int height = 480)
        : world(ge::testing::WorldOptions{.contentDir = std::filesystem::path(QL_CONTENT_DIR)}) {
        ResetUiStatics();
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        ge::RenderSystem::Open(world.runtime(),
                               {.headless = true, .width = width, .height = height});
        // The value 10 is the m_language entry that kUiTree pairs with I18n/English; 40 would
        // select the other entry. It is stored here so that it is in place before SetUp creates
        // the I18n component.
        ge::PlayerPrefs::SetInt(RareDaros::I18n::I18n::KEY_LANGUAGE, 10);
    }
    ~HudWorld() override {
        // The dispatcher pointer is cleared first, so the meta data unloads with no bus published.
        // All of this runs before the members, and with them app and world, are destroyed.
        PirnEngine::InternalGobalDefine::eventDispatcher = nullptr;
        PirnEngine::AppMeta::UnLoad();
        ResetUiStatics();
    }
    // This work is done here and not in the constructor because ASSERT_TRUE needs a function
    // returning void. A fatal failure here skips the test body, but the destructor still cleans
    // up.
    void SetUp() override {
        ge::GameObject* source =
            ge::SceneLoader::LoadTemplateText(world.runtime(), kUiTree, "HudUi");
        ge::GameObject* engine = ge::Instantiate(source);
        engine->SetName("Engine");
        host = engine->AddComponent<Host>();
        bus = engine->AddComponent<PirnEngine::EventDispatcher>();
        bus->Load(bus, {std::any(true)});
        // Host and bus are published before the manager loads, so code run from that point on can
        // find them.
        PirnEngine::HotfixedObject::gbehavior = host;
        PirnEngine::InternalGobalDefine::eventDispatcher = bus;
        manager = engine->GetComponent<PirnEngine::UIManager>();
        // The manager comes from the component entry in kUiTree, not from an AddComponent call. If
        // that entry gives no component, setup stops before the pointer is used.
        ASSERT_TRUE(manager);
        manager->Load(nullptr, {});
        PirnEngine::InternalGobalDefine::uimanager = manager;
        app.appMeta = ge::Resources::Load<PirnEngine::AppMeta>("AppMeta");
        ASSERT_TRUE(app.appMeta);
        // The global holds the address of a fixture member, so it is valid only during this test.
        // It is set once the meta data is present and before the widget paths are read.
        PirnEngine::InternalGobalDefine::app = &app;
        manager->InitUIWidgetPaths();
        world.Step(2);
    }

    // The widget's template loaded by the UI manager (inactive until shown).
    PirnEngine::BaseWidget* Load(const std::string& name) {
        // A missing widget is recorded as a failure but does not stop the test, so the caller can
        // receive null and must check before using it.
        PirnEngine::BaseWidget* widget = manager->LoadWidget(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    void Picture(const std::string& file) {
        // The extra step lets changes made just before the call reach the picture; it also moves
        // the test's time on.
        world.Step();
        const std::filesystem::path path = ge::testing::PictureFolder() / file;
        ge::RenderSystem::Of(world.runtime())->SaveScreenshot(path);
        std::cout << "[ picture  ] " << std::filesystem::absolute(path).string() << "\n";
    }
    // Module events posted to the bus, as "<module> <type>".
    void RecordModuleEvents() {
        // Call this after SetUp and before the action under test, since earlier events are not
        // collected. An event with the string "shop" and the number 3 is stored as "shop 3".
        moduleEvents_ = PirnEngine::HotfixedObject::Subscribe(
            "modules.moduleevent", [this](const PirnEngine::EventMessagePtr& e) {
                moduleEvents.push_back(e->stringValueInternal() + " " +
                                       std::to_string(e->intValueInternal()));
            });
    }

    // Declared first because ui is built from it, and so also destroyed last, after the members
    // that refer to it.
    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    ShippedApp app;
    Host* host = nullptr;
    PirnEngine::EventDispatcher* bus = nullptr;
    PirnEngine::UIManager* manager = nullptr;
    std::vector<std::string> moduleEvents;

private:
    // Declared last, so it is destroyed before the vector its callback writes to and before the
    // world that holds the bus.
    ge::Connection moduleEvents_;
};

}  // namespace hudtest
