// The colour choosers: which one a level gets, the preset opening bubbles,
// and the colours drawn from a live board's lowest rows.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "game/shooting/emit_adapter.h"
#include "scene_fixture.h"

namespace {

using namespace scenetest;

class ChooserTest : public BoardScene {
protected:
    ChooserTest() { LoadFactories(); }

    // The board from rows (row 0 at the top), its lowest row found.
    void Board(const LevelData::Matrix& rows) {
        Fill(rows);
        map->RecaculateMaxRow();
    }
    BubblePtr Shot(int code) { return bubbleFactory->GenerateBubble(code); }
    // How often each colour comes in `draws` choices.
    std::map<int, int> Draw(EmitAdapter& adapter, const Bubble* current, const Bubble* prepare,
                            int draws = 600) {
        adapter.random().InitState(1234);
        std::map<int, int> counts;
        for (int i = 0; i < draws; ++i)
            ++counts[adapter.GetNextColor(*map, current, prepare)];
        return counts;
    }
    static std::set<int> Colors(const std::map<int, int>& counts) {
        std::set<int> s;
        for (auto [c, n] : counts)
            s.insert(c);
        return s;
    }
};

TEST(EmitAdapterManagerTest, EasyUpToNineAdvancedFromTen) {
    EmitAdapterManager manager;
    for (int level : {-3, 0, 1, 9})
        EXPECT_NE(dynamic_cast<EasyEmitAdapter*>(manager.GetAdapter(level).get()), nullptr)
            << level;
    for (int level : {10, 11, 260})
        EXPECT_NE(dynamic_cast<AdvanceEmitAdapter*>(manager.GetAdapter(level).get()), nullptr)
            << level;
}

TEST(EmitAdapterPresetTest, OpeningBubblesByLevel) {
    EasyEmitAdapter adapter;
    const std::map<int, std::vector<int>> expected = {
        {1, {1, 3, 5, 4}}, {2, {5, 1, 3, 1}}, {3, {1, 3, 1, 3, 5}},
        {5, {3, 1, 3}},    {151, {3, 5}},     {191, {2}},
        {221, {1}},        {6, {}},           {0, {}},
        {-1, {}},          {261, {}},
    };
    for (const auto& [level, codes] : expected)
        EXPECT_EQ(adapter.GetPreSetBubbleTypes(level), codes) << level;
    // A new list each time: the caller may change it.
    std::vector<int> first = adapter.GetPreSetBubbleTypes(1);
    first.clear();
    EXPECT_EQ(adapter.GetPreSetBubbleTypes(1).size(), 4u);
}

TEST_F(ChooserTest, EasyTakesOneEntryOfEachWaitingColourAway) {
    EasyEmitAdapter easy;
    Board({{3, 3, 1}});
    BubblePtr red = Shot(3), green = Shot(4);
    // red, red, blue without one red: red and blue alike.
    std::map<int, int> counts = Draw(easy, red.get(), nullptr);
    EXPECT_EQ(Colors(counts), (std::set<int>{1, 3}));
    EXPECT_NEAR(counts[3], 300, 60);
    // Without waiting bubbles red keeps its double weight.
    counts = Draw(easy, nullptr, nullptr);
    EXPECT_NEAR(counts[3], 400, 60);

    map->ReleaseAllBubbles();
    Board({{4, 0, 4}});
    BubblePtr green2 = Shot(4);
    // green, green without both: the list would be empty, so green.
    EXPECT_EQ(Colors(Draw(easy, green.get(), green2.get())), std::set<int>{4});
}

TEST_F(ChooserTest, EasyWithoutColourBubblesDrawsAnyColour) {
    EasyEmitAdapter easy;
    Board({{0, 0, 0}});
    EXPECT_EQ(Colors(Draw(easy, nullptr, nullptr)), (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(ChooserTest, AdvancedFallsBackWhenTwoOrFewerCanClear) {
    AdvanceEmitAdapter advanced;
    // Only the blue pair can clear (2 entries): the visible colours count.
    Board({{1, 1, 4}});
    EXPECT_EQ(Colors(Draw(advanced, nullptr, nullptr)), (std::set<int>{1, 4}));
    // Three clearable reds win over a visible green.
    map->ReleaseAllBubbles();
    Board({{3, 3, 3, 0, 4}});
    EXPECT_EQ(Colors(Draw(advanced, nullptr, nullptr)), std::set<int>{3});
}

TEST_F(ChooserTest, AdvancedRetryStandsEvenWhenItMatches) {
    AdvanceEmitAdapter advanced;
    Board({{3, 3, 3}});
    BubblePtr red = Shot(3), blue = Shot(1);
    EXPECT_EQ(Colors(Draw(advanced, red.get(), blue.get())), std::set<int>{3});
    EXPECT_EQ(Colors(Draw(advanced, red.get(), nullptr)), std::set<int>{3});
}

TEST_F(ChooserTest, AdvancedRetriesAgainstTheCurrentColour) {
    AdvanceEmitAdapter advanced;
    Board({{3, 3, 3, 3, 3, 3, 0, 0, 1, 1, 1}});
    BubblePtr red = Shot(3);
    // Red is 2/3 of the list; two redraws leave it (2/3)^3 = 8/27.
    std::map<int, int> counts = Draw(advanced, red.get(), nullptr, 2700);
    EXPECT_NEAR(counts[3], 800, 100);
    // With both given only one retry: (2/3)^2 = 4/9 red.
    BubblePtr green = Shot(4);
    counts = Draw(advanced, red.get(), green.get(), 2700);
    EXPECT_NEAR(counts[3], 1200, 120);
}

TEST_F(ChooserTest, AdvancedOnAnEmptyLevelKeepsTheFallbackColours) {
    AdvanceEmitAdapter advanced;
    Board({{0}});
    map->GetLevelAllColors().clear();
    EXPECT_EQ(Colors(Draw(advanced, nullptr, nullptr)), (std::set<int>{1, 3, 4, 5}));
    EXPECT_EQ(map->GetLevelAllColors(), (std::vector<int>{1, 5, 3, 4}));
}

// Lists are content; an entry that is not a colour never reaches the launcher.
TEST_F(ChooserTest, AColourOutsideOneToFiveIsReplaced) {
    AdvanceEmitAdapter advanced;
    Board({{0}});
    map->GetLevelAllColors() = {9, 0, -2};
    const std::set<int> drawn = Colors(Draw(advanced, nullptr, nullptr));
    EXPECT_EQ(*drawn.begin(), 1);
    EXPECT_EQ(*drawn.rbegin(), 5);
}

TEST_F(ChooserTest, CircleGivesBlueAgainstRed) {
    CircleEmitAdpater circle;
    Board({{4}});
    BubblePtr red = Shot(3);
    EXPECT_EQ(Colors(Draw(circle, red.get(), nullptr)), std::set<int>{1});
    EXPECT_EQ(Colors(Draw(circle, nullptr, nullptr)), (std::set<int>{1, 3}));
}

}  // namespace
