// The canvas update's phases around the layout pass: who is called, in which
// order, and what a registration, an unregistration or a destroyed element
// does to the running update and the next one.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_update.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

using Journal = std::vector<std::string>;

// Writes "<node>:pre", "<node>:post" and "<node>:complete"; `during` runs
// inside each rebuild, after the line is written.
class Element : public Behaviour, public ICanvasElement {
public:
    // May stay null, in which case the element records nothing.
    Journal* journal = nullptr;
    std::function<void(CanvasUpdate)> during;
    // Lets a test make the element report itself as destroyed while the object still exists, so
    // the journal can prove that no further call arrived.
    bool destroyed = false;
    // Starts true and is only ever and-ed, so a single call made outside a rebuild turns it false
    // for good. It also stays true when no call comes at all, so it means something only alongside
    // a journal check.
    bool sawRebuilding = true;

    void Rebuild(CanvasUpdate phase) override {
        // A phase other than the two layout ones is written as "other", which no expected journal
        // contains, so an unexpected phase fails the comparison.
        Note(phase == CanvasUpdate::Prelayout    ? "pre"
             : phase == CanvasUpdate::PostLayout ? "post"
                                                 : "other");
        sawRebuilding = sawRebuilding && CanvasUpdateRegistry::IsRebuildingLayout();
        if (during)
            during(phase);
    }
    Transform* elementTransform() const override { return transform(); }
    void LayoutComplete() override {
        Note("complete");
        sawRebuilding = sawRebuilding && CanvasUpdateRegistry::IsRebuildingLayout();
    }
    // Also in no expected journal: elements registered just for layout must not receive this call.
    void GraphicUpdateComplete() override { Note("graphic"); }
    bool IsDestroyed() const override { return destroyed || !alive(); }

private:
    void Note(const char* what) {
        if (journal)
            journal->push_back(name() + ":" + what);
    }
};

// A layout controller that writes "layout" when the layout pass reaches it.
class LayoutProbe : public Behaviour, public ILayoutGroup {
public:
    // Used without a null check, so it has to be set before the first layout pass reaches the
    // probe; the fixture does so right after adding it.
    Journal* journal = nullptr;
    // Only the horizontal call writes, so one layout pass over the probe gives one line rather
    // than two.
    void SetLayoutHorizontal() override { journal->push_back("layout"); }
    void SetLayoutVertical() override {}
};

class CanvasUpdateTest : public ::testing::Test {
protected:
    CanvasUpdateTest() {
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        probe = Node("Probe", canvas)->gameObject()->AddComponent<LayoutProbe>();
        probe->journal = &journal;
        // Lets the layout work caused by building the canvas run now. Clearing the journal
        // afterwards gives each test an empty record, with "layout" appearing only when the test
        // itself marks it.
        world.Step();
        journal.clear();
    }

    RectTransform* Node(const std::string& name, GameObject* parent) {
        GameObject* go = GameObject::Create(name, parent->transform());
        return go->AddComponent<RectTransform>();
    }
    Element* Add(const std::string& name, GameObject* parent) {
        auto* e = Node(name, parent)->gameObject()->AddComponent<Element>();
        e->journal = &journal;
        return e;
    }
    // The static_cast is valid because Node gave the probe's object a RectTransform as its
    // transform.
    void MarkLayout() {
        LayoutRebuilder::MarkLayoutForRebuild(static_cast<RectTransform*>(probe->transform()));
    }
    static bool Register(Element* e) {
        return CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(e);
    }
    // Returns the lines written since the last call and leaves the journal empty, so each
    // expectation covers just the steps before it.
    Journal Take() { return std::exchange(journal, {}); }

    testing::World world;
    GameObject* canvas = nullptr;
    LayoutProbe* probe = nullptr;
    Journal journal;
};

