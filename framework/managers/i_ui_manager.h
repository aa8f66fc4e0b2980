#pragma once
// The UI manager: widgets by name, roots, animations, the input gate.
// Its operations come with the UI framework; what exists now is what the
// apps call at start-up.

#include <string>

#include "framework/core/interfaces.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/routine.h"

namespace ge {
class Camera;
}

namespace PirnEngine {

class BaseWidget;

class IUIManager : public IRuntimeManager {
public:
    // Reads the widget paths of the app configuration (development app).
    virtual void InitUIWidgetPaths() = 0;
    // Loads the UI package at that path through the resource manager (device
    // app); whether it was loaded.
    virtual bool LoadUIPackage(const std::string& packagePath) = 0;

    // ---- the widget operations the module facade forwards (HotfixedObject).
    // Declared here ahead of the UI framework's manager, which overrides
    // them all; until it does, each throws ge::NotImplementedException
    // naming itself. Widgets are scene components owned by the manager's
    // registry: the pointers are valid while the widget is loaded.

    // True only when the registry has the name and its object is itself active.
    virtual bool IsWidgetActive(const std::string& widgetName) { return Missing("IsWidgetActive"); }
    // The registered instance, made from its template when absent; throws
    // ge::SystemException "Widget named: {0} is not loaded!".
    virtual BaseWidget* LoadWidget(const std::string& widgetName) { return Missing("LoadWidget"); }
    // A routine that loads the widget; run it as a frame-stepped routine.
    virtual ge::Routine LoadWidgetAsync(const std::string& widgetName) {
        return Missing("LoadWidgetAsync");
    }
    // Loads in the background; the callback receives the widget.
    virtual void LoadWidgetAsync(const std::string& widgetName,
                                 ge::Action<BaseWidget*> callback) {
        Missing("LoadWidgetAsync");
    }
    virtual void UnloadWidget(const std::string& widgetName) { Missing("UnloadWidget"); }
    // A new instance, never registered.
    virtual BaseWidget* LoadNewWidget(const std::string& widgetName) {
        return Missing("LoadNewWidget");
    }
    // The input gate: on, off.
    virtual void ActiveInteractable() { Missing("ActiveInteractable"); }
    virtual void UnActiveInteractable() { Missing("UnActiveInteractable"); }
    virtual ge::Camera* GetUICamera() { return Missing("GetUICamera"); }
    virtual void CloseAllModalWidgets() { Missing("CloseAllModalWidgets"); }
    // Destroys and unregisters every widget but the one named by filter.
    virtual void ClearAll(const std::string& filter) { Missing("ClearAll"); }

private:
    // Converts to any result, so each default above is one throwing line.
    struct NotYet {
        template <class T>
        operator T() const {
            throw ge::NotImplementedException("IUIManager has no working manager yet");
        }
    };
    [[noreturn]] static NotYet Missing(const char* operation) {
        throw ge::NotImplementedException(std::string("IUIManager.") + operation +
                                          " comes with the UI framework's manager");
    }
};

}  // namespace PirnEngine
