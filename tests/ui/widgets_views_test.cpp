// Widget classes and the views bound to them: the callback order, the close
// callback, window widgets, lookups by path, button listeners, child views,
// and the binding rules (two-step construction, rebinding, destruction).

#include "gameengine/core/errors.h"
#include "gameengine/tween/tween.h"
#include "ui/manager/widget_animation.h"
#include "ui/views/hotfixed_view.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace PirnEngine;

// Writes the hooks it receives to the shared journal, so a test can compare their order as one
// list. TakeJournal also empties the list, which lets a test drop the lines of its preparation.
class JournalView : public HotFixedView {
protected:
    void OnBindWidget() override { Journal().push_back("bind"); }
    void OnAwake() override { Journal().push_back("awake"); }
    void OnEnable() override { Journal().push_back("enable"); }
    void OnDisable() override { Journal().push_back("disable"); }
};
class PlainView : public HotFixedBaseView {};
// Derives from PlainView and adds nothing, so the child view test can tell a match on the exact
// class from one that also accepts derived classes.
class DerivedView : public PlainView {};
class OtherView : public HotFixedBaseView {};

// A widget component that is not a Widget.
class BareWidget : public BaseWidget {};

// Goes inside Content, which is why the tests write paths such as Content/Child1. Plain carries no
// widget component and serves the case of a node that exists but cannot be bound.
constexpr const char* kChildren = R"(
    <node name="Child1" layer="5"><rect/><component type="PirnEngine.Widget"/></node>
    <node name="Child2" layer="5"><rect/><component type="PirnEngine.Widget"/></node>
    <node name="Plain" layer="5"><rect/></node>)";

class WidgetsAndViews : public UiWorld {
protected:
    void SetUp() override {
        // The base SetUp has to come first because Widgets hands the path list to the manager it
        // loads.
        UiWorld::SetUp();
        Widgets({{.name = "Page", .type = WidgetType::Normal},
                 {.name = "Popup", .type = WidgetType::Modal},
                 {.name = "Group", .type = WidgetType::Normal, .contentExtra = kChildren}});
    }
};

TEST_F(WidgetsAndViews, AViewHearsWakeOnceEnableEachShowAndDisableEachClose) {
    BaseWidget* w = manager->LoadWidget("Page");
    // Create binds the view at once, so "bind" is noted before the first Show. That Show adds
    // "awake" and "enable", Close adds "disable", and the second Show adds just "enable".
    auto view = HotFixedBaseView::Create<JournalView>(w);
    view->Show();
    view->Close();
    view->Show();
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"bind", "awake", "enable", "disable", "enable"}));
    EXPECT_TRUE(view->activeSelf());
    EXPECT_EQ(view->ui(), w);
    EXPECT_EQ(view->gameObject(), w->gameObject());
}

TEST_F(WidgetsAndViews, ADirectActivationBeforeTheFirstShowWakesTwice) {
    auto view = HotFixedBaseView::Create<JournalView>(manager->LoadWidget("Page"));
    TakeJournal();
    // Activating the object directly gives "awake" and "enable". The first Show afterwards sends
    // "awake" again but no second "enable", since the object is already active. Code that may be
    // activated this way must bear a repeated wake.
    view->gameObject()->SetActive(true);
    view->Show();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"awake", "enable", "awake"}));
}

TEST_F(WidgetsAndViews, ShowAndCloseCallbacks) {
    auto* w = dynamic_cast<Widget*>(manager->LoadWidget("Page"));
    w->OnShowCallback = [] { Journal().push_back("show"); };
    // A close callback takes over the closing: CloseWidget calls it and leaves the object active,
    // so the callback has to finish the job itself.
    w->OnCloseCallback = [w] {
        Journal().push_back("close");
        EXPECT_TRUE(w->gameObject()->activeSelf());
    };
    manager->ShowWidget(w);
    manager->CloseWidget(w);
    EXPECT_TRUE(w->gameObject()->activeSelf()) << "the close callback replaces the deactivation";
    // DoClose deactivates the widget without calling the close callback again, so it can be used
    // from inside that callback. This one writes nothing, hence the single "close" in the journal.
    w->OnCloseCallback = [w] { w->DoClose(); };
    manager->CloseWidget(w);
    EXPECT_FALSE(w->gameObject()->activeSelf());
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"show", "close"}));
}

