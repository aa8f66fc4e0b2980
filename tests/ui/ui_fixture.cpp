/*
 * Builds a small UI runtime for tests from generated XML content. SetUp writes and loads the
 * scene, loads the manager and puts it in the locator together with the test app; InitPaths,
 * Widgets and ModalChildren rely on what it stored, so it has to run first. A widget definition
 * becomes a prefab file and an entry in the path list, and the manager reads that list through the
 * app's configuration. The locator, the UI camera handle and the journal are static state shared
 * between tests, which is why they are reset at both ends of a fixture's life.
 */
#include "ui_fixture.h"

#include "gameengine/core/format.h"
#include "gameengine/tween/tween.h"
#include "ui/components/screen_adapters.h"
#include "ui/i18n/i18n.h"

namespace uitest {

using namespace PirnEngine;

std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

namespace {

// The UI part of the main scene, with the mask first placed outside the
// modal root.
constexpr const char* kScene = R"(<scene>
<node name="UI" layer="5">
  <component type="PirnEngine.UIManager">
    <field name="uiRoot">UIRoot</field>
    <field name="normalRoot">UIRoot/NormalRoot</field>
    <field name="modalRoot">UIRoot/ModalRoot</field>
    <field name="mask">UIRoot/Mask</field>
    <field name="canvas">UIRoot</field>
    <field name="m_mainCamera">UICamera</field>
  </component>
  <node name="UICamera" layer="5">
    <transform position="0 0 -100"/>
    <component type="ge.Camera">
      <field name="orthographicSize">9.6</field>
      <field name="depth">10</field>
      <field name="clearFlags">2</field>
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
    <node name="ModalRoot" layer="5"><rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/></node>
    <node name="Mask" active="false" layer="5">
      <rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
      <component type="ge.RawImage"><field name="color">#00000000</field></component>
      <component type="PirnEngine.UIMask">
        <field name="maskImage">UIRoot/Mask</field>
        <field name="maskTransform">UIRoot/Mask</field>
        <field name="maskGameObject">UIRoot/Mask</field>
        <field name="showAlpha">0.8</field>
      </component>
    </node>
  </node>
</node>
<node name="EventSystem"><component type="ge.EventSystem"/></node>
</scene>)";

}  // namespace

// These values outlive a fixture. Without the reset, the next test would start with locator
// entries from a world that is gone and with journal lines it never wrote.
void ResetUiStatics() {
    InternalGobalDefine::Clear();
    GUIBehavior::m_internalMainUICamera.Reset();
    UICanvasAutoAdapapterRoot::radio = 0;
    RareDaros::I18n::I18n::Reset();
    Journal().clear();
}

std::string WidgetXml(const WidgetDef& s) {
    // The arguments go into the XML as they are, without escaping, so names must be valid
    // attribute text and the two extras must be well-formed nodes or components. The default
    // definition puts 600 and 400 into {4} and {5}, the size of Content.
    return ge::Format(
        R"(<node name="{0}" layer="5">
  <rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
  <component type="{1}">
    <field name="m_widgetType">{2}</field>
    <field name="m_content">Content:ge.RectTransform</field>
  </component>{3}
  <node name="Content" layer="5">
    <rect anchorMin="0.5 0.5" anchorMax="0.5 0.5" sizeDelta="{4} {5}" anchoredPosition="0 0"/>
    <component type="ge.Image"><field name="color">#3080f0ff</field></component>
    <node name="BtnClose" layer="5">
      <rect anchorMin="0.5 0" anchorMax="0.5 0" pivot="0.5 0" sizeDelta="200 100" anchoredPosition="0 20"/>
      <component type="ge.Image"/>
      <component type="ge.Button"/>
      <node name="Text" layer="5">
        <rect anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
        <component type="ge.Text"><field name="text">Close</field><field name="raycastTarget">false</field></component>
      </node>
    </node>{6}
  </node>
</node>)",
        s.name, s.widgetClass, static_cast<int>(s.type), s.rootExtra, s.contentWidth,
        s.contentHeight, s.contentExtra);
}

UiWorld::UiWorld() {
    ResetUiStatics();
}

// A destructor body runs before the members are destroyed, so the locator lets go of the manager
// and the app while the world and app members still exist.
UiWorld::~UiWorld() {
    ResetUiStatics();
}

void UiWorld::SetUp() {
    // The scene text must be stored before LoadScene, which finds it by the bare name UiTest.
    world.WriteContent("Scenes/UiTest.scene.xml", kScene);
    world.runtime().LoadScene("UiTest");
    ge::GameObject* host = ui.Find("UI");
    manager = host->GetComponent<UIManager>();
    ASSERT_TRUE(manager);
    manager->Load(nullptr, {});
    InternalGobalDefine::uimanager = manager;
    InternalGobalDefine::app = &app;
    mask = manager->mask.get();
    maskImage = mask->maskImage.get();
    canvas = manager->canvas.get();
    camera = manager->m_mainCamera.get();
    normalRoot = manager->normalRoot.get();
    modalRoot = manager->modalRoot.get();
    eventSystem = manager->eventSystem();
    // The raw pointers are borrowed from the scene's objects and are not owned here. They are
    // checked once, so the tests can use them without null checks.
    ASSERT_TRUE(mask && maskImage && canvas && camera && normalRoot && modalRoot && eventSystem);
    world.Step();
}

void UiWorld::WriteWidget(const WidgetDef& def) {
    world.WriteContent("Resources/Widgets/" + def.name + ".prefab.xml", WidgetXml(def));
}

// The children are pasted in unchecked, which lets a test pass a malformed list. Names add up in
// the manager: a second call that repeats a name throws DuplicateKeyException.
void UiWorld::InitPaths(const std::string& children) {
    world.WriteContent("Resources/UiTest/widgets.xml", "<prefabs>" + children + "</prefabs>");
    world.WriteContent("Resources/UiTest/AppMeta.asset.xml",
                       "<asset type=\"PirnEngine.AppMeta\">"
                       "<field name=\"m_widgetsAsset\">UiTest/widgets</field></asset>");
    app.appMeta = ge::Resources::Load<AppMeta>("UiTest/AppMeta");
    ASSERT_TRUE(app.appMeta);
    manager->InitUIWidgetPaths();
}

void UiWorld::Widgets(const std::vector<WidgetDef>& specs) {
    std::string list;
    for (const WidgetDef& s : specs) {
        WriteWidget(s);
        // The path leaves out the Resources folder and the file endings: Page is listed as
        // Widgets/Page and stored by WriteWidget as Resources/Widgets/Page.prefab.xml. The two
        // patterns have to stay in step.
        list += "<prefab name=\"" + s.name + "\" path=\"Widgets/" + s.name + "\"/>";
    }
    InitPaths(list);
}

std::string UiWorld::ModalChildren() const {
    std::string out;
    for (int i = 0; i < modalRoot->childCount(); ++i) {
        ge::Transform* child = modalRoot->GetChild(i);
        // The mask is recognised by its transform, not by its name. With the mask behind one popup
        // the result is "mask PopupView"; a root without children gives an empty string.
        const std::string name =
            child == mask->maskTransform.get() ? "mask" : child->gameObject()->name();
        out += (out.empty() ? "" : " ") + name;
    }
    return out;
}

}  // namespace uitest
