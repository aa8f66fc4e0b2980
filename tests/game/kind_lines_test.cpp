// Lightning and arrows on small hand-built boards: the cells each line
// takes, in order, the turn of every arrow after a shot, and the chains
// they leave behind.

#include <gtest/gtest.h>

#include "game/board/arrow_bubbles.h"
#include "kind_fixture.h"

namespace {

using namespace kindtest;

class Lines : public KindScene {
protected:
    bool Pooled(const BubblePtr& b) const { return !b->gameObject()->activeSelf(); }
};

TEST_F(Lines, LightningSweepsItsRowOutwardRightFirstAndTwoInARowEachGoOffOnce) {
    // Row 0: blue, lightning, purple, lightning, red, gap, green; a connector
    // over the first lightning.
    std::vector<int> row = Row(0);
    const int codes[] = {1, 13 + 2100, 2, 13, 3, 0, 4};
    for (int c = 0; c < 7; ++c)
        row[c] = codes[c];
    Fill({row, Row(1, 5)});
    std::vector<BubblePtr> before;
    for (int c = 0; c < 7; ++c)
        before.push_back(At(0, c));
    ChainPtr connector = ChainAt(0, 1);

    BubbleEventPtr e = before[1]->OnCollide(*map);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(At(0, 1), nullptr);
    RunLogic(e);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(At(0, c), nullptr) << c;
    EXPECT_EQ(TypeAt(1, 0), 5);           // the next row is untouched
    EXPECT_EQ(ChainAt(0, 1), connector);  // the chain stays in the emptied cell
    // Right before left at each distance: 2, 0, 3, 4, 6.
    const int order[] = {2, 0, 3, 4, 6};
    ASSERT_EQ(e->nextEvents.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) {
        e->nextEvents[i]->action();
        EXPECT_TRUE(Pooled(before[order[i]])) << i;
    }
    // The second lightning found its row already empty.
    EXPECT_TRUE(e->nextEvents[2]->nextEvents.empty());
    e->action();
    EXPECT_EQ(Count(MapEventType::ACTIVE_CLEAR), 6);
    EXPECT_EQ(std::count(audio.sounds.begin(), audio.sounds.end(), "shandian"), 2);
    const auto types = kindEffects->Types();
    EXPECT_EQ(std::count(types.begin(), types.end(), EffectType::HPXXS), 2);
    EXPECT_EQ(std::count(types.begin(), types.end(), EffectType::QBZ), 2);
}

TEST_F(Lines, EachArrowFiresAlongItsLineNearestFirst) {
    struct Case {
        const char* what;
        int code;
        CellPoint at;
        std::vector<CellPoint> line;
        float rotation;
    };
    const Case cases[] = {
        {"right, last column", 14, {2, 11}, {}, -90},
        {"right", 14, {2, 8}, {{2, 9}, {2, 10}, {2, 11}}, -90},
        {"left", 15, {3, 2}, {{3, 1}, {3, 0}}, 90},
        {"left, first column", 15, {4, 0}, {}, 90},
        {"up-left, top row", 17, {0, 5}, {}, 30},
        {"up-left, odd row", 17, {3, 4}, {{2, 4}, {1, 3}, {0, 3}}, 30},
        {"up-right, even row", 16, {2, 4}, {{1, 4}, {0, 5}}, -30},
        {"up-right, odd row", 16, {3, 10}, {{2, 11}}, -30},
        {"up-left, deep: twelve cells",
         17,
         {14, 11},
         {{13, 10},
          {12, 10},
          {11, 9},
          {10, 9},
          {9, 8},
          {8, 8},
          {7, 7},
          {6, 7},
          {5, 6},
          {4, 6},
          {3, 5},
          {2, 5}},
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        LevelData::Matrix m;
        for (int r = 0; r <= 14; ++r)
            m.push_back(Row(r, 1 + r % 5));
        m[c.at.x][c.at.y] = c.code;
        Fill(m);
        BubblePtr arrow = At(c.at.x, c.at.y);
        BubbleEventPtr e = arrow->OnCollide(*map);
        ASSERT_NE(e, nullptr);
        RunLogic(e);
        int empty = 0;
        for (int r = 0; r <= 14; ++r)
            for (int col = 0; col < (r % 2 ? 11 : 12); ++col)
                empty += At(r, col) == nullptr;
        EXPECT_EQ(empty, static_cast<int>(c.line.size()) + 1);
        for (CellPoint p : c.line)
            EXPECT_EQ(At(p.x, p.y), nullptr) << p.ToString();
        EXPECT_EQ(e->nextEvents.size(), c.line.size());
        e->action();
        EXPECT_EQ(audio.sounds, (std::vector<std::string>{"shandian"}));
        EXPECT_EQ(TakePosted(),
                  (std::vector<std::pair<int, int>>{{MapEventType::ACTIVE_CLEAR, -1}}));
        ASSERT_EQ(kindEffects->played.size(), 1u);
        EXPECT_EQ(kindEffects->played[0].type, EffectType::JTAnim);
        EXPECT_TRUE(kindEffects->played[0].isStatic);
        EXPECT_EQ(kindEffects->played[0].rotation, ge::Quaternion::Euler(0, 0, c.rotation));
    }
}

TEST_F(Lines, AnArrowOnTheLineFiresInTurnAndALightningSweepsItsRow) {
    // A right arrow at (2, 2) reaches an up-left arrow at (2, 6), whose
    // diagonal reaches a lightning at (0, 5), which clears row 0.
    LevelData::Matrix m{Row(0, 1), Row(1, 2), Row(2, 3)};
    m[2][2] = 14;
    m[2][6] = 17;
    m[0][5] = 13;
    Fill(m);
    BubbleEventPtr e = At(2, 2)->OnCollide(*map);
    RunLogic(e);
    for (int c = 3; c < 12; ++c)
        EXPECT_EQ(At(2, c), nullptr) << c;
    EXPECT_EQ(At(1, 5), nullptr);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(At(0, c), nullptr) << c;
    EXPECT_NE(At(2, 1), nullptr);
    EXPECT_EQ(map->GetLeftBubbleCount(), 2 + 10);  // (2,0), (2,1) and row 1 but (1,5)
}

TEST_F(Lines, ArrowsTurnAfterEveryShotAndOneThatFiredDoesNot) {
    struct Case {
        int code, next;
    };
    for (const Case& c : {Case{14, 15}, Case{15, 17}, Case{17, 16}, Case{16, 14}}) {
        SCOPED_TRACE(c.code);
        Reset();
        std::vector<int> row = Row(0, 2);
        row[4] = c.code;
        Fill({row});
        BubblePtr arrow = At(0, 4);
        const ge::Vector3 place = arrow->localPosition();
        BubbleEventPtr e = arrow->OnFireEnd(*map);
        ASSERT_NE(e, nullptr);
        BubblePtr turned = At(0, 4);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->GetBubbleType(), c.next);
        EXPECT_EQ(turned->GetPoint(), (CellPoint{0, 4}));
        EXPECT_EQ(turned->localPosition(), place);
        EXPECT_FALSE(turned->gameObject()->activeSelf());  // until the turn plays
        e->action();
        EXPECT_TRUE(turned->gameObject()->activeSelf());
        EXPECT_TRUE(Pooled(arrow));
        EXPECT_EQ(arrow->OnFireEnd(*map), nullptr);  // the old arrow is gone
    }
    // An arrow that fired during the shot is gone before the shot ends.
    Reset();
    Fill({{14, 1, 1}});
    BubblePtr fired = At(0, 0);
    RunLogic(fired->OnCollide(*map));
    EXPECT_EQ(fired->OnFireEnd(*map), nullptr);
    EXPECT_EQ(At(0, 0), nullptr);
}

}  // namespace
