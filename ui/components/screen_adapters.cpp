/*
 * Measures the canvas ratio and adjusts layout to it, tints groups of graphics and reports rect
 * size changes. The root writes the static `radio` on each size change, and the Start methods of
 * the root and the elements read it once. A later ratio change therefore does not redo their
 * layout. Since the value is shared, the last root to measure decides for all elements.
 */
#include "ui/components/screen_adapters.h"

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(UICanvasAutoAdapapterRoot, "PirnEngine.UICanvasAutoAdapapterRoot")
    .Implements("PirnEngine.GUIBehavior")
    .Field("m_maskRoot", &UICanvasAutoAdapapterRoot::m_maskRoot);
GE_REGISTER(UICanvasAutoAdapterElement, "PirnEngine.UICanvasAutoAdapterElement")
    .Implements("PirnEngine.GUIBehavior")
    .Field("offset", &UICanvasAutoAdapterElement::offset);
GE_REGISTER(UICanvasAutoAdapterElementVertical, "PirnEngine.UICanvasAutoAdapterElementVertical")
    .Base<UICanvasAutoAdapterElement>();
GE_REGISTER(UICanvasRendererGroup, "PirnEngine.UICanvasRendererGroup")
    .Implements("PirnEngine.GUIBehavior");
GE_REGISTER(UIContentSizeFitterEvent, "PirnEngine.UIContentSizeFitterEvent");
GE_REGISTER(UI::UIDimensionsChangeListener, "PirnEngine.UI.UIDimensionsChangeListener");
GE_REGISTER(RaycastMask, "PirnEngine.RaycastMask").Base<ge::MaskableGraphic>();

namespace {
// Gives null when the node's transform is not a RectTransform, which callers treat as nothing to
// do.
ge::RectTransform* RectOf(const ge::Component& c) {
    return dynamic_cast<ge::RectTransform*>(c.transform());
}
}  // namespace

// ---- tall screens

void UICanvasAutoAdapapterRoot::OnRectTransformDimensionsChange() {
    ge::RectTransform* rt = RectOf(*this);
    if (!rt)
        return;
    const ge::Rect r = rt->rect();
    // A rect without area keeps the previous ratio and avoids a division by zero.
    if (r.width <= 0 || r.height <= 0)
        return;
    // A 1080 by 2400 portrait canvas gives 2.22, which counts as tall; 1080 by 1920 gives 1.78,
    // which does not.
    radio = ge::Screen::orientation() == ge::ScreenOrientation::Portrait ? r.height / r.width
                                                                         : r.width / r.height;
}

void UICanvasAutoAdapapterRoot::Start() {
    if (ge::GameObject* maskRoot = m_maskRoot.get())
        maskRoot->SetActive(radio >= kTallRatio);
}

void UICanvasAutoAdapterElement::Start() {
    ge::RectTransform* rt = RectOf(*this);
    if (!rt || !(UICanvasAutoAdapapterRoot::radio >= UICanvasAutoAdapapterRoot::kTallRatio))
        return;
    // The default offset (40, -40) brings the left and right edges in by 40 each; the second
    // number is negative because inward is leftwards there.
    rt->SetOffsetMin({offset.x, 0});
    rt->SetOffsetMax({offset.y, 0});
}

void UICanvasAutoAdapterElementVertical::Start() {
    ge::RectTransform* rt = RectOf(*this);
    // Double precision on purpose: 2.05f itself falls short of 2.05.
    if (!rt || !(static_cast<double>(UICanvasAutoAdapapterRoot::radio) >= 2.05))
        return;
    // Here offset.x moves the bottom edge and offset.y the top one.
    rt->SetOffsetMin({0, offset.x});
    rt->SetOffsetMax({0, offset.y});
}

// ---- renderer group

void UICanvasRendererGroup::SetInteractable(bool value) {
    // The list is kept once filled, so graphics added later are not tinted. If none were found,
    // the next call searches again.
    if (m_canvasRenderers.empty()) {
        m_canvasRenderers.clear();
        for (ge::Graphic* g : GetComponentsInChildren<ge::Graphic>(false))
            m_canvasRenderers.emplace_back(g);
    }
    const ge::Color color = value ? ge::Color::white() : kGrey;
    for (const auto& g : m_canvasRenderers) {
        if (ge::Graphic* graphic = g.get())
            graphic->SetCanvasRendererColor(color);
    }
}

// ---- size-change notifiers

void UIContentSizeFitterEvent::OnRectTransformDimensionsChange() {
    if (!OnChanged)
        return;
    if (ge::RectTransform* rt = RectOf(*this))
        OnChanged(rt->sizeDelta());
}

namespace UI {

ge::UIEvent<>& UIDimensionsChangeListener::onChange() {
    if (!m_onChange)
        m_onChange = std::make_unique<ge::UIEvent<>>();
    return *m_onChange;
}

void UIDimensionsChangeListener::OnRectTransformDimensionsChange() {
    // Going through onChange() creates the event if needed, so hasEvent() is true after the first
    // size change even without listeners.
    onChange().Invoke();
}

}  // namespace UI

}  // namespace PirnEngine
