/*
 * Turns the mouse and keyboard state of an input update into calls on UI handlers: navigation keys
 * first, then press, hover, drag and scroll. The enabled event systems of a runtime share one list
 * whose front is the current one, and a single input hook runs Process on it. Process raycasts the
 * mouse position at most once, then takes the hit through the press and drag steps for three
 * buttons, with pointer data per button that persists between frames. A handler may switch the
 * system off midway, so StillRunning is tested between steps and the pointer map is emptied only
 * after they have ended.
 */
#include "gameengine/canvas/event_system.h"

#include <algorithm>

#include "gameengine/canvas/execute_events.h"
#include "gameengine/canvas/raycaster.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/input/input.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/sorting_layer.h"

namespace ge {
namespace {

// Shared by the event systems of one runtime. The order of the list matters, because its front is
// the current system.
struct EventSystems {
    std::vector<EventSystem*> list;
    // Set when the input hook is installed and not reset afterwards, so enabling further systems
    // does not add a second hook.
    bool hooked = false;
};

EventSystems& Systems(Runtime& rt) {
    return rt.Service<EventSystems>();
}

bool ShouldStartDrag(Vector2 press, Vector2 now, float threshold, bool useThreshold) {
    if (!useThreshold)
        return true;
    // Compares squares, which avoids a square root. With a threshold of 10, a move of (6, 8) gives
    // 100 >= 100 and starts the drag.
    return (press - now).sqrMagnitude() >= threshold * threshold;
}

// Finds the nearest object that is an ancestor of both, where an object counts as its own
// ancestor: if a contains b, the result is a. Objects in separate trees give null.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b)
        return nullptr;
    for (GameObject* x = a; x; x = x->parent()) {
        for (GameObject* y = b; y; y = y->parent()) {
            if (x == y)
                return x;
        }
    }
    return nullptr;
}

// Returns false and leaves depth unset for a raycaster without a camera, which makes
// RaycastComparer pass over the camera test.
bool RaycasterCameraDepth(const BaseRaycaster& r, float& depth) {
    Camera* c = r.eventCamera();
    if (!c)
        return false;
    depth = c->depth();
    return true;
}

}  // namespace

// Registered from class scope, where the private fields are reachable.
const bool EventSystem::registered_ = [] {
    GE_REGISTER(EventSystem, "ge.EventSystem")
        .Field("pixelDragThreshold", &EventSystem::dragThreshold_)
        .Field("sendNavigationEvents", &EventSystem::sendNavigation_)
        .Field("firstSelectedGameObject", &EventSystem::firstSelected_);
    return true;
}();

EventSystem* EventSystem::CurrentOf(Runtime& rt) {
    auto& s = Systems(rt);
    return s.list.empty() ? nullptr : s.list.front();
}

EventSystem* EventSystem::current() {
    Runtime* rt = Runtime::Current();
    return rt ? CurrentOf(*rt) : nullptr;
}

void EventSystem::SetCurrent(EventSystem* es) {
    Runtime* rt = Runtime::Current();
    if (!rt || !es)
        return;
    auto& list = Systems(*rt).list;
    auto it = std::find(list.begin(), list.end(), es);
    if (it == list.end())
        return;  // only an enabled system can be current
    list.erase(it);
    // The former front moves to second place, so it becomes current again if this system is
    // disabled.
    list.insert(list.begin(), es);
}

void EventSystem::OnEnable() {
    Runtime& rt = runtime();
    auto& s = Systems(rt);
    // Added at the back, so enabling another system does not take over from the current one.
    s.list.push_back(this);
    if (!s.hooked) {
        s.hooked = true;
        Runtime* r = &rt;
        // Captures the runtime rather than this system, because the hook serves whichever system
        // is current at the time of the call.
        InputState::Of(rt).AddAfterUpdate([r] {
            EventSystem* es = CurrentOf(*r);
            if (es && es->isActiveAndEnabled())
                es->Process();
        });
    }
    if (!selected_ && firstSelected_)
        SetSelectedGameObject(firstSelected_.get());
}

void EventSystem::OnDisable() {
    auto& list = Systems(runtime()).list;
    // Leaves the list before ForgetPointers runs, so handlers called from there no longer find
    // this system as the current one.
    std::erase(list, this);
    ForgetPointers();
}