TEST_F(WidgetsAndViews, CloseOnAnInactiveWidget) {
    BaseWidget* w = manager->LoadWidget("Page");
    // The plain Close starts no tween on a widget that is already inactive, in contrast to the
    // animated form below.
    w->Close();
    EXPECT_FALSE(ge::Tween::IsTweening(w->GetContent()));
    int done = 0;
    w->Close(
        WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, [&done] { ++done; }, 26, 0);
    EXPECT_TRUE(ge::Tween::IsTweening(w->GetContent())) << "the animated close still runs";
    // Half a second is longer than the 0.4 seconds of the animation, so its end and the callback
    // fall within these steps.
    world.StepSeconds(0.5);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(w->gameObject()->activeSelf());
}

TEST_F(WidgetsAndViews, WindowWidgetInit) {
    struct Case {
        const char* what;
        WidgetType type;
        bool canvas;
        bool canvasCamera;
        bool renderByCamera;
        const char* error;
        bool getsUiCamera;
    } cases[] = {
        {"not a window", WidgetType::Normal, false, false, true, nullptr, false},
        {"no canvas", WidgetType::Window, false, false, true,
         "There is not a camera attacted in Win! ", false},
        {"canvas with its camera", WidgetType::Window, true, true, true, nullptr, false},
        {"canvas without a camera", WidgetType::Window, true, false, true, nullptr, true},
        {"not drawn by the camera", WidgetType::Window, true, false, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ge::GameObject* go = ge::GameObject::Create("Win");
        // Init is called by hand on an inactive object, the state in which the manager also hands
        // out fresh widgets.
        go->SetActive(false);
        ge::Camera* own = nullptr;
        ge::Canvas* cv = nullptr;
        if (c.canvas) {
            cv = go->AddComponent<ge::Canvas>();
            if (c.canvasCamera) {
                own = ge::GameObject::Create("OwnCamera")->AddComponent<ge::Camera>();
                cv->SetWorldCamera(own);
            }
        }
        auto* w = go->AddComponent<WindowWidget>();
        w->m_widgetType = c.type;
        w->m_renderByCamera = c.renderByCamera;
        if (c.error) {
            // A window type with no canvas on its object is refused. The comparison covers the
            // whole message, including the space at its end.
            try {
                w->Init();
                ADD_FAILURE() << "no error";
            } catch (const ge::SystemException& e) {
                EXPECT_EQ(e.message(), c.error);
            }
        } else {
            w->Init();
        }
        // A camera the canvas already has is kept. The UI camera is filled in just for a window
        // that is drawn by a camera and has none; with m_renderByCamera off, the canvas stays
        // without one and own is null.
        if (cv)
            EXPECT_EQ(cv->worldCamera(), c.getsUiCamera ? camera : own);
        ge::DestroyImmediate(go);
    }
}

TEST_F(WidgetsAndViews, LookupsByPath) {
    BaseWidget* w = manager->LoadWidget("Page");
    EXPECT_TRUE(w->FindChild<ge::Button>("Content/BtnClose"));
    // FindChild tells two cases apart: a node that lacks the component gives null, while a path
    // that leads nowhere throws.
    EXPECT_EQ(w->FindChild<ge::Button>("Content"), nullptr);
    EXPECT_THROW(w->FindChild<ge::Button>("Content/Nothing"), ge::NullReferenceException);

    auto view = HotFixedBaseView::Create<PlainView>(w);
    EXPECT_EQ(view->SetText("Content/BtnClose/Text", "OK")->text(), "OK");
    try {
        // The view's lookups are stricter than the widget's: the node Content exists but has no
        // button, and FindButton throws where FindChild returned null.
        view->FindButton("Content");
        FAIL();
    } catch (const ge::NullReferenceException& e) {
        EXPECT_EQ(e.message(), "Component: Content is not exists!");
    }
    EXPECT_THROW(view->FindText("Content/Nothing"), ge::NullReferenceException);
}

TEST_F(WidgetsAndViews, ButtonListeners) {
    auto view = HotFixedBaseView::Create<PlainView>(manager->LoadWidget("Page"));
    int first = 0, second = 0;
    ge::Button* b = view->AddButtonListener("Content/BtnClose", [&first] { ++first; });
    view->AddButtonListener("Content/BtnClose", [&second] { ++second; });
    // Added listeners pile up, so one click runs both and each counter stands at 1.
    b->onClick().Invoke();
    EXPECT_EQ(first + second, 2);
    // Setting a listener replaces those already there. After the two calls just the last one is
    // left, so the next click raises second to 2 while first stays at 1.
    view->SetButtonListener("Content/BtnClose", [&first] { ++first; });
    view->SetButtonListener("Content/BtnClose", [&second] { ++second; });
    b->onClick().Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(b->onClick().listenerCount(), 1u);
}

TEST_F(WidgetsAndViews, BindingRules) {
    PlainView unbound;
    // Showing, closing or destroying a view that has no widget does nothing and throws nothing, so
    // callers need not ask bound() beforehand.
    unbound.Show();
    unbound.Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER, 0.4f, 27, 0);
    unbound.Close();
    unbound.Destroy();
    EXPECT_FALSE(unbound.bound());
    try {
        unbound.BindWidget(nullptr);
        FAIL();
    } catch (const ge::ArgumentNullException& e) {
        EXPECT_EQ(e.paramName(), "Widget");
    }
    auto* bare = ge::GameObject::Create("Bare")->AddComponent<BareWidget>();
    // The casts give both entries the same type, which a braced list in a range loop needs. One is
    // null and the other is a widget component of the wrong class, and both end in the same error.
    for (BaseWidget* w : {static_cast<BaseWidget*>(nullptr), static_cast<BaseWidget*>(bare)}) {
        JournalView v;
        try {
            v.BindWidget(w);
            ADD_FAILURE();
        } catch (const ge::SystemException& e) {
            EXPECT_EQ(e.message(), "Binding view is null or is not a Widget!");
        }
    }
}

