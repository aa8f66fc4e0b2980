// Floating scores over the shipped templates: one pooled player a colour,
// popups drawn behind the ones showing, random colours for colourless
// bubbles, unknown colours skipped, and the numbers drawn as centred rows of
// the colour's digit sprites.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "effect_scene_fixture.h"
#include "game/shooting/bubble_score_controller.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/texture.h"

namespace {

using namespace RareDaros::Quillory::Game;
using effecttest::EffectScene;

// Runs a BubbleScoreController on the scene's effect node and judges it by that node's children.
// The colour templates, such as "RedScore", are children of the same node and have to be inactive,
// or they would be counted as popups.
class Scores : public EffectScene {
protected:
    Scores() { controller = std::make_unique<BubbleScoreController>(effects); }
    // The shown popups on the container: colour of their text to count.
    std::vector<ge::Transform*> ShownPopups() {
        // Follows child order, so the front entry is the popup drawn furthest back, which is the
        // newest one.
        std::vector<ge::Transform*> shown;
        for (int i = 0; i < effects->childCount(); ++i) {
            ge::Transform* t = effects->GetChild(i);
            if (t->name().find("Score") != std::string::npos && t->gameObject()->activeSelf())
                shown.push_back(t);
        }
        return shown;
    }
    // Gives null for a node without the component, and the callers dereference the result
    // unchecked.
    static ScoreDigits* Digits(ge::Transform* popup) {
        return popup->gameObject()->GetComponent<ScoreDigits>();
    }
    std::unique_ptr<BubbleScoreController> controller;
};

TEST_F(Scores, AWaveOfTwelveShowsTwelvePopupsInTheirColoursAndKeepsThem) {
    std::map<int, int> asked;
    for (int i = 0; i < 12; ++i) {
        // Cycles through colours 1 to 5, so twelve calls ask for colours 1 and 2 three times and
        // for 3, 4 and 5 twice.
        const int color = i % 5 + 1;
        ++asked[color];
        // PlayScore takes a world position, so the local offset is converted first.
        controller->PlayScore(10 + i, color, effects->TransformPoint({i * 40.0f, 0, 0}));
    }
    const auto shown = ShownPopups();
    ASSERT_EQ(shown.size(), 12u);
    std::map<std::string, int> byTemplate;
    for (ge::Transform* t : shown) {
        // Cuts the name right after "Score" to find the popup's template: for "BlueScore" plus any
        // suffix, find gives 4 and 4 + 5 keeps the nine letters "BlueScore".
        const std::string templateGlyphs =
            Digits(effects->Find(t->name().substr(0, t->name().find("Score") + 5)))->glyphs;
        EXPECT_EQ(Digits(t)->glyphs, templateGlyphs);
        EXPECT_NEAR(Digits(t)->alpha(), 1, 1e-4f);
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
    // The pools together hold exactly the twelve popups, so none was destroyed on finishing and
    // none was made in advance.
    EXPECT_EQ(pooled, 12);
}

TEST_F(Scores, APopupPopsRestsRisesAndGoesBackAtItsRestScale) {
    const ge::Vector3 at{120, -40, 0};
    controller->PlayScore(30, 3, effects->TransformPoint(at));
    ge::Transform* popup = ShownPopups().front();
    // The rest scale is read from the template because the popup itself starts at half of it.
    const float rest = effects->Find("RedScore")->localScale().x;
    EXPECT_EQ(Digits(popup)->text(), "30");
    EXPECT_NEAR(popup->localPosition().x, at.x, 1e-3f);
    EXPECT_NEAR(popup->localScale().x, rest * 0.5f, 1e-4f);
    world.StepSeconds(0.5);
    EXPECT_NEAR(popup->localScale().x, rest, 1e-4f);
    EXPECT_NEAR(popup->localPosition().y, at.y, 1e-3f);
    world.StepSeconds(0.4);  // 0.9 s: risen, grown, fading
    EXPECT_GT(popup->localPosition().y, at.y + 80);
    EXPECT_GT(popup->localScale().x, rest * 1.3f);
    EXPECT_LT(Digits(popup)->alpha(), 0.6f);
    // This brings the total to 1.0 s, when the popup is switched off and returned to its pool.
    world.StepSeconds(0.1);
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    // The scale was above 1.3 times rest a moment ago; resetting it keeps the next use of this
    // popup from inheriting the grown size.
    EXPECT_NEAR(popup->localScale().x, rest, 1e-4f);
}

TEST_F(Scores, TheLaterPopupOfAColourIsDrawnBehindTheEarlierOne) {
    controller->PlayScore(10, 1, effects->TransformPoint({0, 0, 0}));
    ge::Transform* first = ShownPopups().front();
    world.StepSeconds(0.1);
    controller->PlayScore(20, 1, effects->TransformPoint({0, 0, 0}));
    // A new popup is put at child index 0, behind its siblings. `first` was fetched before this
    // call, as its own index moves up when the second arrives.
    ge::Transform* second = effects->GetChild(0);
    EXPECT_NE(second, first);
    EXPECT_EQ(Digits(second)->text(), "20");
    EXPECT_LT(second->GetSiblingIndex(), first->GetSiblingIndex());
}

TEST_F(Scores, ColourlessScoresTakeARandomColourAndUnknownColoursAreSkipped) {
    // Seeding the global generator fixes the forty draws, so whether all five colours turn up does
    // not vary between runs.
    ge::GlobalRandom().InitState(7);
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i)
        controller->PlayScore(10, i % 2 == 0 ? 0 : -3, {0, 0, 0});
    for (ge::Transform* t : ShownPopups())
        seen.insert(t->name().substr(0, t->name().find("Score")));
    EXPECT_EQ(seen.size(), 5u);
    // The earlier popups must be gone before the next loop can take an empty list to mean that
    // nothing was shown.
    world.StepSeconds(1.0);
    for (int color : {6, 9, 100}) {
        // Cleared for each colour so that the message found below comes from this call; 6 is the
        // first value past the known colours.
        world.log().Clear();
        controller->PlayScore(10, color, {0, 0, 0});
        EXPECT_TRUE(ShownPopups().empty()) << color;
        EXPECT_TRUE(world.log().Contains("no floating score of colour " + std::to_string(color)));
    }
}

// The shown digit cells of a popup: their sprite and local x.
struct Cell {
    const ge::Sprite* sprite;
    float x;
};
// The loaded glyph, e.g. Glyph("red", '4'): the very sprite a shown cell holds.
const ge::Sprite* Glyph(const std::string& colour, char digit) {
    // Builds a path such as "Textures/Score/red/4". The raw pointer is used for comparing
    // identity, not for reading the sprite.
    return ge::Resources::Load<ge::Sprite>("Textures/Score/" + colour + "/" + digit).get();
}
std::vector<Cell> ShownCells(ge::Transform* popup) {
    std::vector<Cell> cells;
    for (int i = 0; i < popup->childCount(); ++i) {
        ge::Transform* c = popup->GetChild(i);
        // A pooled popup keeps spare cells from longer numbers switched off; they are not part of
        // the number now showing.
        if (!c->gameObject()->activeSelf())
            continue;
        auto* r = c->gameObject()->GetComponent<ge::SpriteRenderer>();
        // A cell without a renderer is kept with a null sprite, so the test reports it instead of
        // dropping it from the count.
        cells.push_back({r ? r->sprite().get() : nullptr, c->localPosition().x});
    }
    return cells;
}

TEST_F(Scores, TheNumberIsACentredRowOfItsColoursDigitSprites) {
    struct Case {
        int score;
        int color;
        const char* folder;
    };
    const Case cases[] = {{7, 1, "blue"}, {30, 2, "purple"}, {405, 3, "red"}, {1290, 5, "yellow"}};
    for (const Case& c : cases) {
        controller->PlayScore(c.score, c.color, {0, 0, 0});
        ge::Transform* popup = effects->GetChild(0);
        const std::string digits = std::to_string(c.score);
        const auto cells = ShownCells(popup);
        // Must stop the test on a mismatch, as the loop below indexes `digits` by cell.
        ASSERT_EQ(cells.size(), digits.size()) << c.score;
        const float advance = Digits(popup)->advance;
        for (size_t i = 0; i < cells.size(); ++i) {
            ASSERT_NE(cells[i].sprite, nullptr) << c.score << " digit " << i;
            EXPECT_EQ(cells[i].sprite, Glyph(c.folder, digits[i])) << c.score << " digit " << i;
            if (i > 0)
                EXPECT_NEAR(cells[i].x - cells[i - 1].x, advance, 1e-4f) << c.score;
        }
        // A row centred on the popup has ends that cancel out: three digits sit at -advance, 0 and
        // +advance. For a single digit front and back are the same cell, so its x must be 0.
        EXPECT_NEAR(cells.front().x + cells.back().x, 0, 1e-4f) << c.score;
        world.StepSeconds(1.0);
    }
}

TEST_F(Scores, APooledPopupShowsAShorterNumberWithoutItsOldDigitsAndFadesThemAll) {
    controller->PlayScore(12345, 4, {0, 0, 0});
    ge::Transform* popup = effects->GetChild(0);
    // Taken after the five-digit number, so the later equality shows that the shorter one neither
    // adds nor removes cells.
    const int cellsMade = popup->childCount();
    world.StepSeconds(1.0);
    controller->PlayScore(60, 4, {0, 0, 0});
    // The same node has to come back from the pool; with a fresh popup the checks for leftover
    // digits would prove nothing.
    ASSERT_EQ(effects->GetChild(0), popup);
    EXPECT_EQ(popup->childCount(), cellsMade);
    const auto cells = ShownCells(popup);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].sprite, Glyph("green", '6'));
    EXPECT_EQ(cells[1].sprite, Glyph("green", '0'));
    world.StepSeconds(0.9);
    // Reads the first two children directly, which are the cells showing 6 and 0, to check that
    // the fade reaches each digit's own renderer.
    for (int i = 0; i < 2; ++i) {
        auto* r = popup->GetChild(i)->gameObject()->GetComponent<ge::SpriteRenderer>();
        EXPECT_LT(r->color().a, 0.6f) << i;
        EXPECT_NEAR(r->color().r, 1, 1e-4f) << "the art carries the colour, not the tint";
    }
}

}  // namespace
