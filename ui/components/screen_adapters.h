#pragma once
// Components that let a layout follow the screen's shape, and two small UI
// helpers:
// - UICanvasAutoAdapapterRoot, on the root canvas, measures the screen's
//   aspect ratio (long side over short side) into the class-wide `radio`
//   whenever its rect changes size: height / width in portrait, width /
//   height otherwise. At its start it shows m_maskRoot on tall screens
//   (radio >= 2.05) and hides it otherwise.
// - UICanvasAutoAdapterElement insets its rect horizontally on tall screens
//   (offsetMin (offset.x, 0), offsetMax (offset.y, 0)) when it starts;
//   UICanvasAutoAdapterElementVertical does the same vertically. They read
//   radio only at their start, so the root must have measured first (an
//   element that starts earlier sees 0 and keeps its layout). The root and
//   the horizontal element compare in single precision, the vertical one
//   in double, so a ratio of exactly 2.05f adapts only horizontally.
// - UICanvasRendererGroup greys its graphics (interactable = false) or
//   shows them untinted (true), through their canvas-renderer colour.
// - UIContentSizeFitterEvent reports its size delta after its rect changed
//   size; UIDimensionsChangeListener raises its onChange event then.
// - RaycastMask: an invisible graphic that still takes pointer input in its
//   rect, to block touches.
// Main thread only.

#include <memory>
#include <vector>

#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/ui_event.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/math.h"
#include "ui/widgets/gui_behavior.h"

namespace PirnEngine {

class UICanvasAutoAdapapterRoot final : public GUIBehavior {
public:
    UICanvasAutoAdapapterRoot() = default;
    void OnRectTransformDimensionsChange() override;

    static constexpr float kTallRatio = 2.05f;
    // The screen's aspect ratio, 0 until measured (tests reset it).
    static inline float radio = 0;

    ge::Handle<ge::GameObject> m_maskRoot;

protected:
    void Start() override;
};

class UICanvasAutoAdapterElement : public GUIBehavior {
public:
    UICanvasAutoAdapterElement() = default;

    ge::Vector2 offset{40, -40};

protected:
    void Start() override;
};

class UICanvasAutoAdapterElementVertical final : public UICanvasAutoAdapterElement {
public:
    UICanvasAutoAdapterElementVertical() = default;

protected:
    void Start() override;
};

class UICanvasRendererGroup final : public GUIBehavior {
public:
    UICanvasRendererGroup() = default;
    // Write-only. The graphics are collected on first use (the node's and
    // its active descendants').
    void SetInteractable(bool value);

    static constexpr ge::Color kGrey{0.5f, 0.5f, 0.5f, 1};

private:
    std::vector<ge::Handle<ge::Graphic>> m_canvasRenderers;
};

class UIContentSizeFitterEvent final : public UIBehaviour {
public:
    UIContentSizeFitterEvent() = default;
    void OnRectTransformDimensionsChange() override;

    ge::Action<ge::Vector2> OnChanged;
};

namespace UI {

class UIDimensionsChangeListener : public UIBehaviour {
public:
    UIDimensionsChangeListener() = default;
    // Made empty on first read.
    ge::UIEvent<>& onChange();
    void OnRectTransformDimensionsChange() override;
    bool hasEvent() const { return m_onChange != nullptr; }

private:
    std::unique_ptr<ge::UIEvent<>> m_onChange;
};

}  // namespace UI

class RaycastMask final : public ge::MaskableGraphic {
public:
    RaycastMask() = default;

protected:
    // Draws nothing; the rect still takes hits.
    void OnPopulateMesh(ge::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace PirnEngine