TEST_F(CanvasUpdateTest, PhasesRunAroundTheLayoutPassParentsFirst) {
    Element* outer = Add("Outer", canvas);
    Element* inner = Add("Inner", outer->gameObject());
    // Registered deepest first: the update still runs parents first.
    ASSERT_TRUE(Register(inner));
    ASSERT_TRUE(Register(outer));
    // Without this mark the layout pass has nothing to do for the probe; the second update below,
    // which skips it, has no "layout" line.
    MarkLayout();
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
    Canvas::ForceUpdateCanvases();
    // A phase finishes for all elements before the next begins: both "pre" calls, the layout, both
    // "post" calls, then both "complete" calls, with the parent ahead of its child in each group.
    EXPECT_EQ(Take(), (Journal{"Outer:pre", "Inner:pre", "layout", "Outer:post", "Inner:post",
                               "Outer:complete", "Inner:complete"}));
    EXPECT_TRUE(outer->sawRebuilding && inner->sawRebuilding);
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());

    // The frame's own canvas update runs the same phases.
    Register(inner);
    world.Step();
    EXPECT_EQ(Take(), (Journal{"Inner:pre", "Inner:post", "Inner:complete"}));
}

TEST_F(CanvasUpdateTest, ARegistrationCoversOneUpdate) {
    Element* a = Add("A", canvas);
    // Null is refused with false rather than queued.
    EXPECT_FALSE(CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(nullptr));
    EXPECT_TRUE(Register(a));
    EXPECT_FALSE(Register(a));  // already queued: still one set of calls
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueued(a));
    world.Step();
    EXPECT_EQ(Take(), (Journal{"A:pre", "A:post", "A:complete"}));
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueued(a));
    // The registration was used up by the first step, so a second step without a new one calls
    // nothing.
    world.Step();
    EXPECT_TRUE(Take().empty());

    // Registering again while the update runs (itself, or another element)
    // is for the next update, not this one.
    Element* b = Add("B", canvas);
    // Both registrations return true even though `a` is being updated at that moment: the running
    // update no longer counts as queued. B gets no "post" or "complete" from it, although it was
    // registered before those calls ended.
    a->during = [&](CanvasUpdate phase) {
        if (phase == CanvasUpdate::PostLayout) {
            EXPECT_TRUE(Register(a));
            EXPECT_TRUE(Register(b));
        }
    };
    Register(a);
    world.Step();
    EXPECT_EQ(Take(), (Journal{"A:pre", "A:post", "A:complete"}));
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueued(a));
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueued(b));
    // Left in place, the callback would queue both elements again from the next update.
    a->during = nullptr;
    world.Step();
    EXPECT_EQ(Take(), (Journal{"A:pre", "B:pre", "A:post", "B:post", "A:complete", "B:complete"}));
}

