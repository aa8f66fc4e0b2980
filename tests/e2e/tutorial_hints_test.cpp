// The tutorial hints of the shipped levels, on screen: for each level whose
// page points at board cells or at a menu booster, the page comes up, every
// bubble it talks about sits in its cell, lifted above the overlay, on the
// screen and clear of the page's panel; the hand of a booster page points
// into the item it names, and that item is lifted too. A picture of each:
// level-tutorial-hints-<level>.png.

#include <filesystem>
#include <string>
#include <vector>

#include "game/common/game_constant.h"
#include "game/level/guide_manager.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/render/renderer.h"
#include "level_fixture.h"

namespace leveltest {
namespace {

using Common::SortingOrder;

struct HintCase {
    int level;
    const char* page;  // under "GuideView"
    const char* item;  // the menu item the hand points at, or none
};

void PrintTo(const HintCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class TutorialHints : public LevelWorld, public ::testing::WithParamInterface<HintCase> {
protected:
    // The overlay's screen rect, the screen itself.
    ge::Rect Screen() const { return ui.ScreenRect(WidgetPath("GuideView")); }
};

TEST_P(TutorialHints, PointAtWhatTheyTalkAbout) {
    const HintCase& hint = GetParam();
    const std::string file =
        "Resources/LevelData/guanqiaTable_" + std::to_string(hint.level) + ".xml";
    std::filesystem::copy_file(std::filesystem::path(QL_CONTENT_DIR) / file,
                               world.contentDir() / file,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(Boot());
    StartGame(hint.level);
    const std::string page = std::string(hint.page);
    ASSERT_TRUE(world.StepUntil([&] { return Shown("GuideView", page); }, 1800));
    world.StepSeconds(0.5);
    ui.SaveScreenshot(ge::testing::PictureFolder() /
                      ("level-tutorial-hints-" + std::to_string(hint.level) + ".png"));

    const ge::Rect screen = Screen();
    const ge::Rect panel = ui.ScreenRect(WidgetPath("GuideView", page + "/Panel"));
    const auto cells = Game::GuideManager().GetGuideBubblePoints(hint.level);
    EXPECT_EQ(cells.empty(), hint.item != nullptr) << "a page points at cells or at an item";
    for (const auto& cell : cells) {
        SCOPED_TRACE("cell " + std::to_string(cell.x) + ", " + std::to_string(cell.y));
        const auto& bubble = game()->bubbleMap()->bubbles().Get({cell.x, cell.y});
        ASSERT_TRUE(bubble) << "nothing to show in the cell";
        const auto sprites = bubble->gameObject()->GetComponentsInChildren<ge::SpriteRenderer>();
        ASSERT_FALSE(sprites.empty());
        for (const ge::SpriteRenderer* sprite : sprites)
            EXPECT_EQ(sprite->sortingOrder(), SortingOrder::GUIDE + 1) << "not lifted";
        const ge::Vector3 at = PirnEngine::HotfixedObject::GetUICamera()->WorldToScreenPoint(
            bubble->transform()->position());
        const ge::Vector2 centre = ScreenOfCell(cell.x, cell.y);
        EXPECT_NEAR(at.x, centre.x, 1.0f);
        EXPECT_NEAR(at.y, centre.y, 1.0f);
        EXPECT_TRUE(screen.Contains(centre))
            << "off the screen at " << centre.x << ", " << centre.y;
        EXPECT_FALSE(panel.Contains(centre))
            << "under the page's panel at " << centre.x << ", " << centre.y;
    }
    if (hint.item) {
        const std::string item = WidgetPath("GameView", std::string("MenuView/") + hint.item);
        ASSERT_FALSE(item.empty());
        auto* canvas = ui.Find(item)->GetComponent<ge::Canvas>();
        ASSERT_TRUE(canvas) << "not lifted";
        EXPECT_TRUE(canvas->overrideSorting());
        EXPECT_EQ(canvas->sortingOrder(), SortingOrder::GUIDE + 1);
        // The hand's pivot is its finger tip, however the hand is turned.
        const std::string handPath = WidgetPath("GuideView", page + "/Hand");
        const ge::Rect hand = ui.ScreenRect(handPath);
        const ge::Vector3 pivot = PirnEngine::HotfixedObject::GetUICamera()->WorldToScreenPoint(
            ui.Find(handPath)->transform()->position());
        const ge::Vector2 tip{pivot.x, pivot.y};
        const ge::Rect target = ui.ScreenRect(item);
        EXPECT_TRUE(target.Contains(tip))
            << "the hand points at " << tip.x << ", " << tip.y << "; the item spans "
            << target.xMin() << ".." << target.xMax() << ", " << target.yMin() << ".."
            << target.yMax();
        EXPECT_TRUE(screen.Contains({hand.xMin(), hand.yMin()}) &&
                    screen.Contains({hand.xMax(), hand.yMax()}))
            << "the hand leaves the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShippedLevels, TutorialHints,
    ::testing::Values(HintCase{6, "GuideView4", nullptr}, HintCase{11, "GuideView5", nullptr},
                      HintCase{15, "GuideView14", "ItemRainbow"},
                      HintCase{16, "GuideView10", nullptr}, HintCase{17, "GuideView15", "ItemFire"},
                      HintCase{19, "GuideView16", "ItemLightning"},
                      HintCase{21, "GuideView9", nullptr}, HintCase{31, "GuideView8", nullptr},
                      HintCase{41, "GuideView13", nullptr}, HintCase{56, "GuideView6", nullptr},
                      HintCase{66, "GuideView7", nullptr}, HintCase{81, "GuideView11", nullptr},
                      HintCase{101, "GuideView12", nullptr}, HintCase{121, "GuideView17", nullptr},
                      HintCase{151, "GuideView18", nullptr}, HintCase{221, "GuideView19", nullptr}),
    [](const ::testing::TestParamInfo<HintCase>& info) {
        return "Level" + std::to_string(info.param.level);
    });

}  // namespace
}  // namespace leveltest
