// The launcher's screen part: counter, glow colours, appear effect,
// booster arrivals and the bound children.

#include <gtest/gtest.h>

#include <string>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/api.h"
#include "gameengine/render/renderer.h"
#include "launcher_fixture.h"

namespace {

using namespace launchertest;

class LauncherViewTest : public LauncherScene {
protected:
    // The view belongs to the launcher, so this reference is good until the launcher is reset.
    EmitControllerView& view() { return launcher->GetControllerView(); }
    std::string Count() { return view().textFireCount()->text(); }
};

TEST_F(LauncherViewTest, GlowColourByCode) {
    struct Case {
        int code;
        ge::Color color;
    };
    // Codes 0 to 5 light the glow, 0 in white; boosters are white too but put it out. The cases
    // share one view, so 13, coming right after 0, must switch off a glow that is on.
    for (const Case& c :
         {Case{1, {0, 137 / 255.0f, 1, 1}}, Case{2, {170 / 255.0f, 0, 1, 1}},
          Case{3, {1, 28 / 255.0f, 28 / 255.0f, 1}}, Case{4, {127 / 255.0f, 1, 0, 1}},
          Case{5, {1, 235 / 255.0f, 4 / 255.0f, 1}}, Case{0, {1, 1, 1, 1}}, Case{13, {1, 1, 1, 1}},
          Case{24, {1, 1, 1, 1}}, Case{25, {1, 1, 1, 1}}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(EmitControllerView::GetColor(c.code), c.color);
        view().ShowBubbleLight(c.code);
        EXPECT_EQ(view().bubbleLight()->enabled(), c.code >= 0 && c.code <= 5);
    }
}

TEST_F(LauncherViewTest, ASecondCountChangeEndsTheFirstPunch) {
    ge::Transform* label = view().textFireCount()->transform();
    const ge::Vector3 rest = label->localScale();
    view().SetEmitCount(10);
    view().DoAnimEmitCountChange(13);
    world.StepSeconds(0.2);
    EXPECT_EQ(Count(), "10");  // the old number stays during the punch
    // Starting a second punch finishes the first, which writes its 13. Two punches running
    // together could leave the label at a wrong scale, which is why the rest scale is compared at
    // the end.
    view().DoAnimEmitCountChange(8);
    EXPECT_EQ(Count(), "13");  // the first punch came to its end at once
    world.StepSeconds(0.6);
    EXPECT_EQ(Count(), "8");
    EXPECT_EQ(label->localScale(), rest);

    view().DoAnimEmitCountChange(4);
    world.StepSeconds(0.1);
    // Setting the number directly must drop the running punch, or its pending 4 would overwrite 21
    // when it ended.
    view().SetEmitCount(21);
    EXPECT_EQ(Count(), "21");
    world.StepSeconds(0.6);
    EXPECT_EQ(Count(), "21");
    EXPECT_EQ(label->localScale(), rest);
}

TEST_F(LauncherViewTest, AppearEffectRunsForItsTime) {
    int ended = 0;
    view().ShowInitEffect([&ended] { ++ended; });
    EXPECT_TRUE(view().initEffect()->activeSelf());
    // Together the two steps place the end of the effect between 1.0 and 1.2 seconds.
    world.StepSeconds(1.0);
    EXPECT_EQ(ended, 0);
    world.StepSeconds(0.2);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(view().initEffect()->activeSelf());
}

TEST_F(LauncherViewTest, BoosterArrivalEndsWhereItStarted) {
    for (bool add5 : {true, false}) {
        SCOPED_TRACE(add5);
        const EmitControllerView::PropsEffect& effect =
            add5 ? view().add5Effect() : view().superEmitEffect();
        // Copied, not referenced, because the effect moves this same transform while it runs.
        const ge::Vector3 rest = effect.transform->localPosition();
        int ended = 0;
        auto done = [&ended] { ++ended; };
        add5 ? launcher->ShowAdd5Effect(done) : launcher->ShowSuperEmitEffect(done);
        EXPECT_TRUE(effect.transform->gameObject()->activeSelf());
        EXPECT_TRUE(effect.light->gameObject()->activeSelf());
        // The light goes out first, within 0.6 seconds; the effect is at height 0 by 1.6 and calls
        // done before 1.8. The start pose is then restored, so the next arrival begins from the
        // same place.
        world.StepSeconds(0.6);
        EXPECT_FALSE(effect.light->gameObject()->activeSelf());
        EXPECT_EQ(effect.light->localRotation(), ge::Quaternion::identity());
        world.StepSeconds(1.0);
        EXPECT_EQ(ended, 0);
        EXPECT_NEAR(effect.transform->localPosition().y, 0, 1e-3f);
        world.StepSeconds(0.2);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(effect.transform->gameObject()->activeSelf());
        EXPECT_EQ(effect.transform->localPosition(), rest);
        EXPECT_FLOAT_EQ(effect.transform->localScale().x, 1);
        EXPECT_FLOAT_EQ(effect.body->localScale().x, 0.5f);
        EXPECT_TRUE(view().propsParticle()->activeSelf());
    }
}

TEST_F(LauncherViewTest, ButtonClickRunsTheSwap) {
    // With one shot a tap swaps nothing and still plays its sound, so one sound is what the click
    // must leave.
    launcher->SetEmitCount(1);
    audio.sounds.clear();
    launcherNode->gameObject()->GetComponent<ge::Button>()->onClick().Invoke();
    EXPECT_EQ(audio.sounds, std::vector<std::string>{"switchBOB"});
    launcher.reset();  // the view's listener goes with it
    // The map was handed the launcher as well, so it lets go too before the second click, which
    // must find no listener: the sound count stays at 1.
    map->SetLauncherGlow(nullptr);
    launcherNode->gameObject()->GetComponent<ge::Button>()->onClick().Invoke();
    EXPECT_EQ(audio.sounds.size(), 1u);
}

TEST_F(LauncherViewTest, MissingChildIsAContentErrorNamingIt) {
    for (const char* child :
         {"EmitPoint2", "EmitCount", "BubbleLight", "EmitPoint0/EmitPoint", "SuperEmit/Light"}) {
        SCOPED_TRACE(child);
        ge::GameObject* copy = InstantiatePrefab("Prefabs/Game/EmitContainer", content);
        // The child goes at once, so the view built next finds it missing; the error has to carry
        // the path as bound, such as EmitPoint0/EmitPoint.
        ge::DestroyImmediate(copy->transform()->Find(child)->gameObject());
        try {
            EmitControllerView broken(copy->transform());
            ADD_FAILURE() << "bound without " << child;
        } catch (const ge::ContentException& e) {
            EXPECT_NE(std::string(e.what()).find(child), std::string::npos) << e.what();
        }
    }
}

}  // namespace
