// The pre-level popup as the map opens it: its booster slots by level, the
// coins each tap moves, the tutorial and shop it wakes, the analytics it
// sends, and the hand-over to the level behind the loading curtain.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>

#include "framework/modules/module.h"
#include "game/start/start_module.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/rect_transform.h"
#include "start_popup_fixture.h"
#include "ui/manager/ui_manager.h"

namespace popuptest {
namespace {

// Posts a wake event for a popup module, taps its nodes by path, then compares what the nodes
// show, the coin balance and the recorded events with expected text. Table rows run one after
// another in the same scene, so coins, recorded events and the analytics log carry over. A row
// therefore sets its own coins where they matter, closes the popup and drains the events before
// the next one. Callbacks must be copied out of a recorded event before the draining, because
// draining destroys the events.
constexpr const char* kView = "Engine/UIRoot/ModalRoot/StartClearView";

// Reaches into the StartClear view only. Tests that open another module's popup spell out the full
// path themselves.
std::string Path(const std::string& sub) {
    return std::string(kView) + "/" + sub;
}

// Open takes any popup module, but Slot, Raised and most steps of Do work on the StartClear view.
class StartPopup : public PopupWorld {
protected:
    // The module name also gives the view name, so "StartBoss" is awaited at
    // StartBossView/Content. The wait includes the slide-in, so taps after this call land on
    // settled nodes.
    void Open(int level, int stars = 0, const std::string& module = "StartClear") {
        EventMessagePtr m = Wake(module);
        (*m)["level"] = level;
        (*m)["starsCount"] = stars;
        Post(m);
        WaitShown(std::string("Engine/UIRoot/ModalRoot/") + module + "View/Content");
    }
    // "lock Level 20", "free Free", "cost 50", with " chosen" when the mark
    // shows and " off" when the slot cannot be tapped.
    std::string Slot(int index) const {
        // The lock is tested first, so a locked slot reads as "lock" whatever its price nodes
        // show. The suffixes are added in a fixed order, " chosen" before " off", and the expected
        // strings depend on that order.
        const std::string slot = Path(ge::Format("Content/Prop/Prop{0}", index));
        std::string state;
        if (ui.IsActive(slot + "/lock")) {
            state = "lock " + ui.TextOf(slot + "/lock/Text");
        } else if (ui.IsActive(slot + "/SpendFree")) {
            // The word comes from the price label, not from the SpendFree node: "free Free" means
            // that SpendFree is shown and the label itself reads "Free".
            state = "free " + ui.TextOf(slot + "/SpendCost/Text");
        } else {
            state = "cost " + ui.TextOf(slot + "/SpendCost/Text");
        }
        if (ui.IsActive(slot + "/choice"))
            state += " chosen";
        if (!ui.Find(slot)->GetComponent<ge::Button>()->interactable())
            state += " off";
        return state;
    }
    // The slot draws above the tutorial overlay.
    bool Raised(int index) const {
        // All the conditions must hold together: a canvas on the slot itself, its own sorting
        // switched on at order 24, and a raycaster on the same node.
        ge::GameObject* slot = ui.Find(Path(ge::Format("Content/Prop/Prop{0}", index)));
        ge::Canvas* canvas = slot->GetComponent<ge::Canvas>();
        return canvas && canvas->overrideSorting() && canvas->sortingOrder() == 24 &&
               slot->GetComponent<ge::GraphicRaycaster>();
    }
    // Steps are plain strings so that a table row can list a whole play-through as data. An
    // unknown name fails the test, but FAIL returns from this helper only, so the caller carries
    // on.
    void Do(const std::string& step) {
        if (step == "add5") {
            Tap(Path("Content/Prop/Prop0"));
        } else if (step == "super") {
            Tap(Path("Content/Prop/Prop1"));
        } else if (step == "close") {
            Tap(Path("Content/Close"));
        } else if (step == "close-twice") {
            DoubleTap(Path("Content/Close"));
        } else if (step == "escape") {
            // The map's back key, heard before the close's own sleep is out.
            HotfixedObject::PostSync(
                HotfixedObject::CreateModuleSleepEvent("StartClear", "key_escape"));
            world.Step(2);
        } else if (step == "reopen") {
            // Lets the previous close finish its slide before the popup is woken again.
            world.StepSeconds(0.6);
            Post(Wake("StartClear"));  // no "level": the popup as it was
            WaitShown(Path("Content"));
        } else if (step == "start") {
            Tap(Path("Content/Start"));
        } else {
            FAIL() << step;
        }
    }
    // Reads the whole log afresh on each call, so the result grows through a test. A caller that
    // wants one row's entries has to remember the earlier count and skip that many.
    std::vector<std::string> ItemAnalytics() {
        std::vector<std::string> items;
        for (const std::string& call : Analytics())
            if (call.find("item_") != std::string::npos)
                items.push_back(call);
        return items;
    }
};

TEST_F(StartPopup, SlotsPricesAndTutorialsFollowTheLevel) {
    struct Row {
        int level;
        std::string add5, superEmit;
        std::vector<std::string> guide;
        bool add5Raised, superRaised;
    };
    // The levels sit on both sides of each unlock. Super emit is locked at 9, free with its
    // tutorial at 10 and costs 50 by 19; add 5 does the same at 19, 20 and 21. A slot is raised
    // only in the row where its tutorial is woken.
    const Row rows[] = {
        {9, "lock Level 20 off", "lock Level 10 off", {}, false, false},
        {10, "lock Level 20 off", "free Free", {"Guide wake start.superEmit"}, false, true},
        {19, "lock Level 20 off", "cost 50", {}, false, false},
        {20, "free Free", "cost 50", {"Guide wake start.add5"}, true, false},
        {21, "cost 50", "cost 50", {}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        Open(row.level);
        EXPECT_EQ(Slot(0), row.add5);
        EXPECT_EQ(Slot(1), row.superEmit);
        EXPECT_EQ(TakeSent(), row.guide);
        EXPECT_EQ(Raised(0), row.add5Raised);
        EXPECT_EQ(Raised(1), row.superRaised);
        EXPECT_EQ(ui.TextOf(Path("Content/Title/Text")), std::to_string(row.level));
        Do("close");
        world.StepSeconds(0.6);
        // Drops whatever closing sent, so the next row's comparison holds only what its own
        // opening sends.
        TakeSent();
    }
    // A locked slot takes no tap.
    Open(9);
    // With 500 coins either booster could be paid for, so an unchanged balance shows that the lock
    // refused the tap, not a lack of money. The empty event list below also rules out a wake of
    // the shop.
    SetCoins(500);
    Do("add5");
    Do("super");
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(Slot(0), "lock Level 20 off");
    EXPECT_EQ(TakeSent(), std::vector<std::string>{});
}

TEST_F(StartPopup, StarsAndTitleLayout) {
    for (int stars : {0, 2, 3}) {
        // Alternates a one-digit and a three-digit level, so the layout is checked with a narrow
        // and a wide number.
        Open(stars == 3 ? 123 : 7, stars);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ui.IsActive(Path(ge::Format("Content/Stars/Stars{0}", i))), i < stars)
                << stars << " stars, star " << i;
        // Picture and number side by side, 18 units apart, centred as a pair.
        auto* image = ui.Find(Path("Content/Title/Title"))->GetComponent<ge::RectTransform>();
        auto* text = ui.Find(Path("Content/Title/Text"))->GetComponent<ge::RectTransform>();
        // Edges are taken as the position plus or minus half the width, which holds for a centred
        // pivot. With a picture 100 wide and a number 40 wide, the pair spans 158 units: the
        // picture runs from -79 to 21 and the number from 39 to 79. The gap is 18 and the outer
        // edges mirror each other around zero.
        const float imageRight = image->localPosition().x + image->rect().width / 2;
        const float textLeft = text->localPosition().x - text->rect().width / 2;
        EXPECT_NEAR(textLeft - imageRight, 18.0f, 0.01f);
        EXPECT_NEAR(image->localPosition().x - image->rect().width / 2,
                    -(text->localPosition().x + text->rect().width / 2), 0.01f);
        Do("close");
        world.StepSeconds(0.6);
    }
}

TEST_F(StartPopup, CoinsMoveWithEachChoiceAndOnlyPaidBoostersAreReported) {
    struct Row {
        const char* name;
        int level, coins;
        std::vector<std::string> steps;
        int coinsAfter;
        std::string add5, superEmit;  // the slots before the last step closes them
        std::vector<std::string> sent;
        std::vector<std::string> items;
    };
    const std::vector<std::string> none;
    // A booster costs 50, so 120 coins drop to 20 with both chosen, and 49 are one too few and
    // wake the shop instead. Empty slot strings mean that the slots are not compared, because the
    // last step closes the popup. A free booster moves no coins and leaves no item entry, even
    // beside a paid one.
    const Row rows[] = {
        {"both chosen", 21, 120, {"add5", "super"}, 20, "cost 50 chosen", "cost 50 chosen", {}, {}},
        {"chosen then unchosen", 21, 120, {"add5", "add5"}, 120, "cost 50", "cost 50", {}, {}},
        {"too few coins", 21, 49, {"super"}, 49, "cost 50", "cost 50", {"Shop wake coin"}, {}},
        {"close gives back", 21, 120, {"add5", "super", "close"}, 120, "", "", {}, {}},
        {"start keeps",
         21,
         120,
         {"add5", "super", "start"},
         20,
         "",
         "",
         {"Game load 21", "Loading wake"},
         {"__buy item_add5 1 50.0", "_use item_add5 1 50.0", "__buy item_superemit 1 50.0",
          "_use item_superemit 1 50.0"}},
        {"free at the add-5 tutorial",
         20,
         0,
         {"add5", "start"},
         0,
         "",
         "",
         {"Guide wake start.add5", "Guide sleep", "Game load 20", "Loading wake"},
         {}},
        {"free at the super-emit tutorial",
         10,
         0,
         {"super", "start"},
         0,
         "",
         "",
         {"Guide wake start.superEmit", "Guide sleep", "Game load 10", "Loading wake"},
         {}},
        {"free add 5 beside a paid super emit",
         20,
         100,
         {"add5", "super", "start"},
         50,
         "",
         "",
         {"Guide wake start.add5", "Guide sleep", "Game load 20", "Loading wake"},
         {"__buy item_superemit 1 50.0", "_use item_superemit 1 50.0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The log still holds the entries of earlier rows; this count marks where the current
        // row's entries begin.
        const size_t itemsBefore = ItemAnalytics().size();
        SetCoins(row.coins);
        Open(row.level);
        for (const std::string& step : row.steps)
            Do(step);
        ge::Action<> handOver;
        // Find returns a pointer into the recorded events, which TakeSent clears further down, so
        // the callback is copied out here. It stays empty in rows that never press start, and the
        // cleanup uses that to choose its path.
        if (const Sent* loading = Find("Loading", ModuleEventType::WAKEUP))
            handOver = Callback(*loading, "showCompleteCallback");
        EXPECT_EQ(coins(), row.coinsAfter);
        if (!row.add5.empty()) {
            EXPECT_EQ(Slot(0), row.add5);
            EXPECT_EQ(Slot(1), row.superEmit);
        }
        EXPECT_EQ(TakeSent(), row.sent);
        const std::vector<std::string> items = ItemAnalytics();
        EXPECT_EQ(std::vector<std::string>(items.begin() + itemsBefore, items.end()), row.items);
        // Ready for the next row: the popup closed and asleep, the input gate
        // open again as the level would open it.
        if (handOver) {
            // Nothing answers the loading wake in this scene, so the test runs the curtain's
            // callback itself. Start also took one count from the input gate; without giving it
            // back, the next row's taps would be blocked.
            handOver();
            HotfixedObject::ActiveInteractable();
        } else if (row.steps.back() != "close") {
            Do("close");
        }
        world.StepSeconds(0.6);
        TakeSent();
        SetCoins(0);
    }
    const std::vector<std::string> all = Analytics();
    // One entry per row: choosing, refunding or starting must not log a further opening.
    EXPECT_EQ(std::count(all.begin(), all.end(), "__onEvent openview_start"),
              static_cast<long>(std::size(rows)));
}

// Every way a popup can be closed twice gives the coins back once.
TEST_F(StartPopup, ClosingTwiceRefundsOnce) {
    // The roads are two taps on the close button, the back key's sleep event followed by the
    // button, and a full close followed by a reopening and another close. The last one shows that
    // the choices are forgotten once refunded.
    const std::vector<std::vector<std::string>> roads = {
        {"close-twice"},
        {"escape", "close"},
        {"close", "reopen", "close"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(::testing::PrintToString(road));
        SetCoins(120);
        Open(21);
        Do("add5");
        Do("super");
        ASSERT_EQ(coins(), 20);
        for (const std::string& step : road)
            Do(step);
        world.StepSeconds(0.6);
        // Both boosters took 100 in total, so one refund gives 120 again, while a second would
        // show as 220.
        EXPECT_EQ(coins(), 120);
        EXPECT_FALSE(ui.IsActive(Path("Content/Prop/Prop0/choice")));
        TakeSent();
    }
}

TEST_F(StartPopup, StartHandsTheLevelOverBehindTheCurtain) {
    const std::string view = "Engine/UIRoot/ModalRoot/StartBossView";
    SetCoins(100);
    Open(30, 1, "StartBoss");
    Tap(view + "/Content/Prop/Prop1");
    // Read after the booster tap and just before start, so the difference checked below comes from
    // start alone.
    const int gate = manager()->interactableCount();
    Tap(view + "/Content/Start");
    const Sent* loading = Find("Loading", ModuleEventType::WAKEUP);
    ASSERT_TRUE(loading);
    const ge::Action<> handOver = Callback(*loading, "showCompleteCallback");
    // Naming StartBoss lets its own events through, apart from its wake. That it is missing from
    // this list shows that the popup has not gone to sleep while the curtain is still closing.
    EXPECT_EQ(TakeSent("StartBoss"), (std::vector<std::string>{"Game load 30", "Loading wake"}));
    EXPECT_EQ(manager()->interactableCount(), gate - 1)
        << "no tap reaches any screen until the level wakes";
    EXPECT_EQ(coins(), 50);

    // The curtain is down.
    handOver();
    world.Step(2);
    EXPECT_FALSE(ui.IsActive(view));
    const Sent* game = Find("Game", ModuleEventType::WAKEUP);
    ASSERT_TRUE(game);
    // The cast demands a stored bool and throws for any other type, just as at() throws for a
    // missing key. Both flags must therefore be sent, including the one for the booster that was
    // not chosen.
    EXPECT_EQ(std::any_cast<bool>(game->message->at("isChooseAdd5")), false);
    EXPECT_EQ(std::any_cast<bool>(game->message->at("isChooseSuperEmit")), true);
    // The order matters here: the hall and the popup are put to sleep before the level is woken.
    EXPECT_EQ(TakeSent("StartBoss"),
              (std::vector<std::string>{"Hall sleep", "StartBoss sleep", "Game wake 30"}));
    EXPECT_EQ(coins(), 50) << "the booster stays paid";
}

TEST_F(StartPopup, DescriptionSlidesThePopupOutAndBack) {
    SetCoins(120);
    Open(21);
    Do("add5");
    Tap(Path("Content/Prop/PropsDescription"));
    const Sent* props = Find("Props", ModuleEventType::WAKEUP);
    ASSERT_TRUE(props);
    // Copied out so that the test can play the part of the description panel being closed.
    const ge::Action<> back = Callback(*props, "closeCallback");
    world.StepSeconds(0.5);
    EXPECT_FALSE(ui.IsActive(kView));
    back();
    world.StepSeconds(0.8);
    EXPECT_TRUE(ui.IsActive(kView));
    // Sliding out for the description is not a close: the choice is still marked and its 50 coins
    // stay spent, leaving 70 of 120.
    EXPECT_EQ(Slot(0), "cost 50 chosen");
    EXPECT_EQ(coins(), 70);
}

// Pictures for a person to look at: each goal's popup at level 21 with two
// stars, add 5 chosen and super emit for sale; and level 10's tutorial
// slot with add 5 still locked.
TEST_F(StartPopup, Pictures) {
    SetCoins(500);
    for (const char* goal : {"Clear", "Boss", "Dragon"}) {
        const std::string module = std::string("Start") + goal;
        Open(21, 2, module);
        Tap("Engine/UIRoot/ModalRoot/" + module + "View/Content/Prop/Prop0");
        // Cuts off the five letters of "Start", so StartBoss is saved as start-boss.png once the
        // name is in lower case.
        std::string name = "start-" + module.substr(5) + ".png";
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        world.StepSeconds(0.3);  // the slot's press scale settles
        Save(name);
        // Wrapping the literal in a string makes the comparison go by content; two plain char
        // pointers would be compared by address.
        EXPECT_EQ(ui.TextOf("Engine/UIRoot/ModalRoot/" + module + "View/Content/Goal"),
                  goal == std::string("Clear")  ? "Clear all the bubbles!"
                  : goal == std::string("Boss") ? "Defeat the boss!"
                                                : "Rescue all the dragons!");
        Tap("Engine/UIRoot/ModalRoot/" + module + "View/Content/Close");
        world.StepSeconds(0.6);
    }
    Open(10, 0);
    Save("start-clear-level10.png");
}

}  // namespace
}  // namespace popuptest
