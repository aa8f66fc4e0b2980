// The loss popup as the level opens it: its booster slots by level, the
// coins each tap moves, the lives it checks before a retry, and the level's
// two callbacks, each run once.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>

#include "framework/modules/module.h"
#include "game/level/lose_module.h"
#include "start_popup_fixture.h"

namespace popuptest {
namespace {

class LosePopup : public PopupWorld {
protected:
    std::string Path(const std::string& sub) const {
        return "Engine/UIRoot/ModalRoot/" + module + "View/" + sub;
    }
    // Wakes the popup as the level does, with both callbacks recording.
    void Open(int level) {
        EventMessagePtr m = Wake(module);
        (*m)["level"] = level;
        (*m)["closeCallback"] = ge::Action<>([this] { calls.push_back("close"); });
        (*m)["retryCallback"] = ge::Action<bool, bool>([this](bool add5, bool superEmit) {
            calls.push_back(std::string("retry ") + (add5 ? "add5" : "-") +
                            (superEmit ? " super" : " -"));
        });
        Post(m);
        WaitShown(Path("Content"));
    }
    // "lock Level 20", "cost 50", with " chosen" when the mark shows and
    // " off" when the slot cannot be tapped.
    std::string Slot(int index) const {
        const std::string slot = Path(ge::Format("Content/Prop/Prop{0}", index));
        std::string state = ui.IsActive(slot + "/lock")
                                ? "lock " + ui.TextOf(slot + "/lock/Text")
                                : (ui.IsActive(slot + "/SpendFree") ? "free " : "cost ") +
                                      ui.TextOf(slot + "/SpendCost/Text");
        if (ui.IsActive(slot + "/choice"))
            state += " chosen";
        if (!ui.Find(slot)->GetComponent<ge::Button>()->interactable())
            state += " off";
        return state;
    }
    void Do(const std::string& step) {
        if (step == "add5") {
            Tap(Path("Content/Prop/Prop0"));
        } else if (step == "super") {
            Tap(Path("Content/Prop/Prop1"));
        } else if (step == "close") {
            Tap(Path("Content/Close"));
        } else if (step == "close-twice") {
            DoubleTap(Path("Content/Close"));
        } else if (step == "retry") {
            Tap(Path("Content/BtnRetry"));
        } else if (step == "retry-twice") {
            DoubleTap(Path("Content/BtnRetry"));
        } else if (step == "reopen") {
            world.StepSeconds(0.6);
            Post(Wake(module));  // no "level": the popup as it was
            WaitShown(Path("Content"));
        } else {
            FAIL() << step;
        }
    }
    // Leaves the popup closed and asleep for the next row.
    void Settle() {
        world.StepSeconds(0.6);
        if (ui.IsActive(Path("Content"))) {
            Do("close");
            world.StepSeconds(0.6);
        }
        TakeSent();
        calls.clear();
    }

