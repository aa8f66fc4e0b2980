/*
 * Drives a simulated pointer over small UI trees and compares the handler calls it causes with an
 * expected, ordered list. Tests build nodes, attach recorders that write to the fixture's log,
 * then move, press, drag or scroll through ui. A log line is the object's name, a dot and the
 * event, so one equality check shows which object was called, in what order, and that nothing else
 * was. Several tests clear the log between actions so that the next check sees just the latest
 * one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/mask.h"
#include "gameengine/core/api.h"
#include "ui_test_scene.h"

namespace ge {
namespace {

using uitest::ClickRecorder;
using uitest::DragRecorder;
using uitest::EventLog;
using Lines = std::vector<std::string>;

class EventsTest : public ::testing::Test, public uitest::UiWorld {
public:
    // Every recorder of a test writes to the same log, which is what makes the order of calls on
    // different objects comparable. The returned recorder also keeps the latest event data in its
    // last member.
    template <class R>
    R* Record(GameObject* go) {
        R* r = go->AddComponent<R>();
        r->log = &log;
        return r;
    }
    EventLog log;
    // Set for each case of WhatTakesTheHit, so that a setup function, which is handed just the
    // front and back nodes and the fixture, can reach the parent of the front node.
    GameObject* layer = nullptr;
};

TEST_F(EventsTest, TapSendsEnterDownUpClickThenExitWhenLeaving) {
    auto* btn = Record<ClickRecorder>(Node("Btn", {100, 100, 200, 100}));
    ui.TapAt({200, 150});
    EXPECT_EQ(log.lines, (Lines{"Btn.enter", "Btn.down", "Btn.up", "Btn.click"}));
    // A reference into the recorder and not a copy, so these checks come before the next pointer
    // action.
    const PointerEventData& e = btn->last;
    EXPECT_EQ(e.pressPosition(), Vector2(200, 150));
    EXPECT_EQ(e.clickCount(), 1);
    EXPECT_EQ(e.button(), PointerEventData::InputButton::Left);
    EXPECT_EQ(e.pointerCurrentRaycast().gameObject.get(), btn->gameObject());

    log.Clear();
    // The button covers x 100 to 300 and y 100 to 200, so this point lies outside it and the move
    // produces the exit.
    ui.MoveTo({900, 900});
    EXPECT_EQ(log.lines, Lines{"Btn.exit"});
}

TEST_F(EventsTest, ReleaseAwayFromThePressedObjectIsNoClick) {
    Record<ClickRecorder>(Node("A", {100, 100, 200, 100}));
    Record<ClickRecorder>(Node("B", {100, 400, 200, 100}));
    ui.MoveTo({150, 150});
    ui.Down({150, 150});
    ui.Up({150, 450});
    // The press is on A and the release at y 450 is on B, which spans y 400 to 500. The up still
    // goes to A, the pressed object, and comes before the hover change; with press and release on
    // different objects neither gets a click.
    EXPECT_EQ(log.lines, (Lines{"A.enter", "A.down", "A.up", "A.exit", "B.enter"}));
}

TEST_F(EventsTest, QuickSecondTapCountsTwoClicks) {
    auto* btn = Record<ClickRecorder>(Node("Btn", {100, 100, 200, 100}));
    ui.TapAt({150, 150});
    // No frames are stepped here between the two taps, so the second one counts as a continuation
    // of the first.
    ui.Down({150, 150});
    ui.Up({150, 150});
    EXPECT_EQ(btn->last.clickCount(), 2);
    // A second of game time is longer than the gap allowed between clicks of one series, so the
    // count starts again at 1.
    world.StepSeconds(1);
    ui.Down({150, 150});
    ui.Up({150, 150});
    EXPECT_EQ(btn->last.clickCount(), 1);
}

TEST_F(EventsTest, DragStartingOnAButtonGoesToTheListAndCancelsTheClick) {
    GameObject* list = Node("List", {0, 0, 1080, 1000});
    Record<DragRecorder>(list);
    Record<ClickRecorder>(Node("Item", {100, 100, 400, 300}, list));
    // Item has no drag handler, so the press lands on Item while the drag is offered to List, its
    // nearest ancestor that has one.
    ui.Press("Canvas/List/Item");
    ui.DragBy({0, 50}, 5);
    ui.Release();
    // When the drag begins, Item gets its up at once and loses the click, so the release adds
    // nothing but List.endDrag. The begin falls in the first of the five drag steps, which also
    // delivers its own drag line; that is why five drags follow.
    EXPECT_EQ(log.lines, (Lines{"Item.enter", "Item.down", "List.initDrag", "List.beginDrag",
                                "Item.up", "List.drag", "List.drag", "List.drag", "List.drag",
                                "List.drag", "List.endDrag"}));
}

TEST_F(EventsTest, DragBeginsAtTheThreshold) {
    struct Case {
        const char* name;
        int threshold;
        bool noThreshold;
        float step;  // pixels per frame, upwards
        int frames;
        int beginsAtFrame;  // 0: never
    };
    // The distance has to reach the threshold, not pass it: 1 px a frame begins at frame 10 for a
    // threshold of 10, and 10 px a frame begins at frame 4 for 40. Three frames of 3 px make 9,
    // which is below 10, so that case expects 0.
    const Case cases[] = {
        {"reaches 10 px", 10, false, 1, 12, 10},   {"stays below", 10, false, 3, 3, 0},
        {"threshold 0", 0, false, 1, 3, 1},        {"handler turns it off", 10, true, 1, 3, 1},
        {"bigger threshold", 40, false, 10, 6, 4},
    };
    auto* drag = Record<DragRecorder>(Node("Pad", {0, 0, 1080, 1920}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events->SetPixelDragThreshold(c.threshold);
        // With this set the drag begins at frame 1 although the system's threshold is still 10, so
        // the handler's choice wins over the global value.
        drag->noThreshold = c.noThreshold;
        ui.Down({500, 500});
        // Cleared after the press, so a beginDrag line left by the previous case cannot be taken
        // for this one.
        log.Clear();
        int began = 0;
        for (int f = 1; f <= c.frames && !began; ++f) {
            // The position is worked out from the press point and not added up, so after frame f
            // the distance is exactly f times the step.
            ui.MoveTo({500, 500 + c.step * static_cast<float>(f)});
            // The log is not cleared per frame, but the loop ends once began is set, so began
            // holds the first frame in which the line appears.
            for (auto& l : log.lines) {
                if (l == "Pad.beginDrag")
                    began = f;
            }
        }
        EXPECT_EQ(began, c.beginsAtFrame);
        // Releasing where the pointer stands ends the press or drag without further movement. The
        // next case then starts unpressed and from the same point.
        ui.Up(ui.pointer());
        ui.MoveTo({500, 500});
    }
}

TEST_F(EventsTest, EventsBubbleToTheNearestActiveHandler) {
    auto* root = Record<ClickRecorder>(canvas);
    GameObject* panel = Node("Panel", {100, 100, 600, 600});
    auto* panelRec = Record<ClickRecorder>(panel);
    // Icon has no recorder. It covers 150 to 250 on both axes, since its position counts from the
    // panel's corner, so the tap at (200, 200) hits it and its events have to go up to Panel.
    GameObject* icon = Node("Icon", {50, 50, 100, 100}, panel);

    ui.TapAt({200, 200});
    // Enter goes to every object from the hit upwards.
    EXPECT_EQ(log.lines,
              (Lines{"Panel.enter", "Canvas.enter", "Panel.down", "Panel.up", "Panel.click"}));
    // Three answers to what was pressed: the raycast and rawPointerPress name the object that was
    // hit, Icon, while pointerPress names the one whose handler took the press, Panel.
    const PointerEventData& click = panelRec->last;
    EXPECT_EQ(click.pointerCurrentRaycast().gameObject.get(), icon);
    EXPECT_EQ(click.pointerPress(), panel);
    EXPECT_EQ(click.rawPointerPress(), icon);

    // A disabled handler is skipped: the press goes on up the tree.
    panelRec->SetEnabled(false);
    log.Clear();
    ui.TapAt({200, 200});
    // There is no enter line because the pointer has not left since the first tap, so Canvas still
    // counts as hovered.
    EXPECT_EQ(log.lines, (Lines{"Canvas.down", "Canvas.up", "Canvas.click"}));
    EXPECT_EQ(root->last.rawPointerPress(), icon);
}

TEST_F(EventsTest, WhatTakesTheHit) {
    struct Case {
        const char* name;
        // Runs after both nodes exist and before the frame that precedes the tap. It may change
        // either node or, through the fixture, the layer above the front one.
        std::function<void(GameObject* front, GameObject* back, EventsTest& t)> setup;
        const char* clicked;  // "" for nothing
    };
    // The tap at (200, 200) lies in both nodes: Back spans 100 to 500 and Front 150 to 350.
    // Without any setup Front wins, so a case expecting Back shows that its setup took Front out
    // of the hit test or put Back above it.
    const Case cases[] = {
        {"the one drawn last", [](GameObject*, GameObject*, EventsTest&) {}, "Front"},
        {"not a raycast target",
         [](GameObject* f, GameObject*, EventsTest&) {
             f->GetComponent<Graphic>()->SetRaycastTarget(false);
         },
         "Back"},
        {"inactive", [](GameObject* f, GameObject*, EventsTest&) { f->SetActive(false); }, "Back"},
        {"group lets rays through",
         [](GameObject* f, GameObject*, EventsTest&) {
             f->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
         },
         "Back"},
        {"a group that is not interactable still blocks",
         [](GameObject* f, GameObject*, EventsTest&) {
             // Interactable plays no part in the hit test: Front still takes the hit, and its
             // recorder still gets the click.
             f->AddComponent<CanvasGroup>()->SetInteractable(false);
         },
         "Front"},
        {"parent group lets rays through",
         [](GameObject* f, GameObject*, EventsTest& t) {
             t.layer->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
             (void)f;
         },
         "Back"},
        {"own group ignores the parent group",
         [](GameObject* f, GameObject*, EventsTest& t) {
             t.layer->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
             // Ignoring parent groups ends the search at Front's own group, which blocks rays by
             // default, so the layer's setting no longer reaches it.
             f->AddComponent<CanvasGroup>()->SetIgnoreParentGroups(true);
         },
         "Front"},
        {"clipped away by a mask",
         [](GameObject*, GameObject*, EventsTest& t) {
             t.layer->AddComponent<RectMask2D>();
             // At its full size the mask would contain the tap point and clip nothing there; it
             // has to shrink for Front to be cut away at that spot.
             t.layer->GetComponent<RectTransform>()->SetSizeDelta({50, 50});
         },
         "Back"},
        {"a nested canvas drawn on top takes the hit first",
         [](GameObject*, GameObject* b, EventsTest&) {
             auto* c = b->AddComponent<Canvas>();
             // Back was created first and would be drawn below. The sorting order of a nested
             // canvas counts only when it overrides its parent's sorting, and its graphics need a
             // raycaster of their own, as the next case shows.
             c->SetOverrideSorting(true);
             c->SetSortingOrder(24);
             b->AddComponent<GraphicRaycaster>();
         },
         "Back"},
        {"a nested canvas without a raycaster is not hit",
         [](GameObject* f, GameObject*, EventsTest&) { f->AddComponent<Canvas>(); }, "Back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* back = Node("Back", {100, 100, 400, 400});
        // The layer covers the whole screen above Back, so it must not take hits itself, or the
        // cases that expect Back could not pass.
        layer = Node("Layer", {0, 0, 1080, 1920}, nullptr, false);
        GameObject* front = Node("Front", {150, 150, 200, 200}, layer);
        Record<ClickRecorder>(back);
        Record<ClickRecorder>(front);
        c.setup(front, back, *this);
        // Gives the setup a frame to take effect before the tap.
        world.Step();
        log.Clear();
        ui.TapAt({200, 200});
        std::string clicked;
        for (auto& l : log.lines) {
            // The suffix is 6 characters long, so "Front.click" gives "Front". Without a click
            // line the string stays empty, which is how "nothing" is expressed in the table.
            if (l.ends_with(".click"))
                clicked = l.substr(0, l.size() - 6);
        }
        EXPECT_EQ(clicked, c.clicked);
        // Takes the pointer off both nodes before they are destroyed, so the next case does not
        // begin with a hovered object.
        ui.MoveTo({1000, 1800});
        DestroyImmediate(back);
        // Front is a child of the layer and goes with it. Immediate destruction keeps old nodes
        // from being hit in the next case.
        DestroyImmediate(layer);
    }
}

TEST_F(EventsTest, RaycastAllListsHitsTopFirst) {
    GameObject* a = Node("A", {0, 0, 500, 500});
    GameObject* b = Node("B", {100, 100, 300, 300});
    // C covers 150 to 200 on screen, so (160, 160) lies in A, B and C at once, and the deepest
    // child comes first.
    GameObject* c = Node("C", {50, 50, 50, 50}, b);
    Node("Elsewhere", {800, 800, 100, 100});
    // Event data made by hand: the query uses this position and leaves the real pointer and its
    // hover state alone. That is why IsPointerOverGameObject is still false afterwards and turns
    // true only after the MoveTo.
    PointerEventData data(events);
    data.SetPosition({160, 160});
    std::vector<RaycastResult> hits;
    events->RaycastAll(data, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject.get(), c);
    EXPECT_EQ(hits[1].gameObject.get(), b);
    EXPECT_EQ(hits[2].gameObject.get(), a);
    EXPECT_GT(hits[0].depth, hits[1].depth);
    EXPECT_EQ(hits[0].screenPosition, Vector2(160, 160));
    EXPECT_TRUE(events->IsPointerOverGameObject() == false);
    ui.MoveTo({160, 160});
    EXPECT_TRUE(events->IsPointerOverGameObject());
}

TEST_F(EventsTest, SwitchedOffTheEventSystemIgnoresTaps) {
    Record<ClickRecorder>(Node("Btn", {100, 100, 200, 100}));
    events->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    // A tap made while the system is off is dropped, not kept for later: after the restart the log
    // shows a single, complete tap.
    ui.TapAt({150, 150});
    EXPECT_TRUE(log.lines.empty());

    events->SetEnabled(true);
    EXPECT_EQ(EventSystem::current(), events);
    ui.TapAt({150, 150});
    EXPECT_EQ(log.lines, (Lines{"Btn.enter", "Btn.down", "Btn.up", "Btn.click"}));
}

// The input gate closes from inside a handler: the press is forgotten
// without an up or a click, and the next tap after reopening works.
class GateOnDown : public Behaviour, public IPointerDownHandler, public IPointerClickHandler {
public:
    EventLog* log = nullptr;
    void OnPointerDown(PointerEventData&) override {
        log->Add(*this, "down");
        // Switches the system off while the down is still being handed to the components of this
        // object.
        EventSystem::current()->SetEnabled(false);
    }
    void OnPointerClick(PointerEventData&) override { log->Add(*this, "click"); }
};

TEST_F(EventsTest, SwitchingOffDuringAPressForgetsIt) {
    GameObject* gate = Node("Gate", {100, 100, 200, 100});
    // The gate is added before the recorder and so runs first. Its own down is logged, then the
    // exit caused by switching off, then the recorder's down: the remaining handler of the object
    // still gets the event already under way.
    gate->AddComponent<GateOnDown>()->log = &log;
    Record<ClickRecorder>(gate);
    ui.TapAt({150, 150});
    // The exit goes out as the system switches off, before the other down.
    EXPECT_EQ(log.lines, (Lines{"Gate.enter", "Gate.down", "Gate.exit", "Gate.down"}));
    // The pointer's stored state is dropped as well, so no pressed object is left over to receive
    // an up or a click later.
    EXPECT_EQ(events->pointerData(-1), nullptr);

    // Otherwise the next down would close the gate again. Being disabled, it also logs nothing, so
    // the expected lines all come from the recorder.
    gate->GetComponent<GateOnDown>()->SetEnabled(false);
    events->SetEnabled(true);
    log.Clear();
    ui.TapAt({150, 150});
    EXPECT_EQ(log.lines, (Lines{"Gate.enter", "Gate.down", "Gate.up", "Gate.click"}));
}

class Throwing : public Behaviour, public IPointerDownHandler {
public:
    void OnPointerDown(PointerEventData&) override { throw std::runtime_error("boom"); }
};

TEST_F(EventsTest, AThrowingHandlerIsLoggedAndTheNextOneStillRuns) {
    GameObject* btn = Node("Btn", {100, 100, 200, 100});
    // Added before the recorder so that the exception comes first and the recorder's down proves
    // that delivery went on. The up and the click show that the press survives too.
    btn->AddComponent<Throwing>();
    Record<ClickRecorder>(btn);
    ui.TapAt({150, 150});
    EXPECT_EQ(log.lines, (Lines{"Btn.enter", "Btn.down", "Btn.up", "Btn.click"}));
    EXPECT_TRUE(world.log().Contains("boom"));
}

TEST_F(EventsTest, TheWheelScrollsTheNearestScrollHandler) {
    GameObject* list = Node("List", {0, 0, 1080, 1000});
    auto* rec = Record<DragRecorder>(list);
    Node("Item", {100, 100, 200, 200}, list);
    // Item has no scroll handler, so the event climbs to List, with the delta unchanged.
    ui.Scroll({150, 150}, {0, 2});
    EXPECT_EQ(log.lines, Lines{"List.scroll"});
    EXPECT_EQ(rec->last.scrollDelta(), Vector2(0, 2));
}

class Mover : public Behaviour, public IPointerMoveHandler {
public:
    int moves = 0;
    void OnPointerMove(PointerEventData&) override { ++moves; }
};

TEST_F(EventsTest, MoveGoesToHoveredObjectsWhenThePointerMoves) {
    GameObject* panel = Node("Panel", {0, 0, 600, 600});
    // Neither object stops the event for the other: a move over Icon is counted by Icon and by
    // Panel, its parent.
    auto* outer = panel->AddComponent<Mover>();
    auto* inner = Node("Icon", {100, 100, 100, 100}, panel)->AddComponent<Mover>();
    ui.MoveTo({150, 150});
    ui.MoveTo({160, 150});
    world.Step();  // no movement
    EXPECT_EQ(inner->moves, 2);
    EXPECT_EQ(outer->moves, 2);
    // This point is outside Icon but still inside Panel, so only the outer count rises, from 2 to
    // 3.
    ui.MoveTo({400, 400});
    EXPECT_EQ(inner->moves, 2);
    EXPECT_EQ(outer->moves, 3);
}

// A resting pointer, like a finger off a phone's screen, is not traced
// through the UI every frame: a button that appears under it is entered
// when the pointer presses, before the press lands on it.
TEST_F(EventsTest, ARestingPointerMeetsWhatAppearedUnderItWhenItActs) {
    ui.MoveTo({200, 150});
    world.Step(3);
    auto* btn = Record<ClickRecorder>(Node("Btn", {100, 100, 200, 100}));
    world.Step(3);
    // Three frames with the button under the pointer bring no enter, because the pointer itself
    // has not moved.
    EXPECT_EQ(log.lines, Lines{});
    ui.TapAt({200, 150});
    EXPECT_EQ(log.lines, (Lines{"Btn.enter", "Btn.down", "Btn.up", "Btn.click"}));
    EXPECT_EQ(btn->last.pointerCurrentRaycast().gameObject.get(), btn->gameObject());
}

}  // namespace
}  // namespace ge