TEST_F(CanvasUpdateTest, UnregisteringDuringAPhaseStopsTheLaterCalls) {
    struct Case {
        const char* name;
        // Which element acts, in which phase, on which one (0 first, 1 second).
        int actor;
        CanvasUpdate phase;
        int target;
        Journal expected;
    };
    // With First as the parent, the undisturbed order is First then Second in each phase. In the
    // first row First acts before Second's "pre", so Second is never called. In the second, First
    // has had its "pre" and loses just "post" and "complete". In the third, First removes itself
    // during "post" and loses "complete", while Second goes on unaffected.
    const Case cases[] = {
        {"the first drops the second before its first call",
         0,
         CanvasUpdate::Prelayout,
         1,
         {"First:pre", "First:post", "First:complete"}},
        {"the second drops the first after its first call",
         1,
         CanvasUpdate::Prelayout,
         0,
         {"First:pre", "Second:pre", "Second:post", "Second:complete"}},
        {"an element drops itself after the layout",
         0,
         CanvasUpdate::PostLayout,
         0,
         {"First:pre", "Second:pre", "First:post", "Second:post", "Second:complete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* host = Node("Host", canvas)->gameObject();
        Element* first = Add("First", host);
        // Second is nested under First so that depth fixes who goes first, whatever the order of
        // registration.
        Element* second = Add("Second", first->gameObject());
        Element* els[] = {first, second};
        // `target` is captured by value, the rest by reference. That holds because the element
        // owning the callback is destroyed at the end of the same iteration.
        els[c.actor]->during = [&, target = els[c.target]](CanvasUpdate phase) {
            if (phase == c.phase)
                CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(target);
        };
        Register(second);
        Register(first);
        world.Step();
        EXPECT_EQ(Take(), c.expected);
        EXPECT_FALSE(CanvasUpdateRegistry::IsQueued(els[c.target]));
        // A second step shows that unregistering during an update leaves nothing queued for the
        // next one.
        world.Step();
        EXPECT_TRUE(Take().empty());
        // Takes both elements along, so the next case starts from the bare canvas.
        DestroyImmediate(host);
    }
}

TEST_F(CanvasUpdateTest, DestroyedElementsAreSkipped) {
    Element* a = Add("A", canvas);
    Element* b = Add("B", a->gameObject());
    Register(a);
    Register(b);
    // Set after registering, so the element is already queued and has to be skipped when the
    // update reaches it. B is still called although it is A's child: the check is made per element
    // and not passed down.
    a->destroyed = true;  // gone before the update
    world.Step();
    EXPECT_EQ(Take(), (Journal{"B:pre", "B:post", "B:complete"}));

    // Gone during the update: no call after that moment.
    a->destroyed = false;
    // A is the parent and runs first, so B is marked before its own "pre" and gets none of the
    // three calls.
    a->during = [&](CanvasUpdate phase) {
        if (phase == CanvasUpdate::Prelayout)
            b->destroyed = true;
    };
    Register(a);
    Register(b);
    world.Step();
    EXPECT_EQ(Take(), (Journal{"A:pre", "A:post", "A:complete"}));
}

TEST_F(CanvasUpdateTest, LayoutMarkedBeforeTheLayoutPassIsDoneInTheSameUpdate) {
    Element* a = Add("A", canvas);
    int nested = 0;
    a->during = [&](CanvasUpdate phase) {
        if (phase == CanvasUpdate::Prelayout) {
            // Prelayout comes before the layout pass, so the mark is picked up by the pass of the
            // same update and "layout" follows "A:pre" directly.
            MarkLayout();
        } else if (phase == CanvasUpdate::PostLayout) {
            // A forced update from inside the phases must not run them again.
            ++nested;
            Canvas::ForceUpdateCanvases();
        }
    };
    Register(a);
    world.Step();
    EXPECT_EQ(Take(), (Journal{"A:pre", "layout", "A:post", "A:complete"}));
    // A forced update that re-entered the phases would call A again and raise this count; one
    // means the nested call returned without running them.
    EXPECT_EQ(nested, 1);
}

TEST(DrivenTracker, RecordsWhichPropertiesOfWhichRectsAreDriven) {
    testing::World world;
    auto* a = GameObject::Create("A")->AddComponent<RectTransform>();
    auto* b = GameObject::Create("B")->AddComponent<RectTransform>();
    DrivenRectTransformTracker tracker;
    EXPECT_TRUE(tracker.empty());
    // The second argument is the rect being driven; with null there the call records nothing and
    // the tracker stays empty.
    tracker.Add(a, nullptr, DrivenTransformProperties::Anchors);  // nothing to drive
    EXPECT_TRUE(tracker.empty());
    // Repeated calls for the same rect add to its flags and do not replace them, so Anchors is
    // still recorded after SizeDeltaX is added.
    tracker.Add(a, a, DrivenTransformProperties::Anchors);
    tracker.Add(a, a, DrivenTransformProperties::SizeDeltaX);
    tracker.Add(a, b, DrivenTransformProperties::AnchoredPositionY);
    EXPECT_TRUE(tracker.Drives(
        a, DrivenTransformProperties::Anchors | DrivenTransformProperties::SizeDeltaX));
    // Drives needs all the asked properties: only the x half of SizeDelta was recorded, so the
    // combined flag is false.
    EXPECT_FALSE(tracker.Drives(a, DrivenTransformProperties::SizeDelta));
    // `a` is the driver in that entry and `b` the driven rect, so the property counts for `b`
    // alone.
    EXPECT_FALSE(tracker.Drives(a, DrivenTransformProperties::AnchoredPositionY));
    EXPECT_TRUE(tracker.Drives(b, DrivenTransformProperties::AnchoredPositionY));
    EXPECT_FALSE(tracker.Drives(b, DrivenTransformProperties::AnchoredPosition));
    tracker.Clear();
    EXPECT_TRUE(tracker.empty());
    EXPECT_FALSE(tracker.Drives(a, DrivenTransformProperties::AnchorMinX));
}

}  // namespace
}  // namespace ge
