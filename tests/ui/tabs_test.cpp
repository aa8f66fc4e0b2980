// Tabs: a group's start, switching by click and by code, standalone toggles
// and the adapters' targets.

#include <gtest/gtest.h>

#include "gameengine/canvas/event_data.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "ui/tabs/tabs.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace PirnEngine;

// Builds tabs by hand and records their callbacks in the journal, so tests can compare both the
// states and the exact order of events. UI statics are reset before and after each test, while
// world is alive.
class Tabs : public ::testing::Test {
protected:
    Tabs() { ResetUiStatics(); }
    ~Tabs() override { ResetUiStatics(); }

    // A group of three tabs, each with on and off targets, started unless
    // told otherwise.
    void MakeGroup(int defaultIndex, bool start = true) {
        root = ge::GameObject::Create("Tabs");
        // Kept inactive until the default index, the tabs and the callback are set, so the group
        // does not start half built.
        root->SetActive(false);
        group = root->AddComponent<TabGroupWidget>();
        group->defaultIndex = defaultIndex;
        for (int i = 0; i < 3; ++i)
            group->tabs.emplace_back(MakeTab(root->transform(), i));
        group->OnValueChanged = [](int index) {
            Journal().push_back("group:" + std::to_string(index));
        };
        root->SetActive(true);
        // Without this step the group is active but not yet started, which is the state needed to
        // test calls made before the start.
        if (start)
            world.Step();
    }
    TabWidget* MakeTab(ge::Transform* parent, int i) {
        ge::GameObject* go = ge::GameObject::Create("Tab" + std::to_string(i), parent);
        // Inactive for the same reason as the root: the adapter needs both targets before it
        // starts.
        go->SetActive(false);
        auto* tab = go->AddComponent<TabWidget>();
        auto* adapter = go->AddComponent<TabAdapter>();
        adapter->m_targetOn = ge::GameObject::Create("On", go->transform());
        adapter->m_targetOff = ge::GameObject::Create("Off", go->transform());
        // An entry such as "tab2:1" means the tab is turning on. A trailing "=" marks a call that
        // reports the state the tab already had, as "tab1:0=" does for a tab that was off.
        tab->OnValueChanged = [i, tab](bool on) {
            // Inside the callback the tab still holds its previous state.
            Journal().push_back("tab" + std::to_string(i) + ":" + (on ? "1" : "0") +
                                (tab->isOn() == on ? "=" : ""));
        };
        go->SetActive(true);
        return tab;
    }
    // One digit per tab in list order, so "001" means only the third is on.
    std::string States() const {
        std::string out;
        for (auto& t : group->tabs)
            out += t->isOn() ? '1' : '0';
        return out;
    }
    // Both targets must agree: one shown and the other hidden.
    static bool Shows(TabWidget* tab, bool on) {
        return tab->adapter()->m_targetOn->activeSelf() == on &&
               tab->adapter()->m_targetOff->activeSelf() == !on;
    }
    // Calls the handler directly with default event data, so no pointer position or hit test is
    // involved.
    void Click(TabWidget* tab) {
        ge::PointerEventData data;
        tab->OnPointerClick(data);
    }

    ge::testing::World world;
    ge::GameObject* root = nullptr;
    TabGroupWidget* group = nullptr;
};

// With three tabs, 5 is out of range and falls back to 0, which is also written to defaultIndex.
// -1 is kept and selects nothing.
TEST_F(Tabs, TheGroupStartsWithItsDefaultTab) {
    struct Case {
        int defaultIndex;
        const char* states;
        int indexAfter;
    } cases[] = {{1, "010", 1}, {5, "100", 0}, {-1, "000", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultIndex);
        MakeGroup(c.defaultIndex);
        EXPECT_EQ(States(), c.states);
        EXPECT_EQ(group->defaultIndex, c.indexAfter);
        // The fixture never sets index or tabGroup; the group fills them in when it starts.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(group->tabs[i]->index, i);
            EXPECT_EQ(group->tabs[i]->tabGroup.get(), group);
            EXPECT_TRUE(Shows(group->tabs[i].get(), c.states[i] == '1'));
        }
        ge::DestroyImmediate(root);
    }
}

TEST_F(Tabs, ClicksSwitchTheGroup) {
    MakeGroup(0);
    // Drops the entries left by the start, so that only the clicks are compared.
    TakeJournal();
    Click(group->tabs[0].get());
    EXPECT_TRUE(TakeJournal().empty()) << "the selected tab stays on, silently";
    EXPECT_EQ(States(), "100");
    Click(group->tabs[2].get());
    EXPECT_EQ(States(), "001");
    // The switch calls each tab in index order and the group last. Tab 1 was off already, hence
    // its "=".
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"tab0:0", "tab1:0=", "tab2:1", "group:2"}));
    EXPECT_TRUE(Shows(group->tabs[2].get(), true));
    EXPECT_TRUE(Shows(group->tabs[0].get(), false));
}

TEST_F(Tabs, SetActiveTabBeforeAndAfterTheStart) {
    MakeGroup(0, false);
    // A choice made before the start replaces the default of 0 and holds when the group starts.
    group->SetActiveTab(2);
    world.Step();
    EXPECT_EQ(States(), "001");
    TakeJournal();
    group->SetActiveTab(1);
    EXPECT_EQ(States(), "010");
    // Switching by code may notify tabs but not the group. rfind from position 0 matches only at
    // the start of a line, so npos means the entry is not a group event.
    for (const std::string& line : TakeJournal())
        EXPECT_EQ(line.rfind("group", 0), std::string::npos) << "no group event";
    group->SetActiveTab(1);
    EXPECT_TRUE(TakeJournal().empty());
    // One past the last index: the number is stored, but the selection stays as it was.
    group->SetActiveTab(3);
    EXPECT_EQ(group->defaultIndex, 3);
    EXPECT_EQ(States(), "010") << "past the tabs: no tab changes";
}

TEST_F(Tabs, InteractabilityAndStandaloneToggles) {
    MakeGroup(0);
    // 3 and -1 lie just outside the valid range of 0 to 2 and must be ignored without touching a
    // tab.
    group->SetTabInterable(3, false);
    group->SetTabInterable(-1, false);
    for (auto& t : group->tabs)
        EXPECT_TRUE(t->interactable());
    group->SetTabInterable(1, false);
    int refused = 0;
    group->tabs[1]->OnUnInteractable = [&refused] { ++refused; };
    // A click on a disabled tab calls OnUnInteractable instead of switching, so tab 0 stays
    // selected.
    Click(group->tabs[1].get());
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(States(), "100");

    // Without a group, each click flips the tab, even when it is on. Three clicks give on, off,
    // on, and no entry carries "=" because each one is a real change.
    TabWidget* alone = MakeTab(nullptr, 9);
    world.Step();
    TakeJournal();
    Click(alone);
    Click(alone);
    Click(alone);
    EXPECT_TRUE(alone->isOn());
    EXPECT_TRUE(Shows(alone, true));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"tab9:1", "tab9:0", "tab9:1"}));
}

}  // namespace
}  // namespace uitest
