#pragma once
// The base of everything that finds what lies under a pointer. Enabled
// raycasters register with their runtime; the event system asks all of them
// and sorts the hits (EventSystem::RaycastAll).

#include <climits>
#include <vector>

#include "gameengine/canvas/event_data.h"
#include "gameengine/core/component.h"

namespace ge {

class Camera;
class Runtime;

class BaseRaycaster : public Behaviour {
public:
    // Appends the hits under eventData.position(), unsorted or in its own order.
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& out) = 0;
    // The camera the hits are seen through; null for screen overlays.
    virtual Camera* eventCamera() const = 0;
    // Between raycasters, greater wins. INT_MIN: no say (camera depth and
    // the hit's own sorting decide).
    virtual int sortOrderPriority() const { return INT_MIN; }
    virtual int renderOrderPriority() const { return INT_MIN; }
    // The outermost raycaster above this one (itself when none is).
    BaseRaycaster* rootRaycaster() const;

    // The enabled raycasters of a runtime, in the order they were enabled.
    static const std::vector<BaseRaycaster*>& All(Runtime& rt);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace ge
