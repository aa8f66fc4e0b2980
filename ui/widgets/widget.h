#pragma once
// The concrete widget classes: Widget, the one views bind to, with its five
// callback fields; WindowWidget, a widget that owns its canvas; and two
// classes without behaviour, the marker LoadWidget and the data asset
// WidgetMeta.
//
// Widget callbacks, in the order they run:
// - OnAwakeCallback: when the component first wakes (its object's first
//   activation) and, once, at the first InternalShow, which clears it. The
//   UI manager makes instances without waking them, so a view's wake hook
//   runs once at the first show; an object activated directly before its
//   first show runs it at that wake-up and again at the show.
// - OnShowCallback: at every InternalShow, before the activation.
// - OnEnableCallback / OnDisableCallback: whenever the component is enabled
//   or disabled (activation and deactivation of the object).
// - OnCloseCallback: when set, InternalClose runs it instead of deactivating;
//   the widget stays active unless the callback deactivates it.
// The fields are public and hold the callables; a view that set them clears
// them again when it is unbound (ui/views/hotfixed_view.h).
// Main thread only.

#include <memory>
#include <vector>

#include "gameengine/assets/resources.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "ui/widgets/base_widget.h"

namespace PirnEngine {

class Widget : public BaseWidget {
public:
    Widget() = default;

    // A parent widget link, kept for module code; nothing else reads it.
    Widget* parent() const { return m_parent.get(); }
    void SetParent(Widget* value) { m_parent = value; }

    void InternalShow() override;
    void InternalClose() override;

    // Runs the action when it is set.
    void DoAction(const ge::Action<>& action) {
        if (action)
            action();
    }

    ge::Action<> OnAwakeCallback;
    ge::Action<> OnEnableCallback;
    ge::Action<> OnDisableCallback;
    ge::Action<> OnCloseCallback;
    ge::Action<> OnShowCallback;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    ge::Handle<Widget> m_parent;
};

// A widget with a canvas of its own. Init of a Window-type widget requires
// the canvas on the widget's node (ge::SystemException "There is not a
// camera attacted in {0}! " naming the object) and gives a canvas without a
// camera the UI camera when m_renderByCamera is set.
class WindowWidget : public Widget {
public:
    WindowWidget() = default;
    void Init() override;

    bool m_renderByCamera = true;
};

// A marker component; it has no behaviour.
class LoadWidget : public GUIBehavior {
public:
    LoadWidget() = default;
};

// A data asset ("<path>.asset.xml", type "PirnEngine.WidgetMeta") naming a
// widget text and widgets; nothing reads it, the widget path list actually
// used is the app configuration's (ui/README.md).
class WidgetMeta : public ge::Object {
public:
    WidgetMeta() = default;

    std::shared_ptr<ge::TextAsset> widgetAsset;
    std::vector<ge::Handle<BaseWidget>> widgets;
};

}  // namespace PirnEngine
