// Showing and closing widgets: placement by type, the modal lists and the
// mask, the ten named animations, and the safe forms around destroyed and
// reopened widgets.

#include <cmath>

#include "gameengine/core/errors.h"
#include "gameengine/tween/tween.h"
#include "ui/manager/widget_animation.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace PirnEngine;

// Each test drives the manager through widgets picked by name, moves simulated time on with world,
// and reads the outcome from sibling order, active flags, the modal list and the mask's alpha. The
// modal types come first because most rules tested here concern their shared mask.
class ShowClose : public UiWorld {
protected:
    void SetUp() override {
        UiWorld::SetUp();
        Widgets({{.name = "A", .type = WidgetType::Modal},
                 {.name = "B", .type = WidgetType::Modal},
                 {.name = "C", .type = WidgetType::Modal},
                 {.name = "Free", .type = WidgetType::ModalNoMask},
                 {.name = "Page", .type = WidgetType::Normal},
                 {.name = "Page2", .type = WidgetType::Normal},
                 {.name = "Bar", .type = WidgetType::Fixed}});
    }
    // Used both to load a widget and to fetch it again: the tests call it repeatedly for one name
    // and expect the same live widget back, with its state kept.
    BaseWidget* W(const char* name) { return manager->LoadWidget(name); }
    // Joins the names in list order, so "A B" means A was listed before B. A null entry becomes
    // "dead" instead of being skipped, which makes a stale entry fail the comparison.
    std::string Modal() {
        std::string out;
        for (BaseWidget* w : manager->modalWidgets())
            out += (out.empty() ? "" : " ") + (w ? w->gameObject()->name() : "dead");
        return out;
    }
};

// The worked placements of the modal root's children, back to front.
TEST_F(ShowClose, ModalPlacementFollowsTheWorkedExamples) {
    // One call and the state expected right after it: children is the modal root's order from back
    // to front, listed is the text from Modal().
    struct Step {
        char action;  // 's' show, 'c' close
        const char* widget;
        const char* children;
        const char* listed;
    };
    // In the first show of each run the mask comes in from outside the root and lands two places
    // below the widget, as in "mask B A". Once it is inside, a show puts it directly beneath, as
    // in "A mask B". A closed widget drops behind those still listed: closing C turns "A B mask C"
    // into "mask C A B".
    const std::vector<std::vector<Step>> runs = {
        {{'s', "A", "mask B A", "A"},
         {'s', "B", "A mask B", "A B"},
         {'c', "B", "mask B A", "A"},
         {'c', "A", "A mask B", ""}},
        {{'s', "A", "B mask C A", "A"},
         {'s', "B", "C A mask B", "A B"},
         {'s', "C", "A B mask C", "A B C"},
         {'c', "C", "mask C A B", "A B"}},
    };
    for (size_t run = 0; run < runs.size(); ++run) {
        SCOPED_TRACE(run);
        manager->ClearAll("");
        // The order of loading matters, because widgets that were never shown still take up places
        // among the children. C is therefore loaded only for the run whose expected orders include
        // it.
        W("A");
        W("B");
        if (run == 1)
            W("C");
        // The mask starts outside the modal root.
        mask->maskTransform->SetParent(manager->uiRoot.get(), true);
        for (const Step& s : runs[run]) {
            SCOPED_TRACE(std::string(1, s.action) + s.widget);
            if (s.action == 's')
                manager->ShowWidget(W(s.widget));
            else
                manager->CloseWidget(W(s.widget));
            EXPECT_EQ(ModalChildren(), s.children);
            EXPECT_EQ(Modal(), s.listed);
            EXPECT_EQ(W(s.widget)->gameObject()->activeSelf(), s.action == 's');
        }
        // Closing deactivates the widget at once, but the mask needs time to fade. Run 0 ends with
        // nothing listed, so its mask must be gone; run 1 still lists A and B, so its mask must
        // remain.
        world.StepSeconds(0.4);
        EXPECT_EQ(MaskActive(), run == 1) << "the last close fades the mask out";
    }
}

