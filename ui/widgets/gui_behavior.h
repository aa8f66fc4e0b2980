#pragma once
// GUIBehavior: the framework's service facade (see framework/core/gobject.h)
// for UI components: the ten service getters and the event-bus forwards,
// over a behaviour that also hears its node's rect notifications.
//
// The UI camera is class-wide: the UI manager writes it when it loads, and
// everything drawn by the UI (window widgets' own canvases) reads it through
// mainUICamera(). It reads null before the UI manager loaded and once the
// camera is destroyed. Main thread only.

#include "framework/core/gobject.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/component.h"
#include "gameengine/core/object.h"

namespace ge {
class Camera;
}

namespace PirnEngine {

// The UI-component base the UI classes build on: a behaviour whose node's
// rect changes (size, parent, children) reach it through
// ge::RectTransformListener, synchronously on the main thread.
class UIBehaviour : public ge::Behaviour, public ge::RectTransformListener {
protected:
    UIBehaviour() = default;
};

class GUIBehavior : public GFacade<UIBehaviour> {
public:
    // The UI camera, or null.
    static ge::Camera* mainUICamera() { return m_internalMainUICamera.get(); }

    // Written by the UI manager's Load; tests reset it.
    static inline ge::Handle<ge::Camera> m_internalMainUICamera;

protected:
    GUIBehavior() = default;
};

}  // namespace PirnEngine
