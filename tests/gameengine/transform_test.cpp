// Transforms: world and local round trips, re-parenting, sibling order, Find.

#include <gtest/gtest.h>

#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"

namespace {

using ge::GameObject;
using ge::Quaternion;
using ge::Transform;
using ge::Vector3;

// Each axis is compared on its own, so a failure names the one that is off. The tolerance is
// absolute and takes up the float rounding of chained rotations and scales.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class Transforms : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets a world of its own.
    ge::testing::World world;
};

// The expected positions come from the parent's own TransformPoint, so this checks that the
// conversions agree with each other; KnownRotations pins their direction. In the second row, local
// (1, 0, 0) turned 90 about z is (0, 1, 0), which puts the child at world (10, -4, 0).
TEST_F(Transforms, WorldAndLocalRoundTrips) {
    struct Case {
        Vector3 parentPos, parentEuler, parentScale;
        Vector3 local;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}},
        {{10, -5, 0}, {0, 0, 90}, {1, 1, 1}, {1, 0, 0}},
        {{1, 2, 3}, {30, 45, 60}, {2, 2, 2}, {-4, 5, 0.5f}},
        {{0, 0, 0}, {0, 180, 0}, {0.5f, 3, 1}, {2, 2, 2}},  // rotation about y flips x
    };
    for (const Case& c : cases) {
        GameObject* p = GameObject::Create("p");
        // Parented before the parent is moved, turned and scaled, so the child's world position
        // has to follow changes made above it later.
        GameObject* ch = GameObject::Create("c", p->transform());
        p->transform()->SetLocalPosition(c.parentPos);
        p->transform()->SetLocalEulerAngles(c.parentEuler);
        p->transform()->SetLocalScale(c.parentScale);
        ch->transform()->SetLocalPosition(c.local);
        Vector3 world_ = ch->transform()->position();
        ExpectNear(world_, p->transform()->TransformPoint(c.local));
        ExpectNear(p->transform()->InverseTransformPoint(world_), c.local);
        // The write has to go back through the parent's rotation and scale to find a local
        // position; reading the world position again shows whether it did.
        ch->transform()->SetPosition(world_ + Vector3(1, 1, 1));
        ExpectNear(ch->transform()->position(), world_ + Vector3(1, 1, 1));
        ExpectNear(
            p->transform()->InverseTransformVector(p->transform()->TransformVector({1, 2, 3})),
            {1, 2, 3});
        ge::DestroyImmediate(p);
    }
}

// At the origin with scale 1, TransformPoint is the rotation alone. The last check uses 10 about
// x, well away from 90, where different z and y angles give the same rotation and could not be
// read back uniquely.
TEST_F(Transforms, KnownRotations) {
    GameObject* a = GameObject::Create("a");
    a->transform()->SetLocalEulerAngles({0, 0, 90});
    ExpectNear(a->transform()->TransformPoint({1, 0, 0}), {0, 1, 0});
    a->transform()->SetLocalEulerAngles({90, 0, 0});
    ExpectNear(a->transform()->TransformPoint({0, 1, 0}), {0, 0, 1});
    a->transform()->SetLocalEulerAngles({0, 90, 0});
    ExpectNear(a->transform()->TransformPoint({1, 0, 0}), {0, 0, -1});
    // Euler order z, x, y survives the round trip through the quaternion.
    a->transform()->SetLocalEulerAngles({10, 20, 30});
    ExpectNear(a->transform()->localEulerAngles(), {10, 20, 30});
}

// Staying in the world means new local values: (1, 2, 0) is (-99, 2, 0) from the parent, turned
// back by 90 and halved to local (1, 49.5, 0). Without it the local (1, 2, 0) is kept and lands at
// world (96, 2, 0).
TEST_F(Transforms, SetParentKeepsWorldOrLocal) {
    GameObject* p = GameObject::Create("p");
    p->transform()->SetPosition({100, 0, 0});
    p->transform()->SetLocalScale({2, 2, 2});
    p->transform()->SetLocalEulerAngles({0, 0, 90});
    for (bool stays : {true, false}) {
        SCOPED_TRACE(stays);
        GameObject* c = GameObject::Create("c");
        c->transform()->SetPosition({1, 2, 0});
        c->transform()->SetLocalScale({4, 4, 4});
        c->transform()->SetParent(p->transform(), stays);
        if (stays) {
            ExpectNear(c->transform()->position(), {1, 2, 0});
            ExpectNear(c->transform()->lossyScale(), {4, 4, 4});
            ExpectNear(c->transform()->eulerAngles(), {0, 0, 0});
        } else {
            ExpectNear(c->transform()->localPosition(), {1, 2, 0});
            ExpectNear(c->transform()->position(), p->transform()->TransformPoint({1, 2, 0}));
        }
        // and back out to the root
        Vector3 before = c->transform()->position();
        // In the second pass the child stands at (96, 2, 0), so leaving the parent must keep that
        // and not the local numbers.
        c->transform()->SetParent(nullptr, true);
        ExpectNear(c->transform()->position(), before);
        EXPECT_EQ(c->transform()->parent(), nullptr);
    }
    // A node cannot be its own parent, as the chain of parents would never end.
    EXPECT_THROW(p->transform()->SetParent(p->transform()), ge::InvalidOperationException);
}

