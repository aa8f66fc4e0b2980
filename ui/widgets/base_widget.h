#pragma once
// BaseWidget: the root component of every widget (one screen, popup or
// panel), authored in a template and instantiated by name by the UI manager
// (ui/manager/ui_manager.h), which owns every instance it registered.
//
// Contract:
// - Init() runs on every instance before anything else (the UI manager and
//   HotfixGroupView call it); it caches the widget's object and transforms.
// - Shown means active, closed means inactive. InternalShow/InternalClose
//   are the UI manager's; module code shows and closes through Show, Close
//   or its view, which go to the UI manager in the locator slot `uimanager`
//   (read at each call; ge::NullReferenceException "uimanager" when empty).
// - The animated Show/Close take (animation name, duration in seconds,
//   completion callback, ease number, delay in seconds) and pass them on in
//   the UI manager's order (widget, name, duration, ease, delay, callback).
// - Close() leaves an inactive widget alone; the animated Close runs the
//   close animation whatever the widget's state.
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "ui/widgets/gui_behavior.h"

namespace PirnEngine {

class IUIManager;

// Where the UI manager puts a new instance and how it shows and closes it.
enum class WidgetType : int32_t {
    Normal = 0,       // normal root; shown to the front; closed by deactivation
    Fixed = 1,        // normal root; keeps its place
    Modal = 2,        // modal root; listed, the mask under it
    ModalNoMask = 3,  // modal root; listed, no mask
    Window = 4,       // left where it was made; to the front at show and close
};

class BaseWidget : public GUIBehavior {
public:
    WidgetType widgetType() const { return m_widgetType; }

    // Null until Init ran (and once the object is destroyed).
    ge::GameObject* GetGameObject() const { return m_gameObject.get(); }
    // Null when the widget's root has a plain transform.
    ge::RectTransform* GetRectTransform() const { return m_rectTransform.get(); }
    ge::Transform* GetTransform() const { return m_transform.get(); }
    // The rectangle the named animations move and scale.
    ge::RectTransform* GetContent() const { return m_content.get(); }

    virtual void Init();
    virtual void InternalShow();
    virtual void InternalClose();
    virtual void Show();
    virtual void Show(const std::string& showAnim, float duration, ge::Action<> onCompleted,
                      int ease, float delay);
    virtual void Close(const std::string& closeAnim, float duration, ge::Action<> onCompleted,
                       int ease, float delay);
    virtual void Close();
    virtual void Destroy();

    void DoShow();
    void DoClose();

    // The T of the child at `componentName` ("a/b" below the widget);
    // ge::NullReferenceException when no child has that path (or Init has
    // not run), null when the child has no T.
    template <class T>
    T* FindChild(std::string_view componentName) const {
        ge::Transform* t = m_transform.get();
        ge::Transform* child = t ? t->Find(componentName) : nullptr;
        if (!child)
            throw ge::NullReferenceException();
        return child->GetComponent<T>();
    }

    // ---- template settings
    WidgetType m_widgetType = WidgetType::Normal;
    ge::Handle<ge::RectTransform> m_content;

protected:
    BaseWidget() = default;
    // The UI manager of the locator; ge::NullReferenceException "uimanager".
    static IUIManager& Manager();

private:
    ge::Handle<ge::GameObject> m_gameObject;
    ge::Handle<ge::RectTransform> m_rectTransform;
    ge::Handle<ge::Transform> m_transform;
};

}  // namespace PirnEngine
