// The board with its scene nodes: a level file laid out as pooled nodes at
// the cell centres, everything emptied or displaced going back to its pool,
// the layout read from the live nodes, the aim's markers, and a picture of
// level 1.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "game/common/level_data.h"
#include "gameengine/render/render_system.h"
#include "gameengine/render/renderer.h"
#include "gameengine/testing/testing.h"
#include "scene_fixture.h"

namespace {

using namespace scenetest;

// Drives a map through the scene set up by BoardScene and compares two views of the result: the
// grid, read with At and ChainAt, and the nodes hanging under the container. Each test runs on
// factories loaded in SetUp and fills the board itself, either with FillLevel from level data or
// with Fill from literal rows. Node counts come from walking the container, so a node that has
// left the grid but is still active shows up as a surplus. The pool counters then tell reuse from
// fresh creation.
class MapScene : public BoardScene {
protected:
    void SetUp() override { LoadFactories(); }
    // The active bubble nodes under the container (templates are inactive).
    int ActiveBubbleNodes() const {
        int n = 0;
        for (int i = 0; i < container->childCount(); ++i) {
            ge::GameObject* g = container->GetChild(i)->gameObject();
            // The name test keeps markers such as EndPoint and ColliderPoint, which share the
            // container, out of the count. The condition adds 0 or 1.
            n += g->activeSelf() && g->name().find("Bubble") != std::string::npos;
        }
        return n;
    }
    // Counts the non-zero bubble codes, which is the number of active nodes a filled board should
    // have. Chain codes play no part.
    int Cells(const LevelData& data) const {
        int n = 0;
        for (const auto& row : data.bubbleInfos)
            for (int code : row)
                n += code != 0;
        return n;
    }
    void FillLevel(const LevelData& data) {
        // The map gets its own copy, so the caller's data stays independent and can serve as the
        // expected values afterwards.
        auto copy = std::make_shared<LevelData>(data);
        map->InitBubbles(copy, copy->bubbleInfos);
        map->InitChains(copy->chainInfos);
    }
};

TEST_F(MapScene, LaysALevelFileOutAsNodesAtTheCellCentres) {
    auto level = LevelData::GetLevelData(1);
    FillLevel(*level);
    const auto& m = level->bubbleInfos;
    for (int r = 0; r < static_cast<int>(m.size()); ++r) {
        for (int c = 0; c < static_cast<int>(m[r].size()); ++c) {
            SCOPED_TRACE((CellPoint{r, c}.ToString()));
            BubblePtr b = At(r, c);
            if (m[r][c] == 0) {
                EXPECT_EQ(b, nullptr);
                continue;
            }
            // An assertion rather than an expectation, because the lines below dereference the
            // bubble.
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->GetBubbleType(), m[r][c]);
            EXPECT_EQ(b->GetPoint(), (CellPoint{r, c}));
            ge::Transform* node = b->transform();
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->parent(), container);
            EXPECT_EQ(node->localPosition(), map->GetBubblePosition(r, c));
            EXPECT_EQ(node->localScale(), (ge::Vector3{1.04f, 1.04f, 1.04f}));
            EXPECT_FALSE(b->rigidbody2D() == nullptr);
        }
    }
    // The loop above looks only at cells of the matrix; comparing totals also catches an extra
    // active node that belongs to no cell.
    EXPECT_EQ(ActiveBubbleNodes(), Cells(*level));
    EXPECT_EQ(map->GetLevelAllColors(), (std::vector<int>{1, 3, 5}));

    // Emptied, every node goes back; filled again, the pools give them out again.
    map->ReleaseAllBubbles();
    EXPECT_EQ(map->GetLeftBubbleCount(), 0);
    EXPECT_EQ(ActiveBubbleNodes(), 0);
    // Taken after the release and before the refill. The same level needs the same number of code
    // 1 bubbles again, so an unchanged total means that none of them was newly created.
    const int made = bubbleFactory->GetGenerator(1)->pool()->pool().countAll();
    FillLevel(*level);
    EXPECT_EQ(bubbleFactory->GetGenerator(1)->pool()->pool().countAll(), made);
    EXPECT_EQ(ActiveBubbleNodes(), Cells(*level));
}

