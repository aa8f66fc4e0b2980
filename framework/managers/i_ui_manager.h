#pragma once
// The UI manager: widgets by name, their roots, the named show and close
// animations, the modal mask and the input gate. The UI framework's
// UIManager (ui/manager/ui_manager.h) implements every operation; fakes in
// tests override only what they need, the rest throws
// ge::NotImplementedException naming the operation.
//
// Widgets are scene components owned by the manager's registry (or, for
// LoadNewWidget, by the caller): a pointer handed out is valid while the
// widget lives; keep a ge::Handle across frames. A null or destroyed widget
// given to an operation is logged and ignored.
//
// Animated show and close take (widget, animation name, duration in seconds,
// ease number, delay in seconds, completion callback); the names are the ten
// of WidgetAnimationType (ui/manager/widget_animation.h).
// Main thread only.

#include <memory>
#include <string>

#include "framework/core/interfaces.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/routine.h"

namespace ge {
class Camera;
}

namespace PirnEngine {

class AssetPackage;
class BaseWidget;

class IUIManager : public IRuntimeManager {
public:
    // ---- start-up
    // Reads the widget path list of the app configuration (development app);
    // ge::SystemException "Widget: config is not exists!" without one.
    virtual void InitUIWidgetPaths() = 0;
    // Loads the UI package at that path through the resource manager (device
    // app) and caches its widget templates; whether it was loaded.
    virtual bool LoadUIPackage(const std::string& packagePath) = 0;
    // The same for a package already loaded; false for null or empty.
    virtual bool LoadUIPackage(std::shared_ptr<AssetPackage> /*package*/) {
        Missing("LoadUIPackage");
    }
    // Unloads the package (keeping what was loaded from it); throws
    // ge::SystemException "AssetPackage named: {0} is not exists!".
    virtual bool UnLoadUIPackage(const std::string& /*packagePath*/) { Missing("UnLoadUIPackage"); }

    // ---- show and close
    // Places the widget by its type and shows it.
    virtual void ShowWidget(BaseWidget* /*widget*/) { Missing("ShowWidget"); }
    // ShowWidget(widget), then the named show animation; ge::SystemException
    // "UIManager : UI Animation Action: {0} is not registered!" for an
    // unknown name (the widget is shown by then).
    virtual void ShowWidget(BaseWidget* /*widget*/, const std::string& /*showAnim*/,
                            float /*duration*/, int /*ease*/, float /*delay*/,
                            ge::Action<> /*onCompleted*/) {
        Missing("ShowWidget");
    }
    // Closes the widget by its type, without animation.
    virtual void CloseWidget(BaseWidget* /*widget*/) { Missing("CloseWidget"); }
    // Only the named close animation, which closes the widget when it ends;
    // an unknown name throws before anything changes.
    virtual void CloseWidget(BaseWidget* /*widget*/, const std::string& /*closeAnim*/,
                             float /*duration*/, int /*ease*/, float /*delay*/,
                             ge::Action<> /*onCompleted*/) {
        Missing("CloseWidget");
    }
    virtual void CloseAllModalWidgets() { Missing("CloseAllModalWidgets"); }
    // Closes it when active, unregisters its name and destroys it at once.
    virtual void DestroyWidget(BaseWidget* /*widget*/) { Missing("DestroyWidget"); }

    // ---- loading by name; ge::SystemException "Widget named: {0} is not
    // loaded!" for a name with no instance, template or loadable path.
    // True only when the registry has the name and its object is itself active.
    virtual bool IsWidgetActive(const std::string& /*widgetName*/) { Missing("IsWidgetActive"); }
    // The registered instance, made from its template when absent.
    virtual BaseWidget* LoadWidget(const std::string& /*widgetName*/) { Missing("LoadWidget"); }
    // A routine that loads the widget's template in the background and
    // registers an instance; run it as a frame-stepped routine, then call
    // LoadWidget. A template known only from a UI package is left to
    // LoadWidget.
    virtual ge::Routine LoadWidgetAsync(const std::string& /*widgetName*/) {
        Missing("LoadWidgetAsync");
    }
    // The callback receives the registered instance: at once for a
    // registered or path-only widget, a frame later for a cached template
    // (with the load listeners told and the input gate closed meanwhile). It
    // receives null when the instance was destroyed in between.
    virtual void LoadWidgetAsync(const std::string& /*widgetName*/,
                                 ge::Action<BaseWidget*> /*callback*/) {
        Missing("LoadWidgetAsync");
    }
    // LoadWidget, then ShowWidget.
    virtual void ShowWidget(const std::string& /*widgetName*/) { Missing("ShowWidget"); }
    // LoadWidgetAsync with a callback that shows the widget.
    virtual void ShowWidgetAsync(const std::string& /*widgetName*/) { Missing("ShowWidgetAsync"); }
    // Destroys the registered instance at the end of the frame and forgets it.
    virtual void UnloadWidget(const std::string& /*widgetName*/) { Missing("UnloadWidget"); }
    // A new instance, never registered; the caller owns it.
    virtual BaseWidget* LoadNewWidget(const std::string& /*widgetName*/) {
        Missing("LoadNewWidget");
    }
    // Destroys and unregisters every widget but the one named by filter
    // (which stays alive, unregistered), and empties the template cache.
    virtual void ClearAll(const std::string& /*filter*/) { Missing("ClearAll"); }

    // ---- load listeners (told around cached-template loads)
    virtual void AddWidgetLoadListener(ge::Action<> /*action*/) {
        Missing("AddWidgetLoadListener");
    }
    virtual void RemoveWidgetLoadListener(const ge::Action<>& /*action*/) {
        Missing("RemoveWidgetLoadListener");
    }
    // Told the number of such loads still running.
    virtual void AddWidgetLoadCompletedListener(ge::Action<int> /*action*/) {
        Missing("AddWidgetLoadCompletedListener");
    }
    virtual void RemoveWidgetLoadCompletedListener(const ge::Action<int>& /*action*/) {
        Missing("RemoveWidgetLoadCompletedListener");
    }
    virtual void DoLoadWidgetAsync() { Missing("DoLoadWidgetAsync"); }
    virtual void DoLoadWidgetAsyncCompleted() { Missing("DoLoadWidgetAsyncCompleted"); }

    // ---- the input gate: a counter around the UI's input dispatcher
    // (open, close; closes do not nest below zero).
    virtual void ActiveInteractable() { Missing("ActiveInteractable"); }
    virtual void UnActiveInteractable() { Missing("UnActiveInteractable"); }

    // The UI camera, or null.
    virtual ge::Camera* GetUICamera() { Missing("GetUICamera"); }

private:
    [[noreturn]] static void Missing(const char* operation) {
        throw ge::NotImplementedException(std::string("IUIManager.") + operation +
                                          " comes with the UI framework's manager");
    }
};

}  // namespace PirnEngine