    std::string module = "LoseClear";
    std::vector<std::string> calls;
};

TEST_F(LosePopup, SlotsFollowTheLevelAndAreNeverFree) {
    struct Row {
        int level;
        std::string add5, superEmit;
    };
    const Row rows[] = {
        {5, "lock Level 20 off", "lock Level 10 off"},
        {10, "lock Level 20 off", "cost 50"},
        {19, "lock Level 20 off", "cost 50"},
        {20, "cost 50", "cost 50"},
        {25, "cost 50", "cost 50"},
    };
    SetCoins(500);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        Open(row.level);
        EXPECT_EQ(Slot(0), row.add5);
        EXPECT_EQ(Slot(1), row.superEmit);
        Do("add5");
        Do("super");
        const int paid = (row.add5.rfind("cost", 0) == 0 ? 50 : 0) +
                         (row.superEmit.rfind("cost", 0) == 0 ? 50 : 0);
        EXPECT_EQ(coins(), 500 - paid);
        EXPECT_EQ(TakeSent(), std::vector<std::string>{}) << "no tutorial, no shop";
        Settle();
        EXPECT_EQ(coins(), 500);
    }
    const std::vector<std::string> all = Analytics();
    EXPECT_EQ(std::count(all.begin(), all.end(), "__onEvent openview_lose"),
              static_cast<long>(std::size(rows)));
}

TEST_F(LosePopup, CoinsLivesAndCallbacks) {
    struct Row {
        const char* name;
        int level, coins, lives;
        bool infinite;
        std::vector<std::string> steps;
        int coinsAfter;
        std::vector<std::string> calls, sent;
        bool stillShown;
    };
    const Row rows[] = {
        {"both chosen", 25, 120, 5, false, {"add5", "super"}, 20, {}, {}, true},
        {"chosen twice", 25, 120, 5, false, {"super", "super"}, 120, {}, {}, true},
        {"close gives back",
         25,
         120,
         5,
         false,
         {"add5", "super", "close"},
         120,
         {"close"},
         {"LoseClear sleep"},
         false},
        {"retry keeps",
         25,
         120,
         5,
         false,
         {"add5", "super", "retry"},
         20,
         {"retry add5 super"},
         {"LoseClear sleep"},
         false},
        {"too few coins", 15, 30, 5, false, {"super"}, 30, {}, {"Shop wake coin"}, true},
        {"no life", 25, 120, 0, false, {"add5", "retry"}, 70, {}, {"Shop wake life"}, true},
        {"no life but infinite",
         25,
         120,
         0,
         true,
         {"retry"},
         120,
         {"retry - -"},
         {"LoseClear sleep"},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetCoins(row.coins);
        UserInfo::GetInstance()->SetLife(row.lives);
        UserInfo::GetInstance()->SetInfiniteLife(row.infinite);
        Open(row.level);
        for (const std::string& step : row.steps)
            Do(step);
        EXPECT_EQ(coins(), row.coinsAfter);
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(TakeSent(module), row.sent);
        world.StepSeconds(0.6);
        EXPECT_EQ(ui.IsActive(Path("Content")), row.stillShown);
        if (row.steps.back() == "super" && row.coinsAfter == row.coins)
            EXPECT_FALSE(ui.IsActive(Path("Content/Prop/Prop1/choice")));
        Settle();
    }
}

// A second tap while the popup slides out, or a second close after a wake
// without a level, neither refunds again nor runs the level's callback again.
TEST_F(LosePopup, RetryAndCloseActOnce) {
    struct Row {
        std::vector<std::string> steps;
        int coinsAfter;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {{"add5", "super", "close-twice"}, 120, {"close"}},
        {{"add5", "super", "retry-twice"}, 20, {"retry add5 super"}},
        {{"add5", "close", "reopen", "close"}, 120, {"close", "close"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.steps));
        SetCoins(120);
        UserInfo::GetInstance()->SetLife(5);
        Open(25);
        for (const std::string& step : row.steps)
            Do(step);
        world.StepSeconds(0.6);
        EXPECT_EQ(coins(), row.coinsAfter);
        EXPECT_EQ(calls, row.calls);
        Settle();
    }
}

TEST_F(LosePopup, DescriptionSlidesThePopupOutAndBack) {
    Open(25);
    Tap(Path("Content/Prop/PropsDescription"));
    const Sent* props = Find("Props", ModuleEventType::WAKEUP);
    ASSERT_TRUE(props);
    const ge::Action<> back = Callback(*props, "closeCallback");
    ASSERT_TRUE(back);
    world.StepSeconds(0.5);
    EXPECT_FALSE(ui.IsActive(Path("Content")));
    back();
    world.StepSeconds(0.8);
    EXPECT_TRUE(ui.IsActive(Path("Content")));
    EXPECT_EQ(calls, std::vector<std::string>{});
}

// Pictures for a person to look at: each goal's loss popup at level 25 with
// add 5 chosen, and level 15's with add 5 locked.
TEST_F(LosePopup, Pictures) {
    SetCoins(500);
    for (const char* goal : {"Clear", "Boss", "Dragon"}) {
        module = std::string("Lose") + goal;
        Open(25);
        Do("add5");
        world.StepSeconds(0.3);  // the slot's press scale settles
        std::string name = "lose-" + std::string(goal) + ".png";
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        Save(name);
        Settle();
    }
    module = "LoseClear";
    Open(15);
    Save("lose-clear-level15.png");
}

}  // namespace
}  // namespace popuptest
