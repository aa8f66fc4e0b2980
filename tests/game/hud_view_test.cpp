// The level screen's HUD on the shipped template: the goal icon by pass
// type, the star marks along the bar, the score and stars, a goal step, the
// info panel sliding in, the backgrounds, the board area's layout against
// the screen, and what a widget without the HUD's parts does (a clear error,
// not a crash).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/level/game_view.h"
#include "gameengine/anim/particle_system.h"
#include "gameengine/assets/resources.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/slider.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/errors.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/texture.h"
#include "hud_fixture.h"
#include "ui/tabs/tabs.h"

namespace hudtest {
namespace {

using namespace RareDaros::Quillory::Game;
using PirnEngine::HotFixedBaseView;

// Relative to the view's root. The same object carries the rectangle that places the star marks
// and the slider that shows the score share.
constexpr const char* kStarBar = "InfoView/ScoreProcess/StarProcess/Process";

class HudView : public HudWorld {
protected:
    // The base set-up must run first, since the world and the template loading belong to it. The
    // step after Show gives the screen one frame before a test reads it.
    void SetUp() override {
        HudWorld::SetUp();
        view = HotFixedBaseView::Create<GameView>(Load("GameView"));
        view->Show();
        world.Step();
    }
    // A wrong path is recorded as a failure but does not stop the test, and the helpers below use
    // the result at once, so pass paths that exist in the template.
    ge::Transform* At(const std::string& path) const {
        ge::Transform* t = view->transform()->Find(path);
        EXPECT_TRUE(t) << path;
        return t;
    }
    // Reads the object's own flag, not its parents', so a child of a hidden panel can still count
    // as active.
    bool Active(const std::string& path) const { return At(path)->gameObject()->activeSelf(); }
    std::string Text(const std::string& path) const {
        return At(path)->GetComponent<ge::Text>()->text();
    }
    // One digit per star in the view's order, so "110" means the first two are lit and the last is
    // not.
    std::string Lit() const {
        std::string lit;
        for (const GameView::StarItem& star : view->stars())
            lit += star.tab->isOn() ? '1' : '0';
        return lit;
    }

