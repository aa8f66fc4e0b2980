/*
 * Show, Close and Destroy requests go to the UI manager, while InternalShow and InternalClose
 * carry out the change on the widget itself, ending in DoShow or DoClose, which switch the
 * object's activation. Init must come first, because it fills the handles those steps use, and
 * with an empty object handle they do nothing. Widget runs its callbacks around the same steps,
 * and WindowWidget adds a canvas check to Init.
 */
#include "ui/widgets/widget.h"

#include "framework/core/data_asset.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/managers/i_ui_manager.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

GE_REGISTER(BaseWidget, "PirnEngine.BaseWidget")
    .Implements("PirnEngine.GUIBehavior")
    .Field("m_widgetType", &BaseWidget::m_widgetType)
    .Field("m_content", &BaseWidget::m_content);
GE_REGISTER(Widget, "PirnEngine.Widget").Base<BaseWidget>();
GE_REGISTER(WindowWidget, "PirnEngine.WindowWidget")
    .Base<Widget>()
    .Field("m_renderByCamera", &WindowWidget::m_renderByCamera);
GE_REGISTER(LoadWidget, "PirnEngine.LoadWidget").Implements("PirnEngine.GUIBehavior");

namespace {
bool RegisterWidgetMeta() {
    // The widget list needs a template to resolve against; a data asset has
    // none, so only the text is read.
    GE_REGISTER(WidgetMeta, "PirnEngine.WidgetMeta").Field("widgetAsset", &WidgetMeta::widgetAsset);
    RegisterDataAsset<WidgetMeta>();
    return true;
}
// Initialising this constant is what runs the registration, during static initialisation; the
// value itself carries no information.
const bool widgetMetaRegistered = RegisterWidgetMeta();
}  // namespace

// ---- BaseWidget

IUIManager& BaseWidget::Manager() {
    // Looked up on each call instead of cached, so a widget follows the pointer if it changes;
    // null becomes an exception here, before a caller can dereference it.
    IUIManager* m = InternalGobalDefine::uimanager;
    if (!m)
        throw ge::NullReferenceException("uimanager");
    return *m;
}

void BaseWidget::Init() {
    m_gameObject = gameObject();
    m_transform = transform();
    // The cast gives null when the object's transform is not a RectTransform.
    m_rectTransform = dynamic_cast<ge::RectTransform*>(transform());
}

void BaseWidget::DoShow() {
    if (ge::GameObject* go = m_gameObject.get())
        go->SetActive(true);
}

void BaseWidget::DoClose() {
    if (ge::GameObject* go = m_gameObject.get())
        go->SetActive(false);
}

void BaseWidget::InternalShow() {
    DoShow();
}

void BaseWidget::InternalClose() {
    DoClose();
}

void BaseWidget::Show() {
    Manager().ShowWidget(this);
}

void BaseWidget::Show(const std::string& showAnim, float duration, ge::Action<> onCompleted,
                      int ease, float delay) {
    // The manager takes the callback last, after ease and delay, unlike this signature.
    Manager().ShowWidget(this, showAnim, duration, ease, delay, std::move(onCompleted));
}

void BaseWidget::Close(const std::string& closeAnim, float duration, ge::Action<> onCompleted,
                       int ease, float delay) {
    Manager().CloseWidget(this, closeAnim, duration, ease, delay, std::move(onCompleted));
}

// Does nothing before Init or when the object is already inactive, so a repeated close does not
// reach the manager; the animated overload has no such check.
void BaseWidget::Close() {
    ge::GameObject* go = m_gameObject.get();
    if (go && go->activeSelf())
        Manager().CloseWidget(this);
}

void BaseWidget::Destroy() {
    Manager().DestroyWidget(this);
}

// ---- Widget

void Widget::Awake() {
    if (OnAwakeCallback)
        OnAwakeCallback();
}

void Widget::OnEnable() {
    if (OnEnableCallback)
        OnEnableCallback();
}

void Widget::OnDisable() {
    if (OnDisableCallback)
        OnDisableCallback();
}

void Widget::InternalShow() {
    if (OnAwakeCallback) {
        // Cleared before it runs: a wake hook that shows the widget again
        // must not run itself twice.
        ge::Action<> awake = std::exchange(OnAwakeCallback, nullptr);
        awake();
    }
    // Tested after the wake hook has run, so a show hook that the wake hook installs still runs in
    // this same call.
    if (OnShowCallback)
        OnShowCallback();
    DoShow();
}

void Widget::InternalClose() {
    if (OnCloseCallback) {
        OnCloseCallback();
        return;
    }
    DoClose();
}

// ---- WindowWidget

void WindowWidget::Init() {
    Widget::Init();
    if (m_widgetType != WidgetType::Window)
        return;
    ge::Canvas* canvas = GetComponent<ge::Canvas>();
    if (!canvas)
        throw ge::SystemException(
            ge::Format("There is not a camera attacted in {0}! ", gameObject()->name()));
    // A camera already on the canvas is kept, and the manager is needed only when one has to be
    // supplied.
    if (!canvas->worldCamera() && m_renderByCamera)
        canvas->SetWorldCamera(Manager().GetUICamera());
}

}  // namespace PirnEngine
