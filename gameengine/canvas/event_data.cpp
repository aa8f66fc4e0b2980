#include "gameengine/canvas/event_data.h"

#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/raycaster.h"

namespace ge {

bool RaycastResult::isValid() const {
    return module && gameObject;
}

GameObject* BaseEventData::selectedObject() const {
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}

void BaseEventData::SetSelectedObject(GameObject* go) {
    if (eventSystem_)
        eventSystem_->SetSelectedGameObject(go, this);
}

void PointerEventData::SetPointerPress(GameObject* go) {
    // The release clears the press, leaving the pressed object here for the
    // double-click test of the next press.
    if (pointerPress_.get() == go)
        return;
    lastPress_ = pointerPress_;
    pointerPress_ = go;
}

Camera* PointerEventData::enterEventCamera() const {
    BaseRaycaster* m = currentRaycast_.module.get();
    return m ? m->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    BaseRaycaster* m = pressRaycast_.module.get();
    return m ? m->eventCamera() : nullptr;
}

}  // namespace ge