// A fade-in starts at 0.2 and ends at 0.8, and a fade-out ends at 0 and then deactivates the mask.
// The checks at 0.15 s and 0.35 s catch each fade once under way and once finished.
TEST_F(ShowClose, TheMaskFadesInAndOut) {
    manager->ShowWidget(W("A"));
    EXPECT_TRUE(MaskActive());
    EXPECT_FLOAT_EQ(MaskAlpha(), 0.2f);
    world.StepSeconds(0.15);
    EXPECT_GT(MaskAlpha(), 0.2f);
    EXPECT_LT(MaskAlpha(), 0.8f);
    world.StepSeconds(0.2);
    EXPECT_FLOAT_EQ(MaskAlpha(), 0.8f);

    // A second modal widget fades from where the mask is.
    manager->ShowWidget(W("B"));
    EXPECT_FLOAT_EQ(MaskAlpha(), 0.8f);

    // The widgets and their list entries go immediately; only the mask lingers, still active while
    // its alpha falls.
    manager->CloseAllModalWidgets();
    EXPECT_EQ(Modal(), "");
    EXPECT_FALSE(W("A")->gameObject()->activeSelf());
    EXPECT_FALSE(W("B")->gameObject()->activeSelf());
    world.StepSeconds(0.15);
    EXPECT_TRUE(MaskActive());
    EXPECT_LT(MaskAlpha(), 0.8f);
    world.StepSeconds(0.2);
    EXPECT_FLOAT_EQ(MaskAlpha(), 0.0f);
    EXPECT_FALSE(MaskActive());

    // Shown again while hiding: the hide finishes first, then it fades in from 0.2.
    manager->ShowWidget(W("A"));
    world.StepSeconds(0.4);
    manager->CloseWidget(W("A"));
    // At 0.1 s the fade-out is still running, so the next show meets a half-hidden mask. Alpha
    // must read exactly 0.2 afterwards, not the value the fade had reached.
    world.StepSeconds(0.1);
    manager->ShowWidget(W("A"));
    EXPECT_TRUE(MaskActive());
    EXPECT_FLOAT_EQ(MaskAlpha(), 0.2f);
}

TEST_F(ShowClose, NormalFixedAndModalNoMaskWidgets) {
    BaseWidget* page = W("Page");
    BaseWidget* page2 = W("Page2");
    BaseWidget* bar = W("Bar");
    // Page was loaded before Page2, so being the last sibling shows that the call moved it to the
    // front.
    manager->ShowWidget(page);
    EXPECT_EQ(page->transform()->GetSiblingIndex(), normalRoot->childCount() - 1);
    manager->ShowWidget(bar);
    EXPECT_EQ(page->transform()->GetSiblingIndex(), normalRoot->childCount() - 1)
        << "a fixed widget keeps its place";
    // Page is still open here. Showing it again after Page2 checks that a repeated show also
    // brings a widget to the front.
    manager->ShowWidget(page2);
    manager->ShowWidget(page);
    EXPECT_EQ(page->transform()->GetSiblingIndex(), normalRoot->childCount() - 1);
    manager->CloseWidget(page);
    manager->CloseWidget(bar);
    EXPECT_FALSE(page->gameObject()->activeSelf());
    EXPECT_FALSE(bar->gameObject()->activeSelf());

    BaseWidget* free = W("Free");
    manager->ShowWidget(free);
    EXPECT_TRUE(free->gameObject()->activeSelf());
    // This type has a list of its own and does not bring up the mask, which is why closing all
    // modal widgets passes it by.
    EXPECT_FALSE(MaskActive());
    EXPECT_EQ(manager->modalNoMaskWidgets().size(), 1u);
    manager->CloseAllModalWidgets();
    EXPECT_TRUE(free->gameObject()->activeSelf()) << "CloseAllModalWidgets leaves it open";
    manager->CloseWidget(free);
    EXPECT_FALSE(free->gameObject()->activeSelf());
    // Closing sends the widget behind its siblings, to index 0.
    EXPECT_EQ(free->transform()->GetSiblingIndex(), 0);
    manager->CloseWidget(free);  // not listed: nothing
    EXPECT_TRUE(manager->modalNoMaskWidgets().empty());
}

TEST_F(ShowClose, ModalCloseEdgeCases) {
    // Nothing listed: the widget is not closed but the mask hides.
    BaseWidget* a = W("A");
    // Activated by hand, the widget looks open without being listed. This shows that a close goes
    // by the list and not by the active flag.
    a->gameObject()->SetActive(true);
    maskImage->gameObject()->SetActive(true);
    manager->CloseWidget(a);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    world.StepSeconds(0.4);
    EXPECT_FALSE(MaskActive());

    // Not listed while others are: nothing changes, not even the mask.
    manager->ShowWidget(W("B"));
    world.StepSeconds(0.4);
    manager->CloseWidget(a);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_EQ(Modal(), "B");
    EXPECT_FLOAT_EQ(MaskAlpha(), 0.8f);

    // Showing a listed widget again keeps one entry.
    manager->ShowWidget(W("B"));
    EXPECT_EQ(Modal(), "B");
    // One close must empty the list; a duplicate entry from the second show would leave "B"
    // behind.
    manager->CloseWidget(W("B"));
    EXPECT_EQ(Modal(), "");

    // A widget type outside the five: logged, unchanged.
    BaseWidget* page = W("Page");
    // Active beforehand, so that a close which wrongly took effect would be visible in the flag.
    page->gameObject()->SetActive(true);
    page->m_widgetType = static_cast<WidgetType>(9);
    manager->CloseWidget(page);
    EXPECT_TRUE(page->gameObject()->activeSelf());
}

