#pragma once
// A headless UI for event and control tests: an overlay canvas that maps
// 1:1 onto the 1080 x 1920 screen, a graphic raycaster, an event system, and
// nodes placed by their rectangle in their parent (from its bottom-left
// corner, which for children of the canvas is the screen position).

#include <string>
#include <vector>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/event_handlers.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace ge::uitest {

// A plain rectangle that takes hits.
class Box : public MaskableGraphic {
public:
    Box() = default;
};

class UiWorld {
public:
    explicit UiWorld(testing::WorldOptions options = {}) : world(std::move(options)) {
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        world.Step();
    }

    GameObject* Node(const std::string& name, Rect r, GameObject* parent = nullptr,
                     bool graphic = true) {
        GameObject* go = GameObject::Create(name, (parent ? parent : canvas)->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({r.x, r.y});
        rt->SetSizeDelta({r.width, r.height});
        if (graphic)
            go->AddComponent<Box>();
        return go;
    }

    testing::World world;
    testing::UiDriver ui{world};
    GameObject* canvas = nullptr;
    EventSystem* events = nullptr;
};

// Writes "Node.event" lines for the events it handles.
class EventLog {
public:
    std::vector<std::string> lines;
    void Add(const Component& c, const char* what) { lines.push_back(c.name() + "." + what); }
    void Clear() { lines.clear(); }
};

// Handles what a button handles.
class ClickRecorder : public Behaviour,
                      public IPointerEnterHandler,
                      public IPointerExitHandler,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler {
public:
    EventLog* log = nullptr;
    PointerEventData last;
    void OnPointerEnter(PointerEventData& e) override { Note(e, "enter"); }
    void OnPointerExit(PointerEventData& e) override { Note(e, "exit"); }
    void OnPointerDown(PointerEventData& e) override { Note(e, "down"); }
    void OnPointerUp(PointerEventData& e) override { Note(e, "up"); }
    void OnPointerClick(PointerEventData& e) override { Note(e, "click"); }

private:
    void Note(const PointerEventData& e, const char* what) {
        last = e;
        if (log)
            log->Add(*this, what);
    }
};

// Handles what a scroll view handles.
class DragRecorder : public Behaviour,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IScrollHandler {
public:
    EventLog* log = nullptr;
    bool noThreshold = false;
    PointerEventData last;
    void OnInitializePotentialDrag(PointerEventData& e) override {
        if (noThreshold)
            e.SetUseDragThreshold(false);
        Note(e, "initDrag");
    }
    void OnBeginDrag(PointerEventData& e) override { Note(e, "beginDrag"); }
    void OnDrag(PointerEventData& e) override { Note(e, "drag"); }
    void OnEndDrag(PointerEventData& e) override { Note(e, "endDrag"); }
    void OnScroll(PointerEventData& e) override { Note(e, "scroll"); }

private:
    void Note(const PointerEventData& e, const char* what) {
        last = e;
        if (log)
            log->Add(*this, what);
    }
};

}  // namespace ge::uitest