void EventSystem::OnDestroy() {
    auto& list = Systems(runtime()).list;
    std::erase(list, this);
}

// The dropPointers_ test also covers a handler that disables the system and enables it again
// within one pass: the rest of that pass is still abandoned.
bool EventSystem::StillRunning() const {
    return alive() && isActiveAndEnabled() && !dropPointers_;
}

void EventSystem::ForgetPointers() {
    // Like a switch-off on the device: the hover ends, a press in progress
    // ends without up, click or end of drag.
    for (auto& [id, data] : pointers_)
        HandlePointerExitAndEnter(data, nullptr);
    // Process and its helpers hold references into pointers_ while they run, so the map is only
    // marked here and Process empties it at its end.
    if (processing_) {
        dropPointers_ = true;
    } else {
        pointers_.clear();
    }
    if (selected_) {
        BaseEventData data(this);
        SetSelectedGameObject(nullptr, &data);
    }
}

void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData* data) {
    // Reached when a select or deselect handler changes the selection itself. The nested request
    // is dropped, so the outer change completes undisturbed.
    if (selecting_) {
        Log::Error("Attempting to select " + (go ? go->name() : std::string("nothing")) +
                   " while already selecting an object.");
        return;
    }
    if (selected_.get() == go)
        return;
    BaseEventData fallback(this);
    BaseEventData& d = data ? *data : fallback;
    selecting_ = true;
    GameObject* old = selected_.get();
    // The old object is notified while selected_ still refers to it, and the new one after the
    // switch.
    ExecuteEvents::Execute(old, d, ExecuteEvents::deselectHandler);
    selected_ = go;
    ExecuteEvents::Execute(go, d, ExecuteEvents::selectHandler);
    selecting_ = false;
}

// Orders hits from front to back, so the first one after sorting is what the pointer is over. Each
// test decides only if the ones before it tie.
bool EventSystem::RaycastComparer(const RaycastResult& a, const RaycastResult& b) {
    BaseRaycaster* ma = a.module.get();
    BaseRaycaster* mb = b.module.get();
    if (ma != mb && ma && mb) {
        float da, db;
        // Camera depth counts only when both raycasters have a camera. A hit seen by a camera of
        // depth 1 then precedes one of depth 0, whatever their distances.
        if (RaycasterCameraDepth(*ma, da) && RaycasterCameraDepth(*mb, db) && da != db)
            return da > db;
        if (ma->sortOrderPriority() != mb->sortOrderPriority())
            return ma->sortOrderPriority() > mb->sortOrderPriority();
        if (ma->renderOrderPriority() != mb->renderOrderPriority())
            return ma->renderOrderPriority() > mb->renderOrderPriority();
    }
    // Layers are ranked by the value looked up for the ID, not by the ID itself.
    if (a.sortingLayer != b.sortingLayer)
        return SortingLayer::GetLayerValueFromID(a.sortingLayer) >
               SortingLayer::GetLayerValueFromID(b.sortingLayer);
    if (a.sortingOrder != b.sortingOrder)
        return a.sortingOrder > b.sortingOrder;
    // Depth is a position within a canvas, so it is comparable only between hits whose raycasters
    // share a root.
    if (a.depth != b.depth && ma && mb && ma->rootRaycaster() == mb->rootRaycaster())
        return a.depth > b.depth;
    if (a.distance != b.distance)
        return a.distance < b.distance;
    return a.index < b.index;
}

void EventSystem::RaycastAll(const PointerEventData& eventData,
                             std::vector<RaycastResult>& out) const {
    out.clear();
    const auto& all = BaseRaycaster::All(gameObject()->runtime());
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->isActiveAndEnabled())
            all[i]->Raycast(eventData, out);
    }
    // A stable sort keeps hits that compare equal in the order the raycasters delivered them.
    std::stable_sort(out.begin(), out.end(), RaycastComparer);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.pointerEnter() != nullptr;
}

const PointerEventData* EventSystem::pointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

// Process keeps the reference to the left button's data while it adds the other buttons, so
// pointers_ must be a container that does not move its elements on insertion.
PointerEventData& EventSystem::DataFor(int id, bool& created) {
    auto it = pointers_.find(id);
    created = it == pointers_.end();
    if (created) {
        it = pointers_.emplace(id, PointerEventData(this)).first;
        it->second.SetPointerId(id);
    }
    return it->second;
}