TEST_F(MapScene, ABubbleCoveredByAPlacementGoesBackToItsPool) {
    Fill({{1, 2, 3}, {4, 1}});
    // Holding the first five bubbles here lets their nodes be checked after the grid has replaced
    // them.
    std::vector<BubblePtr> first{At(0, 0), At(0, 1), At(0, 2), At(1, 0), At(1, 1)};
    Fill({{5, 5, 5}, {5, 5}});          // over the occupied cells
    EXPECT_EQ(ActiveBubbleNodes(), 5);  // no node left on screen outside the grid
    for (const BubblePtr& b : first)
        EXPECT_FALSE(b->gameObject()->activeSelf());
    // The first fill used code 1 twice, at (0, 0) and (1, 1), and the second fill uses only code
    // 5, so both nodes must be lying idle in the pool.
    EXPECT_EQ(bubbleFactory->GetGenerator(1)->pool()->pool().countInactive(), 2);
    EXPECT_EQ(At(1, 1)->GetBubbleType(), 5);
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
}

TEST_F(MapScene, ChainsLieOverTheirBubblesAndTheMarkersOverBoth) {
    // Cell values are chain plus bubble: 2101 is chain 2100 over bubble 1, while the plain 1 has
    // no chain part, so (0, 2) must have no chain.
    Fill({{2101, 2402, 1}});
    ChainPtr connector = ChainAt(0, 0);
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(connector->GetPoint(), (CellPoint{0, 0}));
    EXPECT_EQ(connector->localPosition(), map->GetBubblePosition(0, 0));
    EXPECT_EQ(ChainAt(0, 2), nullptr);
    // The markers must remain the last two children even after bubbles and chains were added to
    // the same container, with EndPoint last.
    const int last = container->childCount() - 1;
    EXPECT_EQ(container->GetChild(last)->gameObject()->name(), "EndPoint");
    EXPECT_EQ(container->GetChild(last - 1)->gameObject()->name(), "ColliderPoint");
    map->ReleaseAllChains();
    EXPECT_FALSE(connector->gameObject()->activeSelf());
    EXPECT_EQ(ChainAt(0, 0), nullptr);
}

TEST_F(MapScene, ReadsItsLayoutFromTheLiveNodes) {
    EXPECT_NEAR(map->GetBubblePosition(0, 0).x, -564.685f, 1e-3f);
    // Ten cells of 102.67 make a width of 1026.7. Column 0 then lies half a cell, 51.335, in from
    // the left edge at -513.35, which gives -462.015. A width remembered from before the resize
    // would still give -564.685.
    container->SetSizeDelta({10 * 102.67f, container->sizeDelta().y});
    EXPECT_NEAR(map->GetBubblePosition(0, 0).x, 51.335f - 513.35f, 1e-3f);

    // The scroll target follows the launcher's place in the content area.
    const float before = map->GetBubbleContainerPosition(30).y;
    ge::Transform* emitPosition = content->Find("EmitPosition");
    emitPosition->SetLocalPosition(emitPosition->localPosition() + ge::Vector3{0, 100, 0});
    // Only the node moved between the two calls, so the result must rise by the same 100.
    EXPECT_NEAR(map->GetBubbleContainerPosition(30).y, before + 100, 1e-3f);
    EXPECT_EQ(map->GetEmitPosition(), container->Find("EmitPoint")->localPosition());

    // The emit point can be moved by world position.
    map->SetEmitPointPosition({0, -700, 0});
    EXPECT_NEAR(container->Find("EmitPoint")->position().y, -700, 1e-3f);
}

TEST_F(MapScene, ShowsAndHidesTheAimOnItsMarkersLineAndGlow) {
    FillLevel(*LevelData::GetLevelData(1));
    for (const char* marker : {"EmitPoint", "EndPoint", "ColliderPoint"})
        EXPECT_FALSE(container->Find(marker)->gameObject()->activeSelf()) << marker;
    const ge::Vector3 e = map->GetEmitPosition();

    map->OnCalcalateFinalPoint(e + ge::Vector3{150, 900, 0});
    ASSERT_TRUE(map->CanHandle());
    EXPECT_TRUE(map->GetEndPointSign()->activeSelf());
    EXPECT_TRUE(map->GetColliderPointSign()->activeSelf());
    EXPECT_EQ(map->GetEndPointSign()->transform()->localPosition(), map->GetFinalPosition());
    EXPECT_EQ(map->GetFinalPosition(), map->GetBubblePosition(map->GetFinalPoint()));
    EXPECT_EQ(line->points, *map->GetLinePositions());
    EXPECT_TRUE(line->shown);
    EXPECT_TRUE(glow->shown);
    // The aim goes 150 right and 900 up, a slope of 6. The glow's angle is measured from the
    // vertical, atan(1/6) or about 9.46 degrees, and is negative for a lean to the right.
    const float s = 900.0f / 150.0f;
    EXPECT_NEAR(glow->angle, -std::atan(1.0f / s) * 180.0f / 3.1415927f, 1e-3f);

    // An aim below the launcher is refused: the markers go, the path stays.
    const auto path = *map->GetLinePositions();
    map->OnCalcalateFinalPoint(e + ge::Vector3{300, -50, 0});
    EXPECT_FALSE(map->GetEndPointSign()->activeSelf());
    EXPECT_FALSE(map->GetColliderPointSign()->activeSelf());
    EXPECT_FALSE(map->GetEmitPoint()->activeSelf());
    EXPECT_FALSE(line->shown);
    EXPECT_EQ(*map->GetLinePositions(), path);

    // A valid aim comes first because the refused one already hid the line and markers; without it
    // the checks below could pass with nothing to hide.
    map->OnCalcalateFinalPoint(e + ge::Vector3{-150, 900, 0});
    map->EndCalcalateFinalPoint();
    EXPECT_FALSE(line->shown);
    EXPECT_FALSE(glow->shown);
    EXPECT_FALSE(map->GetEndPointSign()->activeSelf());

    auto shot = bubbleFactory->GenerateBubble(5);
    map->OnEmitBubbleChange(*shot);
    EXPECT_EQ(line->color, 5);
}

