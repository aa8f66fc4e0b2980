// The tween pieces the game's effects are built from, stepped at 60 frames a
// second: curved and shaking paths, sequences with inserted and delayed
// tweens and their own ease, fades of sprite and mesh renderers, and
// completing a sequence that is half way.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gameengine/core/api.h"
#include "gameengine/render/renderer.h"
#include "gameengine/testing/testing.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace {

using ge::Ease;
using ge::GameObject;
using ge::PathType;
using ge::Sequence;
using ge::Transform;
using ge::Tween;
using ge::Vector3;
using Events = std::vector<std::string>;

int Frame() {
    return ge::Time::frameCount();
}

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TweenEffects : public ::testing::Test {
protected:
    static Transform* Make(const char* name) { return GameObject::Create(name)->transform(); }
    // Steps until frame `frame` has run.
    void StepTo(int frame) { world.Step(frame - Frame()); }

    ge::testing::World world;
};

TEST_F(TweenEffects, PathsThroughTheirOwnStartLeaveItStraightAway) {
    const Vector3 start{50, 50, 0};
    struct Case {
        const char* name;
        PathType type;
        std::vector<Vector3> waypoints;  // the first is the start again
        float farthest;                  // the greatest distance from the start on the way
    };
    const Case cases[] = {
        {"a curve out and on",
         PathType::CatmullRom,
         {start, {-250, -50, 0}, {250, 550, 0}},
         538.5f},
        {"a curve out and back", PathType::CatmullRom, {start, {-250, -50, 0}, start}, 316},
        {"a shake", PathType::Linear, {start, {60, 50, 0}, {40, 50, 0}, start}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* t = Make(c.name);
        t->SetLocalPosition(start);
        const int first = Frame();
        ge::DOLocalPath(t, c.waypoints, 2, c.type).SetEase(Ease::Linear);
        const Vector3 out = (c.waypoints[1] - start).normalized();
        float farthest = 0;
        for (int f = 1; f <= 120; ++f) {
            StepTo(first + f);
            const Vector3 moved = t->localPosition() - start;
            farthest = std::max(farthest, moved.magnitude());
            // The first stretch heads for the second point from the start.
            if (f <= 12)
                EXPECT_GT(Vector3::Dot(moved, out), 0) << "frame " << f;
        }
        EXPECT_NEAR(farthest, c.farthest, c.farthest * 0.02f);
        ExpectNear(t->localPosition(), c.waypoints.back(), 0);
    }
}

TEST_F(TweenEffects, ALinearShakeRunsAtConstantSpeedThroughItsPoints) {
    Transform* t = Make("shaken");
    t->SetLocalPosition({0, 0, 0});
    // 10 + 20 + 10 units: the points are passed at a quarter and three quarters.
    ge::DOLocalPath(t, {{10, 0, 0}, {-10, 0, 0}, {0, 0, 0}}, 0.4f).SetEase(Ease::Linear);
    const std::pair<int, Vector3> at[] = {
        {3, {5, 0, 0}}, {6, {10, 0, 0}}, {12, {0, 0, 0}}, {18, {-10, 0, 0}}, {24, {0, 0, 0}}};
    for (auto [frame, p] : at) {
        StepTo(frame);
        ExpectNear(t->localPosition(), p);
    }
}

TEST_F(TweenEffects, ASequencesEaseRemapsItsWholeTimeline) {
    Transform* t = Make("eased");
    int calledAt = -1;
    int completedAt = -1;
    Sequence::Create()
        .Append(ge::DOLocalMoveX(t, 10, 1).SetEase(Ease::Linear))
        .InsertCallback(0.5f, [&] { calledAt = Frame(); })
        .SetEase(Ease::InQuad)
        .OnComplete([&] { completedAt = Frame(); });
    StepTo(30);
    EXPECT_NEAR(t->localPosition().x, 2.5f, 1e-3);
    // Half the timeline is reached at sqrt(0.5) of the time: 42.4 frames.
    StepTo(61);
    EXPECT_EQ(calledAt, 43);
    EXPECT_EQ(completedAt, 60);
    EXPECT_EQ(t->localPosition().x, 10);
}

// The star of the score bar: alpha and scale up, then along a curve while
// shrinking and fading, then smaller still; the tweens placed later start
// from where the earlier ones left the star.
TEST_F(TweenEffects, InsertedTweensFollowTheirTimetable) {
    Transform* star = Make("star");
    auto* sprite = star->gameObject()->AddComponent<ge::SpriteRenderer>();
    const Vector3 from{0, 0, 0};
    const Vector3 to{400, 600, 0};
    star->SetLocalScale({0, 0, 0});
    sprite->SetColor({1, 1, 1, 0});
    int completedAt = -1;
    Sequence s = Sequence::Create();
    s.Insert(0, ge::DOFade(sprite, 1, 0.2f))
        .Insert(0, ge::DOScale(star, 1.0f, 0.2f))
        .Insert(0.45f, ge::DOLocalPath(star, {from, from + Vector3(-300, -100, 0), to}, 0.5f,
                                       PathType::CatmullRom, 10)
                           .SetEase(6))
        .Insert(0.45f, ge::DOFade(sprite, 0.7f, 0.5f))
        .Insert(0.45f, ge::DOScale(star, 0.7f, 0.5f))
        .Insert(0.95f, ge::DOScale(star, 0.3f, 0.2f))
        .Insert(0.95f, ge::DOFade(sprite, 0.2f, 0.2f))
        .OnComplete([&] { completedAt = Frame(); });
    EXPECT_NEAR(s.Duration(), 1.15f, 1e-6);

    struct Look {
        int frame;
        Vector3 position;
        float scale;
        float alpha;
    };
    const Look looks[] = {
        {12, from, 1, 1},      // 0.2 s: grown and shown
        {27, from, 1, 1},      // 0.45 s: about to fly
        {57, to, 0.7f, 0.7f},  // 0.95 s: arrived
        {69, to, 0.3f, 0.2f},  // 1.15 s: done
    };
    for (const Look& l : looks) {
        StepTo(l.frame);
        SCOPED_TRACE(l.frame);
        ExpectNear(star->localPosition(), l.position);
        EXPECT_NEAR(star->localScale().x, l.scale, 1e-5);
        EXPECT_NEAR(sprite->color().a, l.alpha, 1e-5);
    }
    EXPECT_EQ(completedAt, 69);
}

// The combo banner: a pop, then a rise, a swell and a fade that wait half a
// second after their place; a second banner completes the first at once.
TEST_F(TweenEffects, CompletingAHalfWaySequenceRunsItsTweensAndCallbacksToTheEnd) {
    Transform* banner = Make("banner");
    auto* sprite = banner->gameObject()->AddComponent<ge::SpriteRenderer>();
    banner->SetLocalScale({0.5f, 0.5f, 1});
    Events events;
    auto note = [&](const char* what) {
        return [&events, what] { events.push_back(what + ("@" + std::to_string(Frame()))); };
    };
    Sequence s = Sequence::Create();
    s.Append(ge::DOScale(banner, 1.0f, 0.2f))
        .Insert(0.2f, ge::DOLocalMove(banner, {0, 100, 0}, 0.25f).SetDelay(0.5f))
        .Insert(0.2f, ge::DOScale(banner, 1.35f, 0.25f).SetDelay(0.5f))
        .Insert(0.35f, ge::DOFade(sprite, 0, 0.1f).SetDelay(0.5f).OnComplete(note("faded")))
        .InsertCallback(0.9f, note("late callback"))
        .OnComplete(note("complete"));
    EXPECT_NEAR(s.Duration(), 0.95f, 1e-6);
    StepTo(18);
    EXPECT_EQ(banner->localScale().x, 1);
    EXPECT_EQ(banner->localPosition().y, 0);

    s.Complete();
    EXPECT_EQ(events, (Events{"faded@18", "late callback@18", "complete@18"}));
    ExpectNear(banner->localPosition(), {0, 100, 0}, 0);
    EXPECT_EQ(banner->localScale().x, 1.35f);
    EXPECT_EQ(sprite->color().a, 0);
    EXPECT_FALSE(s.IsActive());
    banner->SetLocalScale({1, 1, 1});
    StepTo(40);
    EXPECT_EQ(banner->localScale().x, 1);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(TweenEffects, ZeroDurationTweensInASequenceEndWhenTheSequenceReachesThem) {
    Transform* t = Make("flash");
    auto* sprite = t->gameObject()->AddComponent<ge::SpriteRenderer>();
    int doneAt = -1;
    Sequence::Create()
        .Insert(0.3f, ge::DOFade(sprite, 0, 0).OnComplete([&] { doneAt = Frame(); }))
        .Insert(0.3f, ge::DOScale(t, 2.0f, -1))
        .AppendInterval(0.2f);
    StepTo(17);
    EXPECT_EQ(sprite->color().a, 1);
    EXPECT_EQ(t->localScale().x, 1);
    StepTo(18);
    EXPECT_EQ(sprite->color().a, 0);
    EXPECT_EQ(t->localScale().x, 2);
    EXPECT_EQ(doneAt, 18);
}

TEST_F(TweenEffects, FadesReachSpriteColoursAndMeshMaterials) {
    GameObject* node = Make("faded")->gameObject();
    auto* sprite = node->AddComponent<ge::SpriteRenderer>();
    GameObject* piece = Make("piece")->gameObject();
    auto* mesh = piece->AddComponent<ge::MeshRenderer>();
    sprite->SetColor({1, 0, 0, 1});
    mesh->SetMaterialColor({0, 1, 0, 1});
    ge::DOFade(sprite, 0, 0.5f).SetEase(Ease::Linear);
    ge::DOFade(mesh, 0, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f);
    StepTo(15);
    EXPECT_NEAR(sprite->color().a, 0.5f, 1e-5);
    EXPECT_EQ(mesh->materialColor().a, 1);
    StepTo(45);
    EXPECT_EQ(sprite->color(), ge::Color(1, 0, 0, 0));
    EXPECT_NEAR(mesh->materialColor().a, 0.5f, 1e-5);
    StepTo(60);
    EXPECT_EQ(mesh->materialColor(), ge::Color(0, 1, 0, 0));
}

}  // namespace