void EventSystem::Process() {
    // A handler that triggers another input update must not start a second pass over the same
    // pointer data.
    if (processing_)
        return;
    processing_ = true;
    dropPointers_ = false;
    InputState& in = InputState::Of(runtime());

    if (sendNavigation_)
        ProcessKeys();

    if (StillRunning()) {
        Vector2 pos = in.mousePosition();
        bool created;
        PointerEventData& left = DataFor(-1, created);
        left.Reset();
        // New data starts at the current position, so its first delta is zero instead of a jump
        // from the origin.
        if (created)
            left.SetPosition(pos);
        left.SetDelta(pos - left.position());
        left.SetPosition(pos);
        left.SetScrollDelta(in.mouseScrollDelta());
        left.SetButton(PointerEventData::InputButton::Left);
        // A pointer that rests with no button held, as a phone's screen
        // does between touches, keeps what it was over: the raycast through
        // every graphic is most of an idle frame's input work.
        bool resting = !created && left.delta() == Vector2{} && in.mouseScrollDelta() == Vector2{};
        for (int b = 0; b < 3 && resting; ++b)
            resting = !in.GetMouseButton(b) && !in.GetMouseButtonDown(b) && !in.GetMouseButtonUp(b);
        if (!resting) {
            RaycastAll(left, hits_);
            RaycastResult first;
            // Takes the frontmost hit whose object still exists. If there is none, first stays
            // empty and the pointer counts as being over nothing.
            for (auto& h : hits_) {
                if (h.gameObject) {
                    first = h;
                    break;
                }
            }
            hits_.clear();
            left.SetPointerCurrentRaycast(first);
        }

        for (int b = 0; b < 3 && StillRunning(); ++b) {
            PointerEventData* d = &left;
            if (b > 0) {
                // The right button gets id -2 and the middle one -3. They reuse the left pointer's
                // position and hit instead of raycasting again.
                d = &DataFor(-1 - b, created);
                d->Reset();
                d->SetPosition(left.position());
                d->SetDelta(left.delta());
                d->SetScrollDelta(left.scrollDelta());
                d->SetPointerCurrentRaycast(left.pointerCurrentRaycast());
                // With the hover copied over, ProcessPress finds the object already entered and
                // does not send its enter event a second time.
                d->SetPointerEnter(left.pointerEnter());
                d->SetButton(static_cast<PointerEventData::InputButton>(b));
            }
            ProcessPress(*d, in.GetMouseButtonDown(b), in.GetMouseButtonUp(b));
            // Hover and move events go out for the left pointer alone; otherwise a single mouse
            // movement would be reported three times.
            if (b == 0 && StillRunning())
                ProcessMove(*d);
            if (StillRunning())
                ProcessDrag(*d);
        }

        if (StillRunning() && left.IsScrolling()) {
            GameObject* over = left.pointerCurrentRaycast().gameObject.get();
            GameObject* target = ExecuteEvents::GetEventHandler<IScrollHandler>(over);
            ExecuteEvents::ExecuteHierarchy(target, left, ExecuteEvents::scrollHandler);
        }
    }

    processing_ = false;
    if (dropPointers_) {
        pointers_.clear();
        dropPointers_ = false;
    }
}

void EventSystem::ProcessKeys() {
    GameObject* sel = selected_.get();
    if (!sel)
        return;
    InputState& in = InputState::Of(runtime());
    struct Step {
        KeyCode key;
        MoveDirection dir;
        Vector2 v;
    };
    static constexpr Step kSteps[] = {
        {KeyCode::LeftArrow, MoveDirection::Left, {-1, 0}},
        {KeyCode::RightArrow, MoveDirection::Right, {1, 0}},
        {KeyCode::UpArrow, MoveDirection::Up, {0, 1}},
        {KeyCode::DownArrow, MoveDirection::Down, {0, -1}},
    };
    // At most one step is taken per pass, in table order: if Left and Up go down together, only
    // Left is sent.
    for (const Step& s : kSteps) {
        if (in.GetKeyDown(s.key)) {
            AxisEventData d(this);
            d.SetMoveDir(s.dir);
            d.SetMoveVector(s.v);
            ExecuteEvents::Execute(selected_.get(), d, ExecuteEvents::moveHandler);
            break;
        }
    }
    // The selection is read again because the move handler may just have changed it; Return in the
    // same pass then goes to the new object.
    if (selected_ && (in.GetKeyDown(KeyCode::Return) || in.GetKeyDown(KeyCode::KeypadEnter))) {
        BaseEventData d(this);
        ExecuteEvents::Execute(selected_.get(), d, ExecuteEvents::submitHandler);
    }
}