// The picture a person looks at: level 1 (plain colours) and level 4 (all
// five colours and the dragons), each cell's colour checked where it is drawn.
TEST_F(MapScene, DrawsLevelsHeadless) {
    world.runtime().screen().width = 540;
    world.runtime().screen().height = 960;
    for (int levelNumber : {1, 4}) {
        SCOPED_TRACE(levelNumber);
        // Empties the board so that the second level does not start on top of the first one's
        // bubbles.
        map->ReleaseAllBubbles();
        auto level = LevelData::GetLevelData(levelNumber);
        FillLevel(*level);
        world.Step();
        const std::filesystem::path file =
            ge::testing::PictureFolder() / ("board-level-" + std::to_string(levelNumber) + ".png");
        ge::testing::SaveScreenshot(world.runtime(), file);
        ASSERT_TRUE(std::filesystem::exists(file));
        std::cout << "[ picture  ] " << file.string() << "\n";

        ge::FrameImage frame = ge::RenderSystem::Of(world.runtime())->Capture();
        ASSERT_EQ(frame.width, 540);
        // Below the centre, clear of a dragon's face.
        auto pixelAt = [&](CellPoint p) {
            // Goes from container space to world space to screen pixels. The 30 units down stay
            // inside the bubble, as half a cell is about 51.
            ge::Vector3 at =
                container->TransformPoint(map->GetBubblePosition(p) + ge::Vector3{0, -30, 0});
            ge::Vector3 screen = camera->WorldToScreenPoint(at);
            return frame.At(static_cast<int>(screen.x), static_cast<int>(screen.y));
        };
        int checked = 0;
        for (int r = 0; r < static_cast<int>(level->bubbleInfos.size()); ++r) {
            for (int c = 0; c < static_cast<int>(level->bubbleInfos[r].size()); ++c) {
                BubblePtr b = At(r, c);
                if (!b)
                    continue;
                SCOPED_TRACE((CellPoint{r, c}.ToString()));
                const ge::Color px = pixelAt({r, c});
                // Switches on colour, not type, so a dragon is held to the same test as the plain
                // bubble of its colour. Channels are compared with each other by a margin, which
                // leaves room for shading in the artwork.
                switch (b->GetColor()) {
                    case 1:
                        EXPECT_GT(px.b, px.r + 0.2f);
                        break;
                    case 2:
                        EXPECT_GT(px.b, px.g + 0.2f);
                        EXPECT_GT(px.r, px.g + 0.1f);
                        break;
                    case 3:
                        EXPECT_GT(px.r, px.b + 0.2f);
                        EXPECT_GT(px.r, px.g + 0.2f);
                        break;
                    case 4:
                        EXPECT_GT(px.g, px.r + 0.2f);
                        break;
                    case 5:
                        EXPECT_GT(px.g, px.b + 0.2f);
                        EXPECT_GT(px.r, px.b + 0.2f);
                        break;
                    // A bubble with a colour outside 1 to 5 fails here instead of being counted as
                    // checked.
                    default:
                        ADD_FAILURE() << "colour " << b->GetColor();
                }
                ++checked;
            }
        }
        // Guards against a nearly empty board, on which the loop would pass without testing much.
        EXPECT_GT(checked, 60);
        // This relies on cell (20, 5) being empty and within the picture in both levels. It also
        // shows that the sampling can tell background from bubbles.
        const ge::Color background = pixelAt({20, 5});
        EXPECT_NEAR(background.b, 0.29f, 0.02f);  // the camera's clear colour
    }
}

}  // namespace
