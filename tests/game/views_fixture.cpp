/*
 * Builds a small UI scene in a temporary content folder and points the process-wide statics at
 * this fixture's manager, audio and app objects. The constructor clears those statics, SetUp
 * writes and loads the scene and then fills them, and the destructor drops the views before
 * clearing them again. Views get their nodes either from PanelWidget, which copies a template
 * under the normal root, or by name through the UI manager. PathOf, Node and Shown turn a bound
 * view into driver paths, nodes and visibility for the assertions.
 */
#include "views_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "framework/core/gobject.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "gameengine/tween/tween.h"
#include "ui/i18n/i18n.h"
#include "ui/widgets/gui_behavior.h"

namespace viewstest {

using namespace PirnEngine;

namespace {

// Adds nothing to its base; it gives SetUp a component to put on the Engine node and store in
// HotfixedObject::gbehavior.
class ViewsHost : public GBehavior {};

// Node references are written from below the top-level UI node, whichever component holds them:
// UIMask sits on Mask itself yet still names UIRoot/ModalRoot/Mask. SetUp looks up Engine and UI
// by name, so those two names must stay.
constexpr const char* kScene = R"(<scene>
<node name="Engine"/>
<node name="UI" layer="5">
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
      <field name="clearFlags">2</field>
      <field name="backgroundColor">#7fd3f7ff</field>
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
    <node name="NormalRoot" layer="5"><rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
      <node name="Sky" layer="5"><rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
        <component type="ge.Image"><field name="color">#8fd8f8ff</field><field name="raycastTarget">false</field></component>
      </node>
    </node>
    <node name="ModalRoot" layer="5"><rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
      <node name="Mask" active="false" layer="5">
        <rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
        <component type="ge.RawImage"><field name="color">#00000000</field></component>
        <component type="PirnEngine.UIMask">
          <field name="maskImage">UIRoot/ModalRoot/Mask</field>
          <field name="maskTransform">UIRoot/ModalRoot/Mask</field>
          <field name="maskGameObject">UIRoot/ModalRoot/Mask</field>
          <field name="showAlpha">0.6</field>
        </component>
      </node>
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
</scene>)";

// These statics outlive a test, while SetUp points them at objects that die with the fixture.
// Clearing at both ends keeps one test from seeing another's pointers.
void ResetStatics() {
    InternalGobalDefine::Clear();
    GUIBehavior::m_internalMainUICamera.Reset();
    RareDaros::I18n::I18n::Reset();
    HotfixedObject::gbehavior = nullptr;
}

}  // namespace

ViewsScene::ViewsScene() {
    ResetStatics();
}

ViewsScene::~ViewsScene() {
    // The views go before the scene they are bound to.
    views_.clear();
    // Members are destroyed only after this body, so the world, audio and app still exist while
    // the statics let go of them.
    ResetStatics();
}

void ViewsScene::SetUp() {
    // The link must exist before the first load, since AppMeta and the templates are read through
    // it. This overload throws on failure, which ends the set-up.
    std::filesystem::create_directory_symlink(std::filesystem::path(QL_CONTENT_DIR) / "Resources",
                                              world.contentDir() / "Resources");
    world.WriteContent("Scenes/ViewsTest.scene.xml", kScene);
    world.runtime().LoadScene("ViewsTest");
    HotfixedObject::gbehavior = ui.Find("Engine")->AddComponent<ViewsHost>();
    InternalGobalDefine::audioManager = &audio;
    manager = ui.Find("UI")->GetComponent<UIManager>();
    ASSERT_TRUE(manager);
    manager->Load(nullptr, {});
    InternalGobalDefine::uimanager = manager;
    InternalGobalDefine::app = &app;
    app.appMeta = ge::Resources::Load<AppMeta>("AppMeta");
    ASSERT_TRUE(app.appMeta);
    manager->InitUIWidgetPaths();
    RareDaros::I18n::I18n::SetCurrentLanguage(RareDaros::I18n::kLanguageChineseSimplified);
    world.Step();
}

// Returns a value, so it reports a bad template by throwing; a gtest ASSERT works only in void
// functions. The widget is initialised here, before Panel binds a view to it.
BaseWidget* ViewsScene::PanelWidget(const std::string& templatePath) {
    std::shared_ptr<ge::GameObject> templ = ge::Resources::Load<ge::GameObject>(templatePath);
    if (!templ)
        throw ge::ArgumentException("no template " + templatePath);
    // Holding the shared pointer keeps the template loaded for the rest of the test.
    templates_.push_back(templ);
    ge::GameObject* copy = ge::Instantiate(templ.get(), manager->normalRoot.get(), false);
    BaseWidget* widget = copy->GetComponent<BaseWidget>();
    if (!widget)
        throw ge::ArgumentException("no widget on " + templatePath);
    widget->Init();
    return widget;
}

// Walks from the view's node up to the root, putting each parent's name in front: X becomes
// NormalRoot/X and finally UI/UIRoot/NormalRoot/X. An empty child gives the path of the view's own
// node.
std::string ViewsScene::PathOf(const HotFixedBaseView& view, const std::string& child) {
    std::string path;
    for (ge::Transform* t = view.transform(); t; t = t->parent())
        path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
    return child.empty() ? path : path + "/" + child;
}

ge::GameObject* ViewsScene::Node(const HotFixedBaseView& view, const std::string& path) {
    ge::Transform* t = view.transform() ? view.transform()->Find(path) : nullptr;
    EXPECT_TRUE(t) << "no node " << path;
    return t ? t->gameObject() : nullptr;
}

// A missing node counts as not shown, but Node has already failed the test, so a mistyped path
// cannot pass an EXPECT_FALSE.
bool ViewsScene::Shown(const HotFixedBaseView& view, const std::string& path) {
    ge::GameObject* go = Node(view, path);
    return go && go->activeInHierarchy();
}

void ViewsScene::Picture(const std::string& fileName) {
    // Half the canvas's 1080 x 1920 reference size, so the proportions match. It is set before the
    // step so that a frame runs at the new size, and it stays for the rest of the test.
    world.runtime().screen().width = 540;
    world.runtime().screen().height = 960;
    world.Step();
    const auto file = ge::testing::PictureFolder() / fileName;
    ui.SaveScreenshot(file);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::cout << "[ picture  ] " << file.string() << "\n";
}

}  // namespace viewstest