    std::unique_ptr<GameView> view;
};

// Before the first SetPassType no icon is chosen, so passIcon() is null and the three images are
// hidden.
TEST_F(HudView, OneGoalIconShowsAtATime) {
    const char* icons[] = {"ImageDragon", "ImageClear", "ImageBoss"};
    auto shown = [&] {
        std::string s;
        for (const char* icon : icons)
            s += Active(std::string("InfoView/LevelProcess/") + icon) ? '1' : '0';
        return s;
    };
    EXPECT_EQ(shown(), "000") << "all hidden when bound";
    EXPECT_EQ(view->passIcon(), nullptr);
    struct Step {
        int passType;
        const char* shown;
    };
    // Type 0 is the dragon, 1 the clear goal and 2 the boss; 7 and -1 fall back to the dragon. The
    // repeated 1 checks that choosing the current type again does not hide its icon.
    const Step steps[] = {{0, "100"}, {2, "001"}, {1, "010"}, {1, "010"}, {7, "100"}, {-1, "100"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.passType);
        view->SetPassType(s.passType);
        EXPECT_EQ(shown(), s.shown);
        EXPECT_TRUE(view->passIcon()->gameObject()->activeSelf());
    }
}

TEST_F(HudView, StarMarksSitAlongTheBar) {
    auto* bar = dynamic_cast<ge::RectTransform*>(At(kStarBar));
    ASSERT_TRUE(bar);
    const ge::Vector3 at = bar->localPosition();
    const float w = bar->rect().width;
    ASSERT_GT(w, 0);
    // Read before any marks are moved, so the loop can tell that SetStarProcessPosition leaves the
    // third one alone.
    const ge::Vector3 third = view->GetStarPosition(2)->localPosition();
    struct Case {
        float share1, share2;
        float x1, x2;
    };
    // A mark's x is the bar's centre plus (share - 0.5) times its width. A share of 1/3 gives at.x
    // - w/6, 0 gives the left end at.x - w/2, and 1 the right end at.x + w/2.
    const Case cases[] = {
        {1 / 3.0f, 2 / 3.0f, at.x - w / 6, at.x + w / 6},
        {0, 0, at.x - w / 2, at.x - w / 2},
        {0.5f, 1, at.x, at.x + w / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.share1 << ", " << c.share2);
        view->SetStarProcessPosition(c.share1, c.share2);
        const ge::Vector3 m0 = view->GetStarPosition(0)->localPosition();
        const ge::Vector3 m1 = view->GetStarPosition(1)->localPosition();
        EXPECT_NEAR(m0.x, c.x1, 0.01f);
        EXPECT_NEAR(m1.x, c.x2, 0.01f);
        EXPECT_FLOAT_EQ(m0.y, -20);
        EXPECT_FLOAT_EQ(m1.y, -20);
        EXPECT_FLOAT_EQ(m0.z, at.z);
        EXPECT_EQ(view->GetStarPosition(2)->localPosition(), third) << "the last mark stays";
    }
    EXPECT_THROW(view->GetStarPosition(3), ge::ArgumentOutOfRangeException);
    EXPECT_THROW(view->GetStarPosition(-1), ge::ArgumentOutOfRangeException);
}

TEST_F(HudView, ScoreBarAndStars) {
    view->SetScore(1234, 0.4f, 2);
    EXPECT_EQ(Text("InfoView/ScoreProcess/Score"), "1234");
    EXPECT_FLOAT_EQ(At(kStarBar)->GetComponent<ge::Slider>()->value(), 0.4f);
    EXPECT_EQ(Lit(), "110");
    EXPECT_TRUE(Active("InfoView/ScoreProcess/StarProcess/Star1/On"));
    EXPECT_FALSE(Active("InfoView/ScoreProcess/StarProcess/Star1/Off"));

    view->SetScore(1000000, 0.9f);
    EXPECT_EQ(Text("InfoView/ScoreProcess/Score"), "1000000") << "plain digits, no grouping";
    EXPECT_EQ(Lit(), "110") << "the short form leaves the stars";

    // A bad count changes nothing and says so.
    for (int bad : {0, 4, -1}) {
        // The count must lie in 1 to 3 and is checked before a star changes. The particle is still
        // hidden here although SetScore lit two stars above, so only SetStarCount is seen to play
        // it in this test.
        SCOPED_TRACE(bad);
        EXPECT_THROW(view->SetStarCount(bad), ge::ArgumentOutOfRangeException);
        EXPECT_EQ(Lit(), "110");
        EXPECT_FALSE(Active("InfoView/ScoreProcess/StarProcess/StarParticle"));
    }

    view->SetStarCount(3);
    EXPECT_EQ(Lit(), "111");
    ge::Transform* particle = At("InfoView/ScoreProcess/StarProcess/StarParticle");
    EXPECT_EQ(particle->localPosition(), view->GetStarPosition(2)->localPosition());
    EXPECT_TRUE(particle->gameObject()->activeSelf()) << "played where the star is won";
    // Going down from three stars also turns the later ones off and moves the particle: count n
    // uses mark n - 1, so 1 puts it on mark 0.
    view->SetStarCount(1);
    EXPECT_EQ(Lit(), "100");
    EXPECT_EQ(particle->localPosition(), view->GetStarPosition(0)->localPosition());
    // Taken from the particle system itself, so the wait follows the template if its duration is
    // changed; the extra 0.1 second leaves room for the frame that hides it.
    const float duration = particle->GetComponent<ge::ParticleSystem>()->main.duration;
    world.StepSeconds(duration + 0.1);
    EXPECT_FALSE(particle->gameObject()->activeSelf()) << "put away after one cycle";
}

// The first argument of LevelProcessCountChange is the goal type and the second the new count.
// Type 0 punches the icon and plays the particle, while type 1 just writes the count.
TEST_F(HudView, AGoalStepPunchesTheIconUnlessItIsAClearGoal) {
    const char* kParticle = "InfoView/LevelProcess/Particle";
    view->SetPassType(0);
    view->SetAllLevelProcessCount(30);
    view->LevelProcessCountChange(0, 4);
    EXPECT_EQ(Text("InfoView/LevelProcess/Count"), "4");
    EXPECT_EQ(Text("InfoView/LevelProcess/AllCount"), "30");
    EXPECT_TRUE(Active(kParticle));
    ge::Transform* icon = view->passIcon();
    world.StepSeconds(0.12);
    EXPECT_NE(icon->localScale(), ge::Vector3::one()) << "mid punch";
    // A second step while the first punch runs starts from the rest scale.
    view->LevelProcessCountChange(0, 5);
    // The scale must return to exactly one. If the second punch had taken the half-punched scale
    // as its rest scale, the icon would stay the wrong size after both ended.
    world.StepSeconds(0.6);
    EXPECT_EQ(icon->localScale(), ge::Vector3::one());
    world.StepSeconds(1.0);
    EXPECT_FALSE(Active(kParticle));

    // The shown icon is still the dragon from SetPassType(0), so it is the type passed here, not
    // the current icon, that suppresses the punch and the particle.
    view->LevelProcessCountChange(1, 6);
    EXPECT_EQ(Text("InfoView/LevelProcess/Count"), "6");
    EXPECT_FALSE(Active(kParticle));
    world.StepSeconds(0.12);
    EXPECT_EQ(icon->localScale(), ge::Vector3::one());
    view->SetSaveLevelProcessCount(0);
    EXPECT_EQ(Text("InfoView/LevelProcess/Count"), "0");
}

TEST_F(HudView, TheInfoPanelSlidesInAndRestsWhereTheWidgetPutsIt) {
    ge::Transform* score = At("InfoView/ScoreProcess");
    ge::Transform* goal = At("InfoView/LevelProcess");
    // The rest positions come from the template and must be read before a slide moves the panels.
    const ge::Vector3 scoreRest = score->localPosition();
    const ge::Vector3 goalRest = goal->localPosition();
    view->HideInfo();
    EXPECT_FALSE(Active("InfoView"));
    // Two calls in a row must not add up: if the second took the already shifted position as the
    // resting place, the panels would stop away from scoreRest and goalRest.
    view->DoShowInfo();
    view->DoShowInfo();
    EXPECT_TRUE(Active("InfoView"));
    world.Step();  // the bus's update starts the slides
    world.Step();
    EXPECT_LT(score->localPosition().x, scoreRest.x - 100) << "the score comes from the left";
    EXPECT_GT(goal->localPosition().x, goalRest.x + 100) << "the goal from the right";
    world.StepSeconds(0.6);
    EXPECT_EQ(score->localPosition(), scoreRest);
    EXPECT_EQ(goal->localPosition(), goalRest);
    view->HideInfo();
    view->ShowInfo();
    EXPECT_TRUE(Active("InfoView"));
}

TEST_F(HudView, TheBackgroundTakesAnySpriteOrNone) {
    auto* bg = At("Bg")->GetComponent<ge::SpriteRenderer>();
    auto sprite = ge::Resources::Load<ge::Sprite>("Textures/GameMap/game_4");
    ASSERT_TRUE(sprite);
    view->SetSpriteBg(sprite);
    EXPECT_EQ(bg->sprite(), sprite);
    view->SetSpriteBg(nullptr);
    EXPECT_EQ(bg->sprite(), nullptr);
}

TEST_F(HudView, TheBoardAreaFillsTheScreenBelowTheHud) {
    // World corners let rectangles under different parents be compared directly. Index 0 is the
    // bottom-left corner, 1 the top-left and 2 the top-right.
    auto corners = [&](const char* path) {
        auto* rect = dynamic_cast<ge::RectTransform*>(At(path));
        EXPECT_TRUE(rect) << path;
        return rect->GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
    };
    // This lambda hides the fixture's world until the end of the test, so no frames can be stepped
    // by that name below it.
    auto world = [&](const char* path) { return At(path)->position(); };
    const auto screen = corners("");
    const auto content = corners("Content");
    const auto hud = corners("InfoView");
    // One design unit in world units, and a tolerance of two of them.
    const float unit = (screen[2].x - screen[0].x) / 1080;
    const float near = 2 * unit;

    auto* board = dynamic_cast<ge::RectTransform*>(At("Content/BubbleContainer"));
    // This is the container's own local width, 12 * 102.67 = 1232.04. It is wider than the
    // 1080-unit screen, so it cannot be compared with the world corners.
    EXPECT_NEAR(board->rect().width, 12 * 102.67f, 0.01f) << "twelve cells in board units";
    EXPECT_NEAR(content[0].x, screen[0].x, near);
    EXPECT_NEAR(content[2].x, screen[2].x, near);
    EXPECT_NEAR(content[0].y, screen[0].y, near) << "down to the bottom";
    EXPECT_NEAR(content[1].y, hud[0].y, near) << "up to the HUD";
    EXPECT_NEAR(board->GetWorldCorners()[1].y, content[1].y, near) << "hung from the top";

    // The launcher, its place and the board's emit point agree.
    const ge::Vector3 launcher = world("Content/EmitContainer");
    for (const char* path : {"Content/EmitPosition", "Content/BubbleContainer/EmitPoint"}) {
        SCOPED_TRACE(path);
        EXPECT_NEAR(world(path).x, launcher.x, near);
        EXPECT_NEAR(world(path).y, launcher.y, near);
    }
    // The fly targets lie over the goal icon and the star bar.
    const struct {
        const char* target;
        const char* over;
    } targets[] = {{"Content/DragonFlyEndPosition", "InfoView/LevelProcess/ImageDragon"},
                   {"Content/StarFlyEndPosition", "InfoView/ScoreProcess/StarProcess"}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.target);
        EXPECT_NEAR(world(t.target).x, world(t.over).x, near);
        EXPECT_NEAR(world(t.target).y, world(t.over).y, near);
    }
    // The ground must be below the bottom edge, but by less than 150 design units.
    EXPECT_LT(world("Content/Ground").y, screen[0].y) << "falls land just off the screen";
    EXPECT_GT(world("Content/Ground").y, screen[0].y - 150 * unit);
}

TEST_F(HudView, EveryRangeOfLevelsHasAFullScreenBackground) {
    auto* bg = At("Bg");
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        auto sprite = ge::Resources::Load<ge::Sprite>("Textures/GameMap/game_" + std::to_string(n));
        ASSERT_TRUE(sprite);
        // Drawn at the root's scale it covers the design screen exactly.
        EXPECT_FLOAT_EQ(sprite->size().x * bg->localScale().x, 1080);
        // The picture's size times the Bg object's scale must give 1080 by 1920, so a new
        // background needs the same sprite size as the others or it will not fit the screen.
        EXPECT_FLOAT_EQ(sprite->size().y * bg->localScale().y, 1920);
    }
}

