// The bomb, ice, plus and minus, boss, random bubble, stone and mirror on
// small hand-built boards: cells changed at once, events and their order.

#include <gtest/gtest.h>

#include "framework/core/bridges.h"
#include "game/board/boss_bubbles.h"
#include "game/board/random_bubble.h"
#include "game/board/rebound_bubbles.h"
#include "kind_fixture.h"

namespace {

using namespace kindtest;
using Reaction = BubbleEventPtr (Bubble::*)(BubbleMap&);

// Drives the special bubbles through one pattern: lay a small board, call a reaction, check what
// changed in the grid at once, then run the event's action and check sounds, effects and posted
// events. Some results come later still. Effect callbacks wait in the recorder until RunMids or a
// token's end is called, and falling bubbles score only after the world has been stepped. Bubbles
// are held by pointer before a reaction, since the cell may be empty or hold another bubble
// afterwards. Tests that loop over cases call Reset first, so that recorded effects, sounds and
// posts belong to one case.
class Specials : public KindScene {};

TEST_F(Specials, ABombBlastsTwoRingsOnceEachAndChainsDecideWhatStays) {
    // Bomb at (2, 5) under a connector; a second bomb at (2, 7); a sealed
    // blue at (2, 4) under an end piece; a locked red at (1, 5).
    LevelData::Matrix m{Row(0, 2), Row(1, 2), Row(2, 2), Row(3, 2), Row(4, 2), Row(5, 2)};
    // Bomb 22 under connector 2100 is stored as 2122. The second bomb, two columns away, lies in
    // the outer ring of the first.
    m[2][5] = 22 + 2100;
    m[2][7] = 22;
    m[2][4] = 1 + 2400;
    m[1][5] = 3 + 1400;
    Fill(m);
    ChainPtr connector = ChainAt(2, 5), end = ChainAt(2, 4), lock = ChainAt(1, 5);
    BubbleEventPtr e = At(2, 5)->OnCollide(*map);
    ASSERT_NE(e, nullptr);
    // This wait time is also how the second bomb's event is recognised among the blast's events
    // further down.
    EXPECT_FLOAT_EQ(e->EffectWaitTime, 0.1f);
    EXPECT_EQ(Count(MapEventType::ACTIVE_CLEAR), 0);
    // Walks the blast breadth first, so the second bomb's own blast is resolved here too. Without
    // this step the cells around would still be occupied.
    RunLogic(e);
    // Posted by the logic, before anything plays.
    EXPECT_EQ(Count(MapEventType::ACTIVE_CLEAR), 2);
    EXPECT_EQ(ChainAt(2, 5), connector);  // the bomb leaves its own chain
    EXPECT_NE(At(2, 4), nullptr);         // sealed
    EXPECT_EQ(ChainAt(2, 4), end);
    EXPECT_EQ(At(1, 5), nullptr);  // the lock opened with its bubble
    EXPECT_EQ(ChainAt(1, 5), nullptr);
    (void)lock;
    // The first blast holds every occupied cell of its two rings, the sealed
    // one as a null answer; the second bomb was taken once.
    const auto& blast = e->nextEvents;
    EXPECT_EQ(std::count(blast.begin(), blast.end(), nullptr), 1);
    // Six cells in the inner ring and twelve in the outer give 18. The bomb stands far enough from
    // the edges for both rings to be complete.
    EXPECT_EQ(blast.size(), 18u);  // every cell of the two rings is occupied
    int bombs = 0;
    for (const BubbleEventPtr& v : blast)
        bombs += v && v->EffectWaitTime == 0.1f;
    EXPECT_EQ(bombs, 1);
    Play(e);
    EXPECT_EQ(std::count(audio.sounds.begin(), audio.sounds.end(), "bomb"), 2);
    // The lock's own code asks for a strand at its right, and that cell has no chain, yet the
    // opening still sounds once.
    EXPECT_EQ(std::count(audio.sounds.begin(), audio.sounds.end(), "chain_unlock"), 1);
}

TEST_F(Specials, IceMeltsOnceIntoTheBurstColourShownWhenItPlays) {
    // Two reds at (0, 1) and (1, 1) touch all three ice cells, so the melted bubbles join them in
    // one group of 2 + 3 = 5.
    Fill({{18, 3, 18}, {18, 3, 0}});
    std::vector<BubblePtr> ice{At(0, 0), At(0, 2), At(1, 0)};
    std::vector<BubbleEventPtr> melts;
    for (const BubblePtr& b : ice)
        melts.push_back(b->OnSameColorEffect(*map, 3));
    // A second call, from another cell of the group, finds the melted bubble.
    EXPECT_EQ(At(0, 0)->OnSameColorEffect(*map, 3), nullptr);
    // The old ice object has left the grid and must answer nothing as well, otherwise a stale
    // pointer could melt the cell twice.
    EXPECT_EQ(ice[0]->OnSameColorEffect(*map, 3), nullptr);
    for (CellPoint p : {CellPoint{0, 0}, CellPoint{0, 2}, CellPoint{1, 0}}) {
        BubblePtr red = At(p.x, p.y);
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(red->GetBubbleType(), 3);
        EXPECT_TRUE(red->GetActive());
        // The red already counts for matching but stays hidden until the melt plays. Its position
        // is set now, so it appears in the right place.
        EXPECT_FALSE(red->gameObject()->activeSelf());
        EXPECT_EQ(red->localPosition(), map->GetBubblePosition(p));
    }
    EXPECT_EQ(map->GetEqualBubblePointsWithLength({0, 1}).count, 5);
    for (const BubbleEventPtr& e : melts)
        e->action();
    EXPECT_TRUE(At(0, 0)->gameObject()->activeSelf());
    EXPECT_FALSE(ice[0]->gameObject()->activeSelf());
    EXPECT_EQ(kindEffects->Types(),
              (std::vector<int>{EffectType::bkbk, EffectType::bkbk, EffectType::bkbk}));
    EXPECT_TRUE(posted.empty());  // no score, no event
}

TEST_F(Specials, PlusAndMinusChangeShotsOnlyWhenTheirTokenArrives) {
    struct Case {
        int code, token, arrival;
        Reaction how;
    };
    for (const Case& c :
         {Case{11, EffectType::Add2, MapEventType::BUBBLE_ADD, &Bubble::OnLightning},
          Case{12, EffectType::Del2, MapEventType::BUBBLE_DEL, &Bubble::OnCollide}}) {
        SCOPED_TRACE(c.code);
        Reset();
        Fill({{c.code + 1400, 1}});  // the chain of its cell is not looked at
        BubblePtr b = At(0, 0);
        BubbleEventPtr e = (b.get()->*c.how)(*map);
        ASSERT_NE(e, nullptr);
        // The reaction itself raises the counter of pending events, before anything plays, so the
        // turn cannot end while the token is still to come.
        EXPECT_EQ(map->GetBubbleEventCount(), 1);
        EXPECT_NE(ChainAt(0, 0), nullptr);
        e->action();
        EXPECT_EQ(TakePosted(),
                  (std::vector<std::pair<int, int>>{{MapEventType::ACTIVE_CLEAR, -1}}));
        ASSERT_EQ(kindEffects->tokens.size(), 1u);
        EXPECT_EQ(kindEffects->tokens[0].type, c.token);
        // The token flies in the effect node's local space, so the world position of the emitter
        // is converted before comparing.
        EXPECT_EQ(kindEffects->tokens[0].to,
                  effect->InverseTransformPoint(content->Find("EmitPosition")->position()));
        EXPECT_EQ(map->GetBubbleEventCount(), 1);  // the turn still waits
        // Stands for the token's arrival: only now is the shot change posted and the pending
        // counter brought back to zero.
        kindEffects->tokens[0].end();
        EXPECT_EQ(TakePosted(), (std::vector<std::pair<int, int>>{{c.arrival, -1}}));
        EXPECT_EQ(map->GetBubbleEventCount(), 0);
        EXPECT_TRUE(audio.sounds.empty());
    }
    // Without an effect player the token arrives at once: no turn hangs.
    Reset();
    // Set after Reset and left empty, as this is the last part of the test. SetUp installs the
    // recorder again for the next one.
    map->bubbleEffectController = nullptr;
    Fill({{11}});
    At(0, 0)->OnBroken(*map)->action();
    EXPECT_EQ(Count(MapEventType::BUBBLE_ADD), 1);
    EXPECT_EQ(map->GetBubbleEventCount(), 0);
}

TEST_F(Specials, ABossThrowsTwoLevelColoursEverySixthTurnAndFallsAsABurst) {
    LevelData::Matrix m{Row(0, 3), Row(1, 1), Row(2), Row(3)};
    m[2][5] = 27;
    Fill(m);
    map->RecaculateMaxRow();
    auto boss = std::dynamic_pointer_cast<BossBubble>(At(2, 5));
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(TypeAt(3, 4), 28);  // wrapped by its body
    // Taken after filling, so the boss and its body are already included and the difference is
    // just what gets thrown.
    const int before = map->GetLeftBubbleCount();
    for (int turn = 1; turn <= 5; ++turn)
        EXPECT_EQ(boss->OnFireEnd(*map), nullptr) << turn;
    BubbleEventPtr e = boss->OnFireEnd(*map);
    ASSERT_NE(e, nullptr);
    // The thrown bubbles enter the grid with the sixth call, before its action has played.
    EXPECT_EQ(map->GetLeftBubbleCount(), before + 2);
    std::vector<BubblePtr> thrown;
    // Being hidden is what tells thrown bubbles from the rest here, so this search has to run
    // before the effects reach their middle.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 12; ++c)
            if (BubblePtr b = At(r, c); b && !b->gameObject()->activeSelf())
                thrown.push_back(b);
    ASSERT_EQ(thrown.size(), 2u);
    for (const BubblePtr& b : thrown) {
        // Colours 1 and 3 are the ones laid in the two top rows.
        EXPECT_TRUE(b->GetBubbleType() == 1 || b->GetBubbleType() == 3);
        EXPECT_EQ(b->localPosition(), map->GetBubblePosition(b->GetPoint()));
    }
    e->action();
    EXPECT_EQ(kindEffects->Types(), (std::vector<int>{EffectType::WHYW, EffectType::WHYW}));
    EXPECT_FALSE(kindEffects->played[0].isStatic);
    EXPECT_FALSE(thrown[0]->gameObject()->activeSelf());  // shown at the effect's middle
    kindEffects->RunMids();
    EXPECT_TRUE(thrown[0]->gameObject()->activeSelf());
    EXPECT_TRUE(thrown[1]->gameObject()->activeSelf());

    // Immune to strikes; cut loose it bursts in place, its body silently.
    EXPECT_EQ(boss->OnBomb(*map), nullptr);
    EXPECT_EQ(At(3, 4)->OnLightning(*map), nullptr);
    // Empties the posts collected so far, so that the lists below show only what the two falls
    // cause.
    TakePosted();
    audio.sounds.clear();
    // Fixed before the falls so that the expected score of 65 belongs to a known combo.
    map->comboCount = 2;
    // The body falls first and on its own, which shows that the kill, the score and the sound all
    // come from the boss.
    At(3, 4)->OnDrop(*map)->action();
    EXPECT_TRUE(TakePosted().empty());
    boss->OnDrop(*map)->action();
    EXPECT_EQ(TakePosted(), (std::vector<std::pair<int, int>>{{MapEventType::BOSS_KILL, -1},
                                                              {MapEventType::SCORE_ADD, 65}}));
    EXPECT_EQ(audio.sounds, (std::vector<std::string>{"xiaochu"}));
}

TEST_F(Specials, ABossLevelWithoutColoursThrowsTheFallbackColours) {
    Fill({Row(0, 20), {0, 0, 0, 0, 0, 27}, Row(2), Row(3)});
    map->RecaculateMaxRow();
    // A precondition: the row of code 20 gives the level no colour, so a throw has nothing to take
    // from the board.
    ASSERT_TRUE(map->GetLevelAllColors().empty());
    BubblePtr boss = At(1, 5);
    map->random().InitState(7);
    // Uses up turns 1 to 5, leaving the throw to the sixth call below.
    for (int turn = 1; turn < 6; ++turn)
        boss->OnFireEnd(*map);
    ASSERT_NE(boss->OnFireEnd(*map), nullptr);
    int thrown = 0;
    // The board was laid without plain colours, so any found now was thrown. No action is needed,
    // since the bubbles are in the grid even while hidden.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 12; ++c)
            if (BubblePtr b = At(r, c); b && IsPlainColorType(b->GetBubbleType())) {
                ++thrown;
                EXPECT_NE(b->GetBubbleType(), 2);  // 1, 5, 3 or 4
            }
    EXPECT_EQ(thrown, 2);
    EXPECT_TRUE(map->GetLevelAllColors().empty());  // the level's list is not changed
}

TEST_F(Specials, TheRandomBubbleTakesLevelColoursMatchingBeforeItsPictureChanges) {
    // The bubble's own colour comes from a generator shared by the class, apart from the map's, so
    // it is seeded before Fill creates the bubbles.
    RandomBubble::ColorRandom().InitState(3);
    Fill({{19, 3, 3, 19}});
    auto random = std::dynamic_pointer_cast<RandomBubble>(At(0, 0));
    ASSERT_NE(random, nullptr);
    // A red-only level: red after the filling and after every shot.
    EXPECT_EQ(random->GetColor(), 3);
    EXPECT_EQ(random->GetShownColor(), 3);
    EXPECT_TRUE(random->transform()->Find("Body/Color3")->gameObject()->activeSelf());
    EXPECT_FALSE(random->transform()->Find("Body/Color1")->gameObject()->activeSelf());
    for (int shot = 0; shot < 3; ++shot) {
        BubbleEventPtr e = random->OnFireEnd(*map);
        // An event comes back even though the colour stays red, so a result of null means no
        // colour to choose from, not an unchanged one.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(random->GetColor(), 3);
        e->action();
        kindEffects->RunMids();
    }
    // With two colours the logic colour changes at once, the picture at the middle.
    Reset();
    Fill({{19, 1, 5, 0}});
    random = std::dynamic_pointer_cast<RandomBubble>(At(0, 0));
    map->random().InitState(11);
    int changed = 0;
    for (int shot = 0; shot < 8; ++shot) {
        // Read before the shot ends, as the reference for the three stages: the logic changes
        // first, the action only starts the effect, and its middle callback swaps the picture.
        const int shown = random->GetShownColor();
        BubbleEventPtr e = random->OnFireEnd(*map);
        EXPECT_TRUE(random->GetColor() == 1 || random->GetColor() == 5);
        EXPECT_EQ(random->GetShownColor(), shown);
        e->action();
        EXPECT_EQ(kindEffects->played.back().type, EffectType::WHYW);
        EXPECT_EQ(random->GetShownColor(), shown);
        kindEffects->RunMids();
        // The picture has caught up, so the next round again starts with both colours equal.
        EXPECT_EQ(random->GetShownColor(), random->GetColor());
        changed += shown != random->GetColor();
    }
    // Without this the loop would also pass for a bubble that kept one colour through all eight
    // shots.
    EXPECT_GT(changed, 0);
    // A level without a plain colour keeps the bubble's own colour.
    Reset();
    Fill({{19, 20}});
    random = std::dynamic_pointer_cast<RandomBubble>(At(0, 0));
    const int own = random->GetColor();
    EXPECT_GE(own, 1);
    EXPECT_LE(own, 5);
    // With no plain colour on the board there is nothing to change to, so no event is made and
    // both colours stay as they were.
    EXPECT_EQ(random->OnFireEnd(*map), nullptr);
    EXPECT_EQ(random->GetColor(), own);
    EXPECT_EQ(random->GetShownColor(), own);
}

TEST_F(Specials, StoneAndSpikyFallsLandOnceWithoutClearingTheGoal) {
    struct Case {
        int code, effect;
        bool logsContacts;
    };
    for (const Case& c : {Case{20, EffectType::ZAQ_dh, true}, Case{21, EffectType::CQ_dh, false}}) {
        SCOPED_TRACE(c.code);
        Reset();
        // Reset leaves the log alone. Contact lines logged for code 20 would otherwise still be
        // there when code 21 is checked for having none.
        world.log().Clear();
        // The two bubbles lie side by side, so they can knock each other while falling as well as
        // hit the ground.
        Fill({{0, 0, 0, 0, 0, c.code, c.code}});
        map->comboCount = 1;
        std::vector<BubblePtr> fallen{At(0, 5), At(0, 6)};
        for (const BubblePtr& b : fallen) {
            BubbleEventPtr e = b->OnDrop(*map);
            RunLogic(e);
            e->action();
        }
        // Landing is decided by the physics, so the world is stepped until both scores are posted
        // instead of for a fixed time.
        ASSERT_TRUE(world.StepUntil([&] { return Count(MapEventType::SCORE_ADD) == 2; }));
        world.StepSeconds(1.0);  // bounces and knocks land nothing more
        EXPECT_EQ(Count(MapEventType::SCORE_ADD), 2);
        EXPECT_EQ(Count(MapEventType::ACTIVE_CLEAR), 0);
        for (auto& p : posted)
            EXPECT_EQ(p.second, 30);
        EXPECT_EQ(std::count(audio.sounds.begin(), audio.sounds.end(), "ground_broken"), 2);
        for (const BubblePtr& b : fallen) {
            EXPECT_FALSE(b->IsFalling());
            EXPECT_FALSE(b->gameObject()->activeSelf());
            // The contact handler is gone after landing, so a pooled bubble cannot score again
            // from a later contact.
            EXPECT_FALSE(b->collisionEnterBrige()->onCollisionEnter);
        }
        EXPECT_EQ(kindEffects->Types(),
                  (std::vector<int>{c.effect, EffectType::DL_yan, c.effect, EffectType::DL_yan}));
        EXPECT_EQ(world.log().Contains("onCollisionEnter"), c.logsContacts);
        EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
    }
}

TEST_F(Specials, MirrorsGiveTheirFacesIgnoreStrikesAndShatterWhenTheyLand) {
    struct Case {
        int code;
        float body;
        ge::Vector3 p1, p2, q1, q2;  // offsets in units of W
    };
    // Turning the corner (-1, -1) by 60 degrees gives x = -0.5 + 0.866 = 0.366 and y = -0.866 -
    // 0.5 = -1.366. These are s and -c, the sine and cosine of 15 degrees times the square root of
    // two.
    const float s = 0.25881904f * std::sqrt(2.0f), c = 0.9659258f * std::sqrt(2.0f);
    const Case cases[] = {
        {29, 0, {-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}},
        {30, 60, {s, -c, 0}, {c, s, 0}, {-c, -s, 0}, {-s, c, 0}},
        {31, -60, {-c, s, 0}, {-s, -c, 0}, {s, c, 0}, {c, -s, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        Reset();
        Fill({{k.code, 1}});
        auto mirror = std::dynamic_pointer_cast<ReboundBubble>(At(0, 0));
        ASSERT_NE(mirror, nullptr);
        EXPECT_EQ(mirror->body()->localRotation(), ge::Quaternion::Euler(0, 0, k.body));
        // At the origin the end points of the faces equal their offsets, so they can be compared
        // with the table directly.
        mirror->SetLocalPosition({0, 0, 0});
        const float w = Bubble::Width;
        auto near = [&](ge::Vector3 got, ge::Vector3 want) {
            EXPECT_NEAR(got.x, want.x * w, 1e-3f);
            EXPECT_NEAR(got.y, want.y * w, 1e-3f);
        };
        near(mirror->ReboundLine1P1(), k.p1);
        near(mirror->ReboundLine1P2(), k.p2);
        near(mirror->ReboundLine2P1(), k.q1);
        near(mirror->ReboundLine2P2(), k.q2);
        // Puts the mirror back on its cell before the strikes, as the position was changed only
        // for measuring.
        mirror->SetLocalPosition(map->GetBubblePosition(0, 0));
        for (Reaction strike : {&Bubble::OnLightning, &Bubble::OnBurn, &Bubble::OnBomb})
            EXPECT_EQ((mirror.get()->*strike)(*map), nullptr);
        EXPECT_EQ(At(0, 0), mirror);
    }
    // Cut loose, a mirror counts for the cleared counter and shatters once.
    map->comboCount = 2;
    // The board of the last case, code 31, is still in place, and its strikes left the mirror in
    // the grid.
    BubblePtr mirror = At(0, 0);
    BubbleEventPtr e = mirror->OnDrop(*map);
    RunLogic(e);
    e->action();
    // The clear is already counted when the fall begins, while the score waits for the landing and
    // is therefore the last post.
    EXPECT_EQ(Count(MapEventType::ACTIVE_CLEAR), 1);
    ASSERT_TRUE(world.StepUntil([&] { return Count(MapEventType::SCORE_ADD) == 1; }));
    world.StepSeconds(1.0);
    EXPECT_EQ(Count(MapEventType::SCORE_ADD), 1);
    EXPECT_EQ(posted.back(), (std::pair<int, int>{MapEventType::SCORE_ADD, 45}));
    EXPECT_EQ(kindEffects->Types(), (std::vector<int>{EffectType::Rebound}));
    EXPECT_TRUE(world.log().Contains("onCollisionEnter"));
}

}  // namespace
