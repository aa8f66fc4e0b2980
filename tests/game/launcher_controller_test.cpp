// The launcher: slots, queue, shot count, swaps, boosters, moving up and
// the forced colour, on a live board with the shipped bubbles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameengine/anim/particle_system.h"
#include "gameengine/canvas/text.h"
#include "gameengine/render/renderer.h"
#include "launcher_fixture.h"

namespace {

using namespace launchertest;
using Codes = std::vector<int>;

using LauncherTest = LauncherScene;

// The presets 1, 3, 5, 4 are dealt in order: the fill puts 1 and 3 in slots 1 and 2 and leaves 5
// and 4 queued, while slot 3 stays empty because super is off. After the shot, 3 moves up and 5
// leaves the queue for slot 2.
TEST_F(LauncherTest, LevelOnePresetsComeFirstAndMoveUpAfterAShot) {
    Fill({{4, 2, 4, 2}});  // the board's colours do not matter while presets wait
    map->RecaculateMaxRow();
    StartLevel(1, 20);
    EXPECT_EQ(Slots(), (Codes{1, 3, 0}));
    EXPECT_EQ(Queue(), (std::vector<int>{5, 4}));
    EXPECT_EQ(launcher->GetCurrentEmitBubble()->transform()->localPosition(),
              Marker(0)->localPosition());
    EXPECT_FLOAT_EQ(launcher->GetCurrentEmitBubble()->localScale().x, Bubble::NORMAL_SCALE);
    EXPECT_FLOAT_EQ(launcher->GetPrepareEmitBubble()->localScale().x,
                    EmitController::PrepareEmitScale);
    EXPECT_TRUE(launcher->GetCurrentEmitBubble()->IsEmitBubble());

    BubblePtr shot = launcher->GetCurrentEmitBubble();
    launcher->Fire();
    EXPECT_EQ(launcher->GetLeftEmitCount(), 19);
    EXPECT_EQ(launcher->GetControllerView().textFireCount()->text(), "19");
    launcher->PrepareNextBubble(*map);
    EXPECT_EQ(Slots(), (Codes{3, 5, 0}));
    // The slots change at once, but the bubble takes time to glide and change its scale, so both
    // are checked after the move.
    Settle();
    EXPECT_EQ(launcher->GetCurrentEmitBubble()->transform()->localPosition(),
              Marker(0)->localPosition());
    EXPECT_FLOAT_EQ(launcher->GetCurrentEmitBubble()->localScale().x, Bubble::NORMAL_SCALE);
    EXPECT_NE(launcher->GetCurrentEmitBubble(), shot);
}

// The shipped level 1 holds blue, red and yellow only. Its four opening
// bubbles are preset, green the fourth; every later bubble, whatever the
// seed, takes a colour of the board.
TEST_F(LauncherTest, LevelOneDrawsOnlyBoardColoursAfterItsPresets) {
    // Rows alternate 12 and 11 cells as the grid does, and 4 is in none of them. A 4 after the
    // fourth shot would therefore show a draw that ignored the board.
    const std::vector<int> even = {1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5};
    const std::vector<int> odd = {1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5};
    Fill({even, odd, even, odd, even, odd, even, odd});
    map->RecaculateMaxRow();
    for (uint32_t seed : {1u, 7u, 42u, 2024u, 99991u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Without the reset a seed would inherit slots and queue from the run before; seeding
        // comes before the start so that the run's draws follow from it.
        launcher->Reset();
        launcher->random().InitState(seed);
        StartLevel(1, 25);
        Codes shots;
        // Fire takes one off the count, so 25 shots give 25 passes: four presets, then 21 draws.
        while (launcher->GetLeftEmitCount() > 0) {
            ASSERT_TRUE(launcher->GetCurrentEmitBubble());
            shots.push_back(launcher->GetCurrentEmitBubble()->GetBubbleType());
            Shoot();
            launcher->PrepareNextBubble(*map);
        }
        ASSERT_EQ(shots.size(), 25u);
        EXPECT_EQ(Codes(shots.begin(), shots.begin() + 4), (Codes{1, 3, 5, 4}));
        for (size_t i = 4; i < shots.size(); ++i)
            EXPECT_TRUE(shots[i] == 1 || shots[i] == 3 || shots[i] == 5)
                << "shot " << i + 1 << " has colour " << shots[i];
    }
}

TEST_F(LauncherTest, SlotsFollowTheShotsLeft) {
    struct Case {
        int shots;
        bool super;
        Codes slots;
    };
    // A slot is filled when enough shots are left for it, and slot 3 also needs super: 2 shots
    // with super give 1, 3 and nothing, 3 shots give 1, 3, 5, and 9 shots without super stop at
    // two slots.
    for (const Case& c :
         {Case{0, false, {0, 0, 0}}, Case{1, false, {1, 0, 0}}, Case{2, true, {1, 3, 0}},
          Case{3, true, {1, 3, 5}}, Case{9, false, {1, 3, 0}}}) {
        SCOPED_TRACE(c.shots);
        launcher->Reset();
        StartWith({1, 3, 5}, c.shots, c.super);
        EXPECT_EQ(Slots(), c.slots);
        EXPECT_EQ(ActiveBubbleNodes(), c.shots > 2 && c.super ? 3 : std::min(c.shots, 2));
    }
    launcher->Reset();
    EXPECT_EQ(Slots(), (Codes{0, 0, 0}));
    EXPECT_EQ(ActiveBubbleNodes(), 0);
    EXPECT_FALSE(Marker(2)->gameObject()->activeSelf());
}

TEST_F(LauncherTest, TapSwapsRotatesOrOnlyPlaysItsSound) {
    struct Case {
        const char* name;
        int shots;
        bool super;
        int booster;  // 0: none loaded
        Codes after;
        int cancels;
    };
    // From 3, 1, 4 a rotation gives 1, 4, 3: the lower bubbles move up one and slot 1's goes to
    // the back. With a booster loaded a tap moves nothing; it asks for the booster to be
    // cancelled, but not when one shot is left.
    for (const Case& c : {
             Case{"three slots rotate", 9, true, 0, {1, 4, 3}, 0},
             Case{"two slots swap", 9, false, 0, {1, 3, 0}, 0},
             Case{"one shot left", 1, false, 0, {3, 0, 0}, 0},
             Case{"booster loaded", 9, false, 25, {25, 3, 0}, 1},
             Case{"booster with one shot left", 1, false, 25, {25, 3, 0}, 0},
         }) {
        SCOPED_TRACE(c.name);
        launcher->Reset();
        audio.sounds.clear();
        StartWith({3, 1, 4}, c.shots, c.super);
        if (c.booster)
            launcher->AddPropsEmitBubble(c.booster);
        int cancels = 0;
        std::vector<int> told;
        // Both callbacks are set after the fill and the load, so they record what the tap itself
        // reports and nothing earlier.
        launcher->OnCancelProps = [&cancels] { ++cancels; };
        launcher->OnEmitBubbleChange = [&told](const Bubble& b) {
            told.push_back(b.GetBubbleType());
        };
        launcher->OnChangeEmitBubble();
        EXPECT_EQ(audio.sounds, std::vector<std::string>{"switchBOB"});
        EXPECT_EQ(Slots(), c.after);
        EXPECT_EQ(cancels, c.cancels);
        const bool swapped = !c.booster && c.shots > 1;
        EXPECT_EQ(told, swapped ? std::vector<int>{c.after[0]} : std::vector<int>{});
        Settle();
        for (int slot = 0; slot < 3; ++slot) {
            const BubblePtr& b = slot == 0   ? launcher->GetCurrentEmitBubble()
                                 : slot == 1 ? launcher->GetPrepareEmitBubble()
                                             : launcher->GetThirdEmitBubble();
            if (!b)
                continue;
            EXPECT_EQ(b->localPosition(), Marker(slot)->localPosition()) << slot;
            EXPECT_FLOAT_EQ(b->localScale().x,
                            slot == 0 ? Bubble::NORMAL_SCALE : EmitController::PrepareEmitScale);
        }
    }
}

// Two quick taps: the first swap's arrival must not light the glow for a
// bubble that has left slot 1 by then.
TEST_F(LauncherTest, GlowShowsTheBubbleThatEndsInSlotOne) {
    // The first tap puts 1 in slot 1 and the second, 0.1 seconds later, brings 3 back. If the
    // first move's arrival still took effect, the glow would show the colour of 1 while 3 sits in
    // the slot.
    StartWith({3, 1}, 9);
    launcher->OnChangeEmitBubble();
    world.StepSeconds(0.1);
    launcher->OnChangeEmitBubble();
    Settle();
    ASSERT_EQ(Slots(), (Codes{3, 1, 0}));
    ge::SpriteRenderer* glow = launcher->GetControllerView().bubbleLight();
    EXPECT_TRUE(glow->enabled());
    EXPECT_EQ(glow->color(), EmitControllerView::GetColor(3));
    EXPECT_EQ(launcher->GetCurrentEmitBubble()->localPosition(), Marker(0)->localPosition());
}

// A shot fired during a swap leaves from slot 1's marker with no slot move
// left running to fight its flight.
TEST_F(LauncherTest, FireDuringASwapLeavesFromTheMarker) {
    StartWith({3, 1}, 9);
    launcher->OnChangeEmitBubble();
    world.StepSeconds(0.05);
    // Slot 1 already holds the 1 on its way up from slot 2, so Fire has to put it on the marker
    // before letting go.
    BubblePtr shot = launcher->GetCurrentEmitBubble();
    launcher->Fire();
    EXPECT_FALSE(ge::Tween::IsTweening(shot->transform()));
    EXPECT_EQ(shot->localPosition(), Marker(0)->localPosition());
    EXPECT_EQ(launcher->GetCurrentEmitBubble(), nullptr);
    EXPECT_FALSE(launcher->GetControllerView().bubbleLight()->enabled());
}

TEST_F(LauncherTest, BoosterLoadAndUnloadGiveTheSlotsBack) {
    struct Case {
        bool super;
        std::vector<int> codes;
        Codes loaded;
        std::vector<int> parked;
    };
    // Loading pushes the bubbles one slot back and parks the one that no longer fits in the queue:
    // 3, 1 becomes 25, 3 with 1 parked, and with super 3, 1, 4 becomes 25, 3, 1 with 4 parked.
    for (const Case& c :
         {Case{false, {3, 1}, {25, 3, 0}, {1}}, Case{true, {3, 1, 4}, {25, 3, 1}, {4}}}) {
        SCOPED_TRACE(c.super);
        launcher->Reset();
        StartWith(c.codes, 9, c.super);
        launcher->AddPropsEmitBubble(25);
        EXPECT_TRUE(launcher->IsCurrentItem());
        EXPECT_EQ(Slots(), c.loaded);
        EXPECT_EQ(Queue(), c.parked);
        EXPECT_FALSE(launcher->GetControllerView().bubbleLight()->enabled());
        launcher->AddPropsEmitBubble(13);  // one booster at a time
        EXPECT_EQ(Slots(), c.loaded);

        // Unloading runs the same steps backwards: the bubbles move up and the parked one returns
        // to the last open slot, so the queue ends empty.
        launcher->RemovePropsEmitBubble();
        EXPECT_FALSE(launcher->IsCurrentItem());
        EXPECT_EQ(Slots(), c.super ? (Codes{3, 1, 4}) : (Codes{3, 1, 0}));
        EXPECT_TRUE(Queue().empty());
        Settle();
        EXPECT_EQ(ActiveBubbleNodes(), c.super ? 3 : 2);
        EXPECT_EQ(launcher->GetControllerView().bubbleLight()->color(),
                  EmitControllerView::GetColor(3));
    }
}

TEST_F(LauncherTest, FiredBoosterCostsNoShotAndParkedBubblesComeNext) {
    // The board has neither 3 nor 1, so finding both in the slots afterwards shows that they are
    // the bubbles the booster displaced: 3 from slot 2 and 1 from the queue.
    Fill({{2, 2, 2, 4}});
    map->RecaculateMaxRow();
    StartWith({3, 1}, 9);
    launcher->AddPropsEmitBubble(24);
    launcher->Fire();
    EXPECT_EQ(launcher->GetLeftEmitCount(), 9);
    EXPECT_FALSE(launcher->IsCurrentItem());
    launcher->PrepareNextBubble(*map);
    EXPECT_EQ(Slots(), (Codes{3, 1, 0}));
}

// Nothing was parked for slot 3 (it was empty when the booster came), so
// the unload asks the chooser instead of leaving the slot empty.
TEST_F(LauncherTest, UnloadRefillsASlotNothingWasParkedFor) {
    // A board of 4 alone leaves the chooser one answer, which makes the refill predictable.
    Fill({{4, 4, 4}});
    map->RecaculateMaxRow();
    launcher->SetEmitAdapter(std::make_unique<EasyEmitAdapter>());
    StartWith({3, 1}, 2, true);
    ASSERT_EQ(Slots(), (Codes{3, 1, 0}));
    // With super on, 5 shots are enough for slot 3, but adding shots does not fill it. The booster
    // then pushes 1 into the empty slot, so nothing is parked, and after the unload slot 3 gets a
    // drawn 4.
    launcher->AddEmitCount(3);
    EXPECT_EQ(Slots(), (Codes{3, 1, 0}));  // until the next move up
    launcher->AddPropsEmitBubble(25);
    EXPECT_EQ(Slots(), (Codes{25, 3, 1}));
    launcher->RemovePropsEmitBubble();
    EXPECT_EQ(Slots(), (Codes{3, 1, 4}));
}

TEST_F(LauncherTest, ABoosterThatCannotBeMadeIsNotLoaded) {
    StartWith({3, 1}, 9);
    launcher->AddPropsEmitBubble(33);
    EXPECT_FALSE(launcher->IsCurrentItem());
    EXPECT_EQ(Slots(), (Codes{3, 1, 0}));
    // Codes that make no bubble are dropped from a preset list: 0 and 99 go and 5 stays.
    launcher->InitBubbleQueue({0, 5, 99});
    EXPECT_EQ(Queue(), (std::vector<int>{5}));
}

// Moving up never moves a bubble onto a filled slot: its node would be
// left on screen, held by no one.
TEST_F(LauncherTest, MovingUpWithBothSlotsFilledLeavesNoStrayNode) {
    Fill({{4, 1, 4, 1}});
    map->RecaculateMaxRow();
    StartWith({3, 1}, 9);
    const BubblePtr first = launcher->GetCurrentEmitBubble();
    // No shot was fired, so slot 1 is still filled. The pointer comparison shows that the same
    // bubble stays there, not another one of code 3.
    launcher->PrepareNextBubble(*map);
    EXPECT_EQ(launcher->GetCurrentEmitBubble(), first);
    EXPECT_EQ(Slots(), (Codes{3, 1, 0}));
    Settle();
    EXPECT_EQ(ActiveBubbleNodes(), 2);
}

TEST_F(LauncherTest, DelEmitCountEmptiesSlotsAndStopsAtZero) {
    struct Case {
        int shots, removed, left;
        Codes slots;
    };
    // The slots shrink with the shots left: 4 less 2 empties slot 3, 3 less 2 leaves slot 1 alone,
    // and 1 less 5 stops at 0 instead of going negative.
    for (const Case& c :
         {Case{9, 2, 7, {1, 3, 5}}, Case{4, 2, 2, {1, 3, 0}}, Case{3, 2, 1, {1, 0, 0}},
          Case{2, 2, 0, {0, 0, 0}}, Case{1, 5, 0, {0, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.shots << " - " << c.removed);
        launcher->Reset();
        StartWith({1, 3, 5}, c.shots, true);
        launcher->DelEmitCount(c.removed);
        EXPECT_EQ(launcher->GetLeftEmitCount(), c.left);
        EXPECT_EQ(Slots(), c.slots);
        EXPECT_TRUE(launcher->GetControllerView().propsParticle()->activeSelf());
        // The count itself has already changed, but the label keeps the old number until its punch
        // ends, within 0.6 seconds.
        EXPECT_EQ(launcher->GetControllerView().textFireCount()->text(), std::to_string(c.shots));
        world.StepSeconds(0.6);
        EXPECT_EQ(launcher->GetControllerView().textFireCount()->text(), std::to_string(c.left));
        EXPECT_EQ(launcher->GetControllerView().bubbleLight()->enabled(), c.left > 0);
        EXPECT_EQ(ActiveBubbleNodes(), std::min(c.left, 3));
    }
}

TEST_F(LauncherTest, OneColourLeftForcesTheSlotsUnlessBubblesWait) {
    Fill({{4, 4, 0, 4}});
    map->RecaculateMaxRow();
    StartWith({3, 1, 5}, 9, true);
    launcher->InitBubbleQueue({2});
    Shoot();
    launcher->PrepareNextBubble(*map);
    // Slot 3 took the waiting purple; the forced change asks for green and
    // the queue is empty by then.
    EXPECT_EQ(Slots(), (Codes{4, 4, 4}));

    // Moving up gives slot 3 the waiting 2. The forced change then replaces it, and since 3 is
    // still queued it takes that instead of green; slots 1 and 2 are green already and stay.
    launcher->InitBubbleQueue({2, 3});
    Shoot();
    launcher->PrepareNextBubble(*map);
    EXPECT_EQ(Slots(), (Codes{4, 4, 3}));  // the waiting bubbles come first, whatever colour
    Settle();
    EXPECT_EQ(ActiveBubbleNodes(), 3);
}

TEST_F(LauncherTest, QuickFormUsesOneRandomColourPerCall) {
    StartWith({3}, 9, true);
    ASSERT_EQ(Slots()[0], 3);
    // One code was given for three slots, so slots 2 and 3 hold drawn colours, which have to be
    // read here.
    const Codes before = Slots();
    launcher->Fire();
    launcher->PrepareNextBubbleQuick();
    const Codes after = Slots();
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[2]);
    EXPECT_GE(after[2], 1);
    EXPECT_LE(after[2], 5);
    launcher->Reset();
    // Reset turned super off, so slot 3 stays empty; the two slots filled in the same call must
    // share one colour, whatever it is.
    launcher->SetEmitCount(9);
    launcher->PrepareNextBubbleQuick();
    const Codes fresh = Slots();
    EXPECT_GE(fresh[0], 1);
    EXPECT_EQ(fresh[0], fresh[1]);
    EXPECT_EQ(fresh[2], 0);
}

TEST_F(LauncherTest, TheAimParticleTakesSlotOnesColour) {
    ge::ParticleSystem* particle = launcher->GetControllerView().bubbleParticle();
    launcher->ShowBubbleParticle(30.0f);  // slot 1 empty: nothing to show
    EXPECT_FALSE(particle->gameObject()->activeSelf());

    StartWith({4, 1}, 9);
    launcher->ShowBubbleParticle(30.0f);
    EXPECT_TRUE(particle->gameObject()->activeSelf());
    EXPECT_NEAR(particle->transform()->localEulerAngles().z, 30.0f, 1e-3f);
    EXPECT_EQ(particle->main.startColor.min, EmitControllerView::GetColor(4));
    // The particle turns white for a booster instead of keeping the colour of the 4 it displaced.
    launcher->AddPropsEmitBubble(13);
    launcher->ShowBubbleParticle(-20.0f);
    EXPECT_EQ(particle->main.startColor.min, ge::Color(1, 1, 1, 1));
    launcher->HideBubbleParticle();
    EXPECT_FALSE(particle->gameObject()->activeSelf());
}

}  // namespace