TEST_F(HudView, AWidgetWithoutTheHudsPartsGivesAClearError) {
    // A continue panel has none of the HUD's paths.
    auto bare = HotFixedBaseView::Create<GameView>(Load("BuyToContinueClearView"));
    // Each call is wrapped so that one loop can run them and name the failing index. SetStarCount
    // gets 1, a valid count, so its error comes from the absent parts and not from the range
    // check.
    const std::function<void()> calls[] = {
        [&] { bare->SetPassType(0); },
        [&] { bare->SetScore(1, 0.1f); },
        [&] { bare->SetScore(1, 0.1f, 1); },
        [&] { bare->SetStarProcessPosition(0.2f, 0.4f); },
        [&] { bare->SetAllLevelProcessCount(1); },
        [&] { bare->SetSaveLevelProcessCount(1); },
        [&] { bare->LevelProcessCountChange(0, 1); },
        [&] { bare->SetStarCount(1); },
        [&] { bare->ShowInfo(); },
        [&] { bare->HideInfo(); },
        [&] { bare->SetSpriteBg(nullptr); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(calls[i](), ge::NullReferenceException);
    }
    // Unlike the calls above, GetStarPosition does not throw for an absent mark: a valid index
    // gives null, which a caller has to check.
    EXPECT_EQ(bare->GetStarPosition(0), nullptr);
}

}  // namespace
}  // namespace hudtest
