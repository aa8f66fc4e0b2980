// Pictures of the level screen and its continue offers, at half the design
// size: the screen over the board of a shipped level with a score of
// two stars and a goal count, the booster strip and the hint over it, and
// each goal's continue panel. The checks
// are the ones a picture can fail without anyone noticing: the board and
// the background drawn under the HUD, and each panel's own goal art.

#include <gtest/gtest.h>

#include <memory>

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/board/chain_factory.h"
#include "game/common/level_data.h"
#include "game/level/buy_to_continue_view.h"
#include "game/level/cancel_props_view.h"
#include "game/level/game_info.h"
#include "game/level/game_view.h"
#include "game/level/guide_sign_view.h"
#include "gameengine/assets/resources.h"
#include "gameengine/render/texture.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

using namespace RareDaros::Quillory::Game;
using PirnEngine::HotFixedBaseView;
using RareDaros::Quillory::Common::LevelData;

class HudPictures : public HudWorld {
protected:
    HudPictures() : HudWorld(540, 960) {}
    void RunToEnd(ge::Routine routine) {
        ge::RoutineHandle handle = host->StartCoroutine(std::move(routine));
        ASSERT_TRUE(world.StepUntil([&] { return !handle.running(); }));
    }
};

TEST_F(HudPictures, TheLevelScreenOverAShippedBoard) {
    auto view = HotFixedBaseView::Create<GameView>(Load("GameView"));
    ge::Transform* root = view->transform();
    ge::Transform* container = root->Find("Content/BubbleContainer");
    ASSERT_TRUE(container);

    auto bubbles = std::make_shared<BubbleFactory>();
    bubbles->SetBubbleContainer(container);
    auto chains = std::make_shared<ChainFactory>();
    chains->SetChainContainer(container);
    RunToEnd(bubbles->InitFactoryBubbles());
    RunToEnd(chains->InitFactoryChains());
    auto map = BubbleMap::Create(container);
    map->SetBubbleContent(root->Find("Content"));
    map->SetDropContainer(root->Find("Content/DropContainer"));
    map->SetEffectContainer(root->Find("Content/EffectContainer"));
    map->bubbleFactory = bubbles;
    map->chainFactory = chains;

    GameInfo info;
    info.levelData = LevelData::GetLevelData(1);
    map->InitBubbles(info.levelData, info.levelData->bubbleInfos);
    map->InitChains(info.levelData->chainInfos);
    const int rows = static_cast<int>(info.levelData->bubbleInfos.size());
    container->SetLocalPosition(map->GetBubbleContainerPosition(rows - 1));

    info.score = info.levelData->scoreLevel2 + 1;
    ASSERT_EQ(info.starCount(), 2);
    view->SetSpriteBg(ge::Resources::Load<ge::Sprite>("Textures/GameMap/game_1"));
    view->SetPassType(info.levelData->passType);
    view->SetStarProcessPosition(info.star1Process(), info.star2Process());
    view->SetScore(info.score, info.starProcess(), info.starCount());
    view->SetAllLevelProcessCount(12);
    view->SetSaveLevelProcessCount(7);
    view->Show();
    view->DoShowInfo();
    world.StepSeconds(0.7);
    Picture("hud-level.png");

    ge::FrameImage frame = ge::RenderSystem::Of(world.runtime())->Capture();
    // The board camera draws the background under the board: the sky at the
    // middle of the left edge, not the black of an undrawn frame.
    const ge::Color sky = frame.At(8, 480);
    EXPECT_GT(sky.b, 0.5f) << "the background is drawn";
    EXPECT_EQ(ui.TextOf("Engine/UIRoot/NormalRoot/GameView/InfoView/ScoreProcess/Score"),
              std::to_string(info.score));
    map.reset();
}

TEST_F(HudPictures, TheBoosterStripAndTheHintOverTheScreen) {
    auto view = HotFixedBaseView::Create<GameView>(Load("GameView"));
    view->SetSpriteBg(ge::Resources::Load<ge::Sprite>("Textures/GameMap/game_6"));
    view->SetPassType(2);
    view->Show();
    view->GetChildView<CancelPropsView>("CancelPropsView")->Show(25);
    world.Step();
    Picture("hud-booster-strip.png");
    view->GetChildView<GuideSignView>("GuideSignView")->Show([] {});
    world.Step();
    Picture("hud-hint.png");
    EXPECT_EQ(ui.TextOf("Engine/UIRoot/NormalRoot/GameView/GuideSignView/Content/BtnConfirm/Text"),
              "Got it");
}

class ContinuePanelPictures : public HudPictures,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(ContinuePanelPictures, EachGoalHasItsPanel) {
    const std::string name = GetParam();
    auto view = HotFixedBaseView::Create<BuyToContinueView>(Load(name));
    view->SetFree(name == "BuyToContinueDragonView");
    view->SetAdButtonEnable(name != "BuyToContinueBossView");
    view->Show(
        3, [] {}, [] {}, [] {});
    world.StepSeconds(0.2);
    Picture("hud-" + name + ".png");
    EXPECT_TRUE(ui.IsActive("Engine/UIRoot/ModalRoot/" + name + "/Content/Icon"));
}

INSTANTIATE_TEST_SUITE_P(Goals, ContinuePanelPictures,
                         ::testing::Values("BuyToContinueDragonView", "BuyToContinueClearView",
                                           "BuyToContinueBossView"));

}  // namespace
}  // namespace hudtest
