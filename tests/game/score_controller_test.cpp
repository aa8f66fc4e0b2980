// Floating scores over the shipped templates: one pooled player a colour,
// popups drawn behind the ones showing, random colours for colourless
// bubbles, and unknown colours skipped.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "effect_scene_fixture.h"
#include "game/shooting/bubble_score_controller.h"
#include "gameengine/core/api.h"
#include "gameengine/render/text_mesh.h"

namespace {

using namespace RareDaros::Quillory::Game;
using effecttest::EffectScene;

class Scores : public EffectScene {
protected:
    Scores() { controller = std::make_unique<BubbleScoreController>(effects); }
    // The shown popups on the container: colour of their text to count.
    std::vector<ge::Transform*> ShownPopups() {
        std::vector<ge::Transform*> shown;
        for (int i = 0; i < effects->childCount(); ++i) {
            ge::Transform* t = effects->GetChild(i);
            if (t->name().find("Score") != std::string::npos && t->gameObject()->activeSelf())
                shown.push_back(t);
        }
        return shown;
    }
    std::unique_ptr<BubbleScoreController> controller;
};

TEST_F(Scores, AWaveOfTwelveShowsTwelvePopupsInTheirColoursAndKeepsThem) {
    std::map<int, int> asked;
    for (int i = 0; i < 12; ++i) {
        const int color = i % 5 + 1;
        ++asked[color];
        controller->PlayScore(10 + i, color, effects->TransformPoint({i * 40.0f, 0, 0}));
    }
    const auto shown = ShownPopups();
    ASSERT_EQ(shown.size(), 12u);
    std::map<std::string, int> byTemplate;
    for (ge::Transform* t : shown) {
        auto* text = t->gameObject()->GetComponent<ge::TextMesh>();
        const ge::Color templateColour =
            effects->Find(t->name().substr(0, t->name().find("Score") + 5))
                ->gameObject()
                ->GetComponent<ge::TextMesh>()
                ->color();
        EXPECT_NEAR(text->color().r, templateColour.r, 1e-4f);
        EXPECT_NEAR(text->color().a, 1, 1e-4f);
        ++byTemplate[t->name().substr(0, t->name().find("Score"))];
    }
    EXPECT_EQ(byTemplate["Blue"], asked[1]);
    EXPECT_EQ(byTemplate["Purple"], asked[2]);
    EXPECT_EQ(byTemplate["Red"], asked[3]);
    EXPECT_EQ(byTemplate["Green"], asked[4]);
    EXPECT_EQ(byTemplate["Yellow"], asked[5]);
    world.StepSeconds(1.0);
    EXPECT_TRUE(ShownPopups().empty());
    int pooled = 0;
    for (int color = 1; color <= 5; ++color)
        pooled += controller->handler(color)->pool().countInactive();
    EXPECT_EQ(pooled, 12);
}

TEST_F(Scores, APopupPopsRestsRisesAndGoesBackAtItsRestScale) {
    const ge::Vector3 at{120, -40, 0};
    controller->PlayScore(30, 3, effects->TransformPoint(at));
    ge::Transform* popup = ShownPopups().front();
    const float rest = effects->Find("RedScore")->localScale().x;
    EXPECT_EQ(popup->gameObject()->GetComponent<ge::TextMesh>()->text(), "30");
    EXPECT_NEAR(popup->localPosition().x, at.x, 1e-3f);
    EXPECT_NEAR(popup->localScale().x, rest * 0.5f, 1e-4f);
    world.StepSeconds(0.5);
    EXPECT_NEAR(popup->localScale().x, rest, 1e-4f);
    EXPECT_NEAR(popup->localPosition().y, at.y, 1e-3f);
    world.StepSeconds(0.4);  // 0.9 s: risen, grown, fading
    EXPECT_GT(popup->localPosition().y, at.y + 80);
    EXPECT_GT(popup->localScale().x, rest * 1.3f);
    EXPECT_LT(popup->gameObject()->GetComponent<ge::TextMesh>()->color().a, 0.6f);
    world.StepSeconds(0.1);
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    EXPECT_NEAR(popup->localScale().x, rest, 1e-4f);
}

TEST_F(Scores, TheLaterPopupOfAColourIsDrawnBehindTheEarlierOne) {
    controller->PlayScore(10, 1, effects->TransformPoint({0, 0, 0}));
    ge::Transform* first = ShownPopups().front();
    world.StepSeconds(0.1);
    controller->PlayScore(20, 1, effects->TransformPoint({0, 0, 0}));
    ge::Transform* second = effects->GetChild(0);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->gameObject()->GetComponent<ge::TextMesh>()->text(), "20");
    EXPECT_LT(second->GetSiblingIndex(), first->GetSiblingIndex());
}

TEST_F(Scores, ColourlessScoresTakeARandomColourAndUnknownColoursAreSkipped) {
    ge::GlobalRandom().InitState(7);
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i)
        controller->PlayScore(10, i % 2 == 0 ? 0 : -3, {0, 0, 0});
    for (ge::Transform* t : ShownPopups())
        seen.insert(t->name().substr(0, t->name().find("Score")));
    EXPECT_EQ(seen.size(), 5u);
    world.StepSeconds(1.0);
    for (int color : {6, 9, 100}) {
        world.log().Clear();
        controller->PlayScore(10, color, {0, 0, 0});
        EXPECT_TRUE(ShownPopups().empty()) << color;
        EXPECT_TRUE(world.log().Contains("no floating score of colour " + std::to_string(color)));
    }
}

}  // namespace