// Pressing a label inside the selected button finds that button as the nearest select handler and
// keeps the selection; pressing anything else clears it. Selecting the pressed object is not done
// here.
void EventSystem::DeselectIfSelectionChanged(GameObject* overGo, BaseEventData& data) {
    GameObject* selectable = ExecuteEvents::GetEventHandler<ISelectHandler>(overGo);
    if (selectable != selected_.get())
        SetSelectedGameObject(nullptr, &data);
}

// Handles the press before the release, since both can arrive in one pass. Handlers run between
// the steps, and once one of them has stopped the system the remaining steps are skipped.
void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released) {
    GameObject* over = data.pointerCurrentRaycast().gameObject.get();
    if (pressed) {
        // Entered before it is pressed, also when the press is the first
        // the pointer did there.
        if (data.pointerEnter() != over) {
            HandlePointerExitAndEnter(data, over);
            if (!StillRunning())
                return;
        }
        data.SetEligibleForClick(true);
        // A zero delta makes IsPointerMoving false, so no move or drag events follow in the pass
        // of the press.
        data.SetDelta({});
        data.SetDragging(false);
        // Must come before the initializePotentialDrag call below, whose handler may switch the
        // threshold off for this press.
        data.SetUseDragThreshold(true);
        data.SetPressPosition(data.position());
        data.SetPointerPressRaycast(data.pointerCurrentRaycast());
        DeselectIfSelectionChanged(over, data);
        if (!StillRunning())
            return;

        GameObject* newPressed =
            ExecuteEvents::ExecuteHierarchy(over, data, ExecuteEvents::pointerDownHandler);
        if (!StillRunning())
            return;
        GameObject* newClick = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        // Without a down handler, the click handler stands in as the pressed object, so it still
        // gets the up event and has its clicks counted.
        if (!newPressed)
            newPressed = newClick;

        float now = static_cast<float>(runtime().time().unscaledTime);
        // The previous release moved its pressed object into lastPress. Pressing that object again
        // within kDoubleClickTime takes the count from 1 to 2, then 3; a slower press or another
        // object restarts at 1. The interval runs from press to press, so clickTime has to be read
        // before it is updated below.
        if (newPressed && newPressed == data.lastPress()) {
            float diff = now - data.clickTime();
            data.SetClickCount(diff < kDoubleClickTime ? data.clickCount() + 1 : 1);
        } else {
            data.SetClickCount(1);
        }
        data.SetPointerPress(newPressed);
        data.SetRawPointerPress(over);
        data.SetPointerClick(newClick);
        data.SetClickTime(now);

        // The drag target is fixed at the press; the drag itself begins in ProcessDrag once the
        // pointer has moved far enough.
        data.SetPointerDrag(ExecuteEvents::GetEventHandler<IDragHandler>(over));
        if (data.pointerDrag())
            ExecuteEvents::Execute(data.pointerDrag(), data,
                                   ExecuteEvents::initializePotentialDrag);
        if (!StillRunning())
            return;
    }
    if (released) {
        // The up event goes to the object that took the press, even if the pointer has since left
        // it.
        ExecuteEvents::Execute(data.pointerPress(), data, ExecuteEvents::pointerUpHandler);
        if (!StillRunning())
            return;
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        GameObject* click = data.pointerClick();
        // The click needs the same handler under the pointer now as at the press. Pressing a
        // button's icon and releasing on its label still clicks the button; releasing outside does
        // not.
        if (click && click == clickHandler && data.eligibleForClick())
            ExecuteEvents::Execute(click, data, ExecuteEvents::pointerClickHandler);
        if (!StillRunning())
            return;
        // Drop precedes the end of the drag, and pointerDrag is cleared after both, so either
        // handler can read which object was dragged.
        if (data.pointerDrag() && data.dragging())
            ExecuteEvents::ExecuteHierarchy(over, data, ExecuteEvents::dropHandler);
        if (!StillRunning())
            return;
        data.SetEligibleForClick(false);
        // Clearing the press this way stores the object in lastPress for the click count of the
        // next press.
        data.SetPointerPress(nullptr);
        data.SetRawPointerPress(nullptr);
        data.SetPointerClick(nullptr);
        if (data.pointerDrag() && data.dragging())
            ExecuteEvents::Execute(data.pointerDrag(), data, ExecuteEvents::endDragHandler);
        if (!StillRunning())
            return;
        data.SetDragging(false);
        data.SetPointerDrag(nullptr);
        // The hover may have been held on the pressed object.
        if (over != data.pointerEnter()) {
            // Going through null first sends exit to the whole old chain and enter to the whole
            // new one, shared ancestors included.
            HandlePointerExitAndEnter(data, nullptr);
            HandlePointerExitAndEnter(data, over);
        }
    }
}