// Unloading or destroying an open modal widget takes it out of the lists,
// so a later close never reaches a destroyed widget.
TEST_F(ShowClose, UnloadedOrDestroyedModalWidgetsLeaveTheLists) {
    // Each way of removing A is a lambda without captures, since remove is a plain function
    // pointer; the manager and the widget therefore arrive as arguments. ClearAll is given "B" as
    // the widget to keep.
    struct Case {
        const char* how;
        void (*remove)(UIManager&, BaseWidget*);
    } cases[] = {
        {"UnloadWidget", [](UIManager& m, BaseWidget*) { m.UnloadWidget("A"); }},
        {"DestroyWidget", [](UIManager& m, BaseWidget* a) { m.DestroyWidget(a); }},
        {"ClearAll", [](UIManager& m, BaseWidget*) { m.ClearAll("B"); }},
        {"destroyed directly",
         [](UIManager&, BaseWidget* a) { ge::DestroyImmediate(a->gameObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        manager->ClearAll("");
        manager->ShowWidget(W("A"));
        manager->ShowWidget(W("B"));
        // Handles test false once their object is destroyed, so they can be checked after the
        // removal, where a raw pointer to A would dangle.
        ge::Handle<BaseWidget> a(W("A"));
        ge::Handle<BaseWidget> b(W("B"));
        c.remove(*manager, a.get());
        world.Step();
        EXPECT_FALSE(a);
        // An assertion that stops the test, because b is dereferenced from here on.
        ASSERT_TRUE(b);
        // B is above the mask, which now lies just under it.
        EXPECT_EQ(mask->maskTransform->GetSiblingIndex() + 1, b->transform()->GetSiblingIndex());
        manager->CloseWidget(b.get());
        EXPECT_FALSE(b->gameObject()->activeSelf());
        // With C open, closing all has a fresh entry to walk. If A were still listed, this walk
        // would reach a destroyed widget, and the mask might not fade out.
        manager->ShowWidget(W("C"));
        manager->CloseAllModalWidgets();
        world.StepSeconds(0.4);
        EXPECT_FALSE(MaskActive());
    }
}

struct AnimationCase {
    const char* name;
    bool show;
    // The content right after the call: position on the moved axis, or scale.
    int axis;  // 0 x, 1 y, 2 scale
    // Shows are compared with this value; closes are compared with the resting value worked out in
    // the test. A move starts at half the content plus half the canvas, 1160 vertically and 840
    // horizontally, so centred content just clears the edge: 1160 - 200 = 960, half of 1920.
    float start;
};

// Content 600 x 400 on a canvas of 1080 x 1920.
const AnimationCase kAnimations[] = {
    {"ANIMATION_SHOW_SCALED_FROM_ZERO", true, 2, 0},
    {"ANIMATION_SHOW_MOVE_FROM_UPPER", true, 1, 0.5f * (400 + 1920)},
    {"ANIMATION_SHOW_MOVE_FROM_BOTTOM", true, 1, -0.5f * (400 + 1920)},
    {"ANIMATION_SHOW_MOVE_FROM_LEFT", true, 0, -0.5f * (600 + 1080)},
    {"ANIMATION_SHOW_MOVE_FROM_RIGHT", true, 0, 0.5f * (600 + 1080)},
    {"ANIMATION_CLOSE_SCALED_TO_ZERO", false, 2, 1},
    {"ANIMATION_CLOSE_MOVE_TO_UPPER", false, 1, 0},
    {"ANIMATION_CLOSE_MOVE_TO_BOTTOM", false, 1, 0},
    {"ANIMATION_CLOSE_MOVE_TO_LEFT", false, 0, 0},
    {"ANIMATION_CLOSE_MOVE_TO_RIGHT", false, 0, 0},
};

// Reads x alone for scale; the test compares the whole scale vector once the animation has ended.
float Read(ge::RectTransform* content, int axis) {
    if (axis == 2)
        return content->localScale().x;
    return axis == 0 ? content->localPosition().x : content->localPosition().y;
}

TEST_F(ShowClose, EachNamedAnimationEndsWhereItShould) {
    for (const AnimationCase& c : kAnimations) {
        SCOPED_TRACE(c.name);
        BaseWidget* w = W("A");
        ge::RectTransform* content = w->GetContent();
        // A resting y of 40 tells a move that returns to the content's own position from one that
        // merely ends at 0.
        content->SetLocalPosition({0, 40, 0});
        // A close needs a listed widget to work on, so it is first shown without animation.
        if (!c.show)
            manager->ShowWidget(w);
        int done = 0;
        ge::Action<> onDone = [&done] { ++done; };
        const float rest = c.axis == 1 ? 40.0f : c.axis == 0 ? 0.0f : 1.0f;
        if (c.show)
            manager->ShowWidget(w, c.name, 0.4f, 27, 0, onDone);
        else
            w->Close(c.name, 0.4f, onDone, 26, 0);
        EXPECT_NEAR(Read(content, c.axis), c.show ? c.start : rest, 1e-3) << "at once";
        EXPECT_TRUE(w->gameObject()->activeSelf());
        // Halfway through 0.4 s the content must be away from rest, while the callback, the active
        // flag and the list have not changed yet.
        world.StepSeconds(0.2);
        EXPECT_GT(std::fabs(Read(content, c.axis) - rest), 1e-3) << "moving";
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(w->gameObject()->activeSelf()) << "a close leaves it open until its end";
        EXPECT_EQ(Modal(), "A");
        // This brings the total to 0.45 s, just past the end, when the callback must have run
        // exactly once.
        world.StepSeconds(0.25);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(w->gameObject()->activeSelf(), c.show);
        EXPECT_EQ(Modal(), c.show ? "A" : "");
        // Closing puts the content back where it rests.
        EXPECT_NEAR(Read(content, c.axis), rest, 1e-3);
        EXPECT_EQ(content->localScale(), ge::Vector3::one());
        // Leaves A closed for the next case, which matters after a show.
        manager->CloseWidget(w);
    }
}

TEST_F(ShowClose, AMoveWaitsOffScreenForItsDelay) {
    BaseWidget* w = W("A");
    // The last argument is the delay. At 0.15 s the content still waits at -840, at 0.25 s it has
    // begun to move, and at 0.65 s it is past the end at 0.2 + 0.4 = 0.6 s.
    w->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_LEFT, 0.4f, nullptr, 27, 0.2f);
    const float off = -0.5f * (600 + 1080);
    world.StepSeconds(0.15);
    EXPECT_FLOAT_EQ(w->GetContent()->localPosition().x, off);
    world.StepSeconds(0.1);
    EXPECT_GT(w->GetContent()->localPosition().x, off);
    world.StepSeconds(0.4);
    EXPECT_FLOAT_EQ(w->GetContent()->localPosition().x, 0);
}

TEST_F(ShowClose, UnknownAnimationNames) {
    BaseWidget* w = W("A");
    // Caught by hand rather than with EXPECT_THROW so that the message can be compared; FAIL is
    // reached only if nothing was thrown.
    try {
        manager->ShowWidget(w, "ANIMATION_SPIN", 0.4f, 27, 0, nullptr);
        FAIL();
    } catch (const ge::SystemException& e) {
        EXPECT_EQ(e.message(),
                  "UIManager : UI Animation Action: ANIMATION_SPIN is not registered!");
    }
    EXPECT_TRUE(w->gameObject()->activeSelf()) << "shown before the name is looked up";
    EXPECT_THROW(manager->CloseWidget(w, "ANIMATION_SPIN", 0.4f, 27, 0, nullptr),
                 ge::SystemException);
    EXPECT_TRUE(w->gameObject()->activeSelf()) << "a close fails before anything changes";
}

// A popup reopened while its close animation still runs ends up shown.
TEST_F(ShowClose, ReopeningDuringTheCloseAnimationShowsThePopup) {
    BaseWidget* w = W("A");
    w->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER, 0.4f, nullptr, 27, 0);
    world.StepSeconds(0.5);
    w->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr, 26, 0);
    // Stops halfway through the close, with 0.2 s of it left to run.
    world.StepSeconds(0.2);
    w->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER, 0.4f, nullptr, 27, 0);
    // Long enough for the new show to end and for the interrupted close to have reached its end
    // too. If that close were still alive, it would have deactivated the widget by now.
    world.StepSeconds(0.5);
    EXPECT_TRUE(w->gameObject()->activeSelf());
    EXPECT_EQ(Modal(), "A");
    EXPECT_TRUE(MaskActive());
    EXPECT_FLOAT_EQ(w->GetContent()->localPosition().y, 0);
}

}  // namespace
}  // namespace uitest
