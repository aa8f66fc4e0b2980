#pragma once
// Finds the graphics of one canvas under a pointer. It sits on the node of a
// Canvas and tests only the graphics whose nearest canvas is that one (a
// nested canvas needs a raycaster of its own to be hit).
//
// A graphic is hit when it is drawn (depth >= 0), is a raycast target, the
// point lies inside its rect (edges included), and Graphic::Raycast accepts
// it (masks above clip it, a CanvasGroup above with blocksRaycasts off
// hides it). Hits come out top first (greatest draw depth first), with the
// canvas's sorting layer and order. A group that is not interactable does
// not hide a graphic: the controls under it ignore the events themselves.
// Main thread only.

#include "gameengine/canvas/raycaster.h"

namespace ge {

class Canvas;

class GraphicRaycaster : public BaseRaycaster {
public:
    GraphicRaycaster() = default;

    // Skip graphics turned away from the camera (rotated more than 90
    // degrees about x or y).
    bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
    void SetIgnoreReversedGraphics(bool v) { ignoreReversedGraphics_ = v; }

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& out) override;
    Camera* eventCamera() const override;
    // Overlay canvases: their sorting order and batch position; camera and
    // world canvases leave the order to camera depth and sorting values.
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;

    Canvas* canvas() const;

private:
    static const bool registered_;
    bool ignoreReversedGraphics_ = true;
    mutable Handle<Canvas> canvas_;
    struct Hit {
        class Graphic* graphic;
        int depth;
    };
    std::vector<Hit> scratch_;
};

}  // namespace ge