// The world scale is kept between reads: an ancestor's change, a move to
// another parent and the node's own change each show in the next read.
TEST_F(Transforms, TheWorldScaleFollowsEveryChangeAbove) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b", a->transform());
    GameObject* c = GameObject::Create("c", b->transform());
    GameObject* other = GameObject::Create("other");
    other->transform()->SetLocalScale({5, 5, 5});
    // Read once before any change, so that a stale kept value would show in the checks below.
    ExpectNear(c->transform()->lossyScale(), {1, 1, 1});
    a->transform()->SetLocalScale({2, 3, 1});
    ExpectNear(c->transform()->lossyScale(), {2, 3, 1});
    b->transform()->SetLocalScale({0.5f, 2, 1});
    ExpectNear(c->transform()->lossyScale(), {1, 6, 1});
    b->transform()->SetParent(other->transform(), false);
    // The local scale (0.5, 2, 1) is kept under the new parent and multiplied by 5 on each axis.
    ExpectNear(c->transform()->lossyScale(), {2.5f, 10, 5});
    c->transform()->SetLocalScale({2, 1, 1});
    ExpectNear(c->transform()->lossyScale(), {5, 10, 5});
}

TEST_F(Transforms, SiblingOrder) {
    GameObject* p = GameObject::Create("p");
    for (const char* n : {"a", "b", "c"})
        GameObject::Create(n, p->transform());
    // Joins the children's names in index order, so one string shows the whole order.
    auto order = [&] {
        std::string s;
        for (int i = 0; i < p->transform()->childCount(); ++i)
            s += p->transform()->GetChild(i)->name();
        return s;
    };
    p->transform()->Find("c")->SetAsFirstSibling();
    EXPECT_EQ(order(), "cab");
    p->transform()->Find("c")->SetAsLastSibling();
    EXPECT_EQ(order(), "abc");
    // The index counts after the node is taken out: "abc" without a is "bc", and a goes in at 1.
    // An index past the end, such as 99, puts it last.
    p->transform()->Find("a")->SetSiblingIndex(1);
    EXPECT_EQ(order(), "bac");
    p->transform()->Find("a")->SetSiblingIndex(99);
    EXPECT_EQ(order(), "bca");
    EXPECT_EQ(p->transform()->Find("c")->GetSiblingIndex(), 1);
    EXPECT_THROW(p->transform()->GetChild(3), ge::ArgumentException);
}

// Names are matched literally, spaces and brackets included, and a slash separates the steps. An
// empty path gives the node the search starts from, and a step without a match gives null.
TEST_F(Transforms, FindWithNestedAndOddNames) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("Panel (1)", root->transform());
    GameObject* b = GameObject::Create("Btn Close", a->transform());
    GameObject* hidden = GameObject::Create("hidden", b->transform());
    hidden->SetActive(false);
    struct Case {
        const char* path;
        GameObject* expected;
    };
    const Case cases[] = {
        {"Panel (1)", a},
        {"Panel (1)/Btn Close", b},
        {"Panel (1)/Btn Close/hidden", hidden},  // inactive nodes are found too
        {"Panel (1)/Missing", nullptr},
        {"Btn Close", nullptr},  // only direct steps
        {"Panel (1)/Btn Close/hidden/deeper", nullptr},
        {"", root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Transform* t = root->transform()->Find(c.path);
        EXPECT_EQ(t ? t->gameObject() : nullptr, c.expected);
    }
}

// The node itself comes first and a parent precedes its children. b1 is active in its own right
// but left out with b, because an inactive parent switches off everything below it.
TEST_F(Transforms, ComponentsInChildrenDepthFirst) {
    GameObject* r = GameObject::Create("r");
    GameObject* a = GameObject::Create("a", r->transform());
    GameObject::Create("a1", a->transform());
    GameObject* b = GameObject::Create("b", r->transform());
    b->SetActive(false);
    GameObject::Create("b1", b->transform());
    auto names = [](const std::vector<Transform*>& ts) {
        std::string s;
        for (auto* t : ts)
            s += t->name() + " ";
        return s;
    };
    EXPECT_EQ(names(r->GetComponentsInChildren<Transform>()), "r a a1 ");
    EXPECT_EQ(names(r->GetComponentsInChildren<Transform>(true)), "r a a1 b b1 ");
}

}  // namespace