// A view bound to a second widget, or destroyed, leaves no callback behind.
TEST_F(WidgetsAndViews, RebindingAndDestroyingAViewTakeItsCallbacksOff) {
    auto* first = dynamic_cast<Widget*>(manager->LoadWidget("Page"));
    auto* second = dynamic_cast<Widget*>(manager->LoadWidget("Popup"));
    auto view = HotFixedBaseView::Create<JournalView>(first);
    // Binding again first takes the view's callbacks off the old widget. Otherwise showing the
    // first widget would still reach a view that now belongs to the second.
    view->BindWidget(second);
    EXPECT_FALSE(first->OnAwakeCallback);
    EXPECT_FALSE(first->OnEnableCallback);
    EXPECT_FALSE(first->OnDisableCallback);
    EXPECT_TRUE(second->OnEnableCallback);

    // Another view on the first widget keeps its callbacks when this one goes.
    auto other = HotFixedBaseView::Create<JournalView>(first);
    // Destroying the view must clear the callbacks of the widget it is bound to now, and no
    // others: the first widget has meanwhile been taken by another view.
    view.reset();
    EXPECT_FALSE(second->OnEnableCallback);
    EXPECT_TRUE(first->OnEnableCallback);
    // Drops the "bind" lines, so that what follows shows just the hooks set off by showing and
    // closing.
    TakeJournal();
    manager->ShowWidget(second);
    manager->CloseWidget(second);
    EXPECT_TRUE(TakeJournal().empty());
    manager->ShowWidget(first);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"awake", "enable"}));
}