void EventSystem::ProcessMove(PointerEventData& data) {
    // The hover is brought up to date first, so a newly entered object receives its enter event
    // before any move event.
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast().gameObject.get());
    if (!data.IsPointerMoving())
        return;
    auto hovered = data.hovered();  // a handler may change the hover
    for (auto& h : hovered) {
        if (!StillRunning())
            return;
        ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerMoveHandler);
    }
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag())
        return;
    if (!data.dragging() &&
        ShouldStartDrag(data.pressPosition(), data.position(), static_cast<float>(dragThreshold_),
                        data.useDragThreshold())) {
        ExecuteEvents::Execute(data.pointerDrag(), data, ExecuteEvents::beginDragHandler);
        // Set after the handler, so dragging() still reads false inside OnBeginDrag. The first
        // drag event follows in the same pass.
        data.SetDragging(true);
        if (!StillRunning())
            return;
    }
    if (data.dragging()) {
        // The drag belongs to another object than the press, as with a button inside a draggable
        // list. The pressed object gets its up event now and loses its click.
        if (data.pointerPress() != data.pointerDrag()) {
            ExecuteEvents::Execute(data.pointerPress(), data, ExecuteEvents::pointerUpHandler);
            data.SetEligibleForClick(false);
            data.SetPointerPress(nullptr);
            data.SetRawPointerPress(nullptr);
            if (!StillRunning())
                return;
        }
        ExecuteEvents::Execute(data.pointerDrag(), data, ExecuteEvents::dragHandler);
    }
}

// Sends exit from the old object upwards and enter from the new one upwards, both stopping below
// their nearest common ancestor. Moving from C in A/B/C to D in A/D exits C and B and enters D,
// while A hears nothing.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter) {
    auto& hovered = data.hovered();
    // Also taken when the entered object no longer exists: its remaining ancestors are still
    // listed, so they get their exit here before the new chain is entered.
    if (!newEnter || !data.pointerEnter()) {
        // The list is copied and emptied before the handlers run, because one of them may lead to
        // another change of the hover.
        auto old = hovered;
        hovered.clear();
        for (auto& h : old)
            ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerExitHandler);
        if (!newEnter) {
            data.SetPointerEnter(nullptr);
            return;
        }
    }
    if (data.pointerEnter() == newEnter)
        return;
    GameObject* common = FindCommonRoot(data.pointerEnter(), newEnter);
    for (GameObject* g = data.pointerEnter(); g && g != common; g = g->parent()) {
        // The handler may destroy g. The handle shows this afterwards, and the loop stops before
        // g->parent() would touch a dead object.
        Handle<GameObject> keep(g);
        std::erase_if(hovered, [g](const Handle<GameObject>& h) { return h.get() == g; });
        ExecuteEvents::Execute(g, data, ExecuteEvents::pointerExitHandler);
        if (!keep)
            break;  // destroyed by its own exit handler
    }
    // Set before the enter handlers run, so they already see the new object as pointerEnter.
    data.SetPointerEnter(newEnter);
    for (GameObject* g = newEnter; g && g != common; g = g->parent()) {
        Handle<GameObject> keep(g);
        hovered.emplace_back(g);
        ExecuteEvents::Execute(g, data, ExecuteEvents::pointerEnterHandler);
        if (!keep)
            break;
    }
}

}  // namespace ge