TEST_F(WidgetsAndViews, AnimatedViewShowAndClosePassTheirCallbackOn) {
    auto view = HotFixedBaseView::Create<PlainView>(manager->LoadWidget("Page"));
    int done = 0;
    view->Show(WidgetAnimationType::ANIMATION_SHOW_SCALED_FROM_ZERO, 0.2f, 27, 0);
    // Each wait of 0.3 seconds outlasts the 0.2 seconds of the animation before it, so one
    // animation has ended before the next begins.
    world.StepSeconds(0.3);
    view->Close(
        WidgetAnimationType::ANIMATION_CLOSE_SCALED_TO_ZERO, 0.2f, [&done] { ++done; }, 26, 0);
    world.StepSeconds(0.3);
    EXPECT_EQ(done, 1);
    // The animated Show also has a form with a callback; the count goes from 1 to 2 when it ends.
    view->Show(
        WidgetAnimationType::ANIMATION_SHOW_SCALED_FROM_ZERO, 0.2f, [&done] { ++done; }, 27, 0);
    world.StepSeconds(0.3);
    EXPECT_EQ(done, 2);
}

TEST_F(WidgetsAndViews, ChildViewsByTag) {
    auto group = HotFixedBaseView::Create<HotfixGroupView>(manager->LoadWidget("Group"));
    // An empty tag lets the group choose one from its running number: this first view gets "0",
    // and the view made for Content/Child1 gets "1".
    auto* derived = group->PreloadChildView<DerivedView>("Content/Child2", "");
    // Only the exact class counts: a derived view is not taken for its base.
    PlainView* first = group->GetChildView<PlainView>("Content/Child1");
    EXPECT_NE(static_cast<HotFixedBaseView*>(first), static_cast<HotFixedBaseView*>(derived));
    // Asking again without a tag returns the stored view of that class and adds nothing to the
    // list.
    EXPECT_EQ(group->GetChildView<PlainView>("Content/Child1"), first);
    EXPECT_EQ(group->GetChildView<DerivedView>("Content/Child2"), derived);
    ASSERT_EQ(group->children.size(), 2u);
    EXPECT_EQ(group->children[0].first, "0");
    EXPECT_EQ(group->children[1].first, "1");
    // A tag that is not stored yet makes a new view, even though a view of the same class already
    // exists under "1". That brings the count to 3.
    EXPECT_NE(group->GetChildView<PlainView>("Content/Child2", "plain"), nullptr);
    EXPECT_EQ(group->children.size(), 3u);
    // A tag holding another class gives null and makes nothing.
    EXPECT_EQ(group->GetChildView<OtherView>("Content/Child1", "plain"), nullptr);
    EXPECT_EQ(group->children.size(), 3u);
    // A stored tag is replaced.
    group->PreloadChildView<OtherView>("Content/Child1", "plain");
    EXPECT_NE(group->GetChildView<OtherView>("Content/Child1", "plain"), nullptr);
    EXPECT_EQ(group->children.size(), 3u);

    try {
        group->PreloadChildView<PlainView>("", "");
        FAIL();
    } catch (const ge::ArgumentNullException& e) {
        EXPECT_EQ(e.paramName(), "childComponentPath");
    }
    try {
        // This node exists but has no widget, which gives the error with the path in it. A node
        // that does not exist fails earlier, with the null reference error checked below.
        group->GetChildView<PlainView>("Content/Plain", "x");
        FAIL();
    } catch (const ge::SystemException& e) {
        EXPECT_EQ(e.message(), "Widget name: Content/Plain is not found!");
    }
    EXPECT_THROW(group->GetChildView<PlainView>("Content/None", "y"), ge::NullReferenceException);

    // The handles are taken before Destroy, because first and its widget may not be used after it.
    ge::Handle<BaseWidget> child1(first->ui()), own(group->ui());
    // Destroying the group empties its list of child views, destroys its own widget along with the
    // child's, and drops the name from the manager's registry.
    group->Destroy();
    EXPECT_TRUE(group->children.empty());
    EXPECT_FALSE(child1);
    EXPECT_FALSE(own);
    EXPECT_FALSE(manager->IsRegistered("Group"));
}

}  // namespace
}  // namespace uitest
