// The game's stack pool, the bubble and chain factories over the shipped
// templates, and the templates themselves.

#include <gtest/gtest.h>

#include <set>

#include "framework/core/bridges.h"
#include "game/board/color_bubbles.h"
#include "game/board/object_pool.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/format.h"
#include "gameengine/physics/collider2d.h"
#include "gameengine/physics/rigidbody2d.h"
#include "gameengine/render/renderer.h"
#include "scene_fixture.h"

namespace {

using namespace scenetest;
constexpr const char* kDoubleRelease =
    "Internal error. Trying to destroy object that is already released to pool.";

class Pool : public ::testing::Test {
protected:
    // These tests provoke errors on purpose, so they are kept off stderr. The switch is global,
    // which is why the destructor turns it back on for the tests that follow.
    Pool() { ge::Log::SetStderr(false); }
    ~Pool() override { ge::Log::SetStderr(true); }
    ge::LogCapture log;
    // Declared before the pool, as is the counter, because the pool's callbacks reach both through
    // this and must not outlive them.
    std::vector<int*> releasedSeen;
    int made = 0;
    // Elements are numbered from 1 as they are made, so the value of an element tells whether it
    // is new.
    ObjectPool<std::shared_ptr<int>> pool{
        [this] { return std::make_shared<int>(++made); },
        [this](const std::shared_ptr<int>& e) { releasedSeen.push_back(e.get()); }};
};

TEST_F(Pool, ReusesTheLastReleasedAndCountsWhatItMade) {
    auto a = pool.Get();
    auto b = pool.Get();
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(pool.countActive(), 2);
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_EQ(pool.Get(), b);  // last in, first out; no callback on reuse
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(pool.countAll(), 2);
    // Two releases and two reuses leave two entries, so handing out from the stack does not run
    // the callback.
    EXPECT_EQ(releasedSeen.size(), 2u);

    // Clean drops the stack but not the count.
    pool.Release(a);
    pool.Release(b);
    pool.Clean();
    EXPECT_EQ(pool.countInactive(), 0);
    // The active count is the number made minus the number on the stack. After Clean that is 2 - 0
    // = 2, although both elements had been given back.
    EXPECT_EQ(pool.countActive(), 2);
    EXPECT_EQ(*pool.Get(), 3);  // a new one
    // A null element is refused by an exception, unlike a double release, which is logged.
    EXPECT_THROW(pool.Release(nullptr), ge::ArgumentNullException);
}

TEST_F(Pool, RefusesEveryDoubleReleaseWhereverTheElementSits) {
    auto a = pool.Get();
    auto b = pool.Get();
    auto c = pool.Get();
    // The order a, b, b, c, a gives five calls, of which the second b and the second a are
    // refused. At the last call a lies under b and c, so a look at the top alone would miss it.
    pool.Release(a);
    pool.Release(b);
    pool.Release(b);  // on top
    pool.Release(c);
    pool.Release(a);  // two below the top
    EXPECT_EQ(log.Count(ge::LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains(kDoubleRelease));
    // The callback runs for refused releases too; nothing is pushed twice.
    EXPECT_EQ(releasedSeen.size(), 5u);
    // The size is checked first, because three calls to Get would otherwise make new elements and
    // hide a short stack.
    ASSERT_EQ(pool.GetStack().size(), 3u);
    std::set<int*> handedOut;
    for (int i = 0; i < 3; ++i)
        handedOut.insert(pool.Get().get());
    // Three different elements come back. Had a or b been pushed twice, one of them would be
    // handed to two owners.
    EXPECT_EQ(handedOut, (std::set<int*>{a.get(), b.get(), c.get()}));
    // Handed out again, an element may be released again.
    pool.Release(a);
    // The count is still 2, so the earlier refusals of a do not stick once it has been handed out.
    EXPECT_EQ(log.Count(ge::LogLevel::Error), 2u);
}

class Factories : public BoardScene {
protected:
    void SetUp() override { LoadFactories(); }
    ge::LogCapture& log() { return world.log(); }
};

TEST_F(Factories, MakeTheKindOfEachCodeAndNothingForCodesWithoutOne) {
    struct Case {
        int code;
        int color;
        bool dragon;
    };
    // The colour family; the other kinds have their own tests.
    const Case kinds[] = {{1, 1, false}, {2, 2, false}, {3, 3, false}, {4, 4, false},
                          {5, 5, false}, {6, 1, true},  {7, 2, true},  {8, 3, true},
                          {9, 4, true},  {10, 5, true}};
    for (const Case& c : kinds) {
        SCOPED_TRACE(c.code);
        BubblePtr a = bubbleFactory->GenerateBubble(c.code);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetBubbleType(), c.code);
        EXPECT_EQ(a->GetColor(), c.color);
        EXPECT_TRUE(a->GetActive());
        EXPECT_EQ(a->GetIsDragon(), c.dragon);
        EXPECT_EQ(c.dragon, dynamic_cast<DragonBubble*>(a.get()) != nullptr);
        // Asking twice gives two bubble objects. It is the nodes that are reused, not the bubbles
        // that hold them.
        EXPECT_NE(bubbleFactory->GenerateBubble(c.code), a);  // never pooled
        ASSERT_NE(bubbleFactory->GetGenerator(c.code), nullptr);
        // For these codes the table entry sits at code - 1. The generator's entity is itself a
        // copy of the template, so its name ends in one "(Clone)", and the nodes copied from it
        // end in two.
        EXPECT_EQ(bubbleFactory->GetGenerator(c.code)->entity()->name(),
                  std::string(BubbleFactory::KindTable()[c.code - 1].prefabName) + "(Clone)");
    }
    // Two of the codes, 23 and 33, lie among or next to used ones; the others are 0, negative or
    // beyond the table.
    for (int code : {0, 23, 33, -1, 34}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(bubbleFactory->GenerateBubble(code), nullptr);
        EXPECT_EQ(bubbleFactory->GenerateBubbleEntity(code), nullptr);
        // The container stands in as the node to release. It would become inactive if an unknown
        // code reached some pool, which is checked after the loop.
        bubbleFactory->ReleasePubbleEntity(code, container->gameObject());  // nothing
    }
    EXPECT_TRUE(container->gameObject()->activeSelf());
    EXPECT_EQ(log().Count(ge::LogLevel::Warning), 0u);
}

TEST_F(Factories, HandOutPooledNodesThatKeepTheirTransformWhenReleased) {
    ge::GameObject* node = bubbleFactory->GenerateBubbleEntity(3);
    ASSERT_NE(node, nullptr);
    // The pool is held by pointer, so the counts below follow each later request and release.
    const BubblePool* pool = bubbleFactory->GetGenerator(3)->pool();
    EXPECT_EQ(pool->pool().countAll(), 1);
    EXPECT_TRUE(node->activeInHierarchy());
    EXPECT_EQ(node->transform()->parent(), container);
    EXPECT_EQ(node->transform()->localScale(), (ge::Vector3{1.04f, 1.04f, 1.04f}));

    // Falling moved and turned it; released, it stays where it is.
    node->transform()->SetParent(drop, true);
    // Place, parent and turn are all changed, so that the checks can tell what a release leaves
    // alone and what the next request sets back.
    node->transform()->SetLocalPosition({120, -340, 0});
    node->transform()->SetLocalEulerAngles({0, 0, 35});
    bubbleFactory->ReleasePubbleEntity(3, node);
    EXPECT_FALSE(node->activeSelf());
    EXPECT_EQ(node->transform()->parent(), drop);
    EXPECT_EQ(node->transform()->localPosition(), (ge::Vector3{120, -340, 0}));
    EXPECT_EQ(pool->pool().countInactive(), 1);

    // The same node comes back active, upright, scaled and under the container.
    EXPECT_EQ(bubbleFactory->GenerateBubbleEntity(3), node);
    // The number made is still 1, which shows that the node was reused and not replaced by a new
    // one.
    EXPECT_EQ(pool->pool().countAll(), 1);
    EXPECT_TRUE(node->activeSelf());
    EXPECT_EQ(node->transform()->parent(), container);
    EXPECT_EQ(node->transform()->localScale(), (ge::Vector3{1.04f, 1.04f, 1.04f}));
    // The turn of 35 degrees from the fall is undone on reuse; otherwise the next bubble would
    // hang tilted in its cell.
    EXPECT_EQ(node->transform()->localRotation(), ge::Quaternion::identity());

    // Each kind has its own pool.
    ge::GameObject* blue = bubbleFactory->GenerateBubbleEntity(1);
    EXPECT_NE(blue, node);
    EXPECT_EQ(blue->name(), "BlueBubble(Clone)(Clone)");
}

TEST_F(Factories, RefuseANodeReleasedTwice) {
    ge::GameObject* a = bubbleFactory->GenerateBubbleEntity(1);
    ge::GameObject* b = bubbleFactory->GenerateBubbleEntity(1);
    bubbleFactory->ReleasePubbleEntity(1, a);
    bubbleFactory->ReleasePubbleEntity(1, b);
    // At this point a lies below b on the stack, so the check has to look past the top.
    bubbleFactory->ReleasePubbleEntity(1, a);
    EXPECT_EQ(log().Count(ge::LogLevel::Error), 1u);
    EXPECT_TRUE(log().Contains(kDoubleRelease));
    EXPECT_EQ(bubbleFactory->GetGenerator(1)->pool()->pool().countInactive(), 2);
    ge::GameObject* first = bubbleFactory->GenerateBubbleEntity(1);
    ge::GameObject* second = bubbleFactory->GenerateBubbleEntity(1);
    // Accepted twice, the node a would be given to two bubbles, and moving one would move the
    // other.
    EXPECT_NE(first, second);
    // The stack held just two nodes and both are out again, so the third request has to make one.
    EXPECT_NE(bubbleFactory->GenerateBubbleEntity(1), first);  // a third, new node
}

TEST_F(Factories, ShareChainPoolsBetweenCodesAndTurnEachPieceForItsCode) {
    struct Case {
        int code;
        ge::Vector3 euler;
    };
    // The three connector codes share one pool and the six end codes another. The piece looks the
    // same for each code and is fitted to its direction by the turn alone.
    const Case connectors[] = {{2100, {0, 0, 0}}, {2200, {180, 0, -120}}, {2300, {0, 0, 60}}};
    const Case ends[] = {{2400, {0, 0, 0}},  {2500, {180, 0, 180}}, {2600, {180, 0, -120}},
                         {2700, {0, 0, 60}}, {2800, {180, 0, 120}}, {2900, {0, 0, -60}}};
    ChainPtr reused;
    // The lambda returns nothing because ASSERT_NE leaves the function with a plain return.
    auto check = [&](const Case& c, const char* kind) {
        SCOPED_TRACE(c.code);
        ChainPtr chain = chainFactory->GenerateChain(c.code);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->GetChainType(), c.code);
        EXPECT_FALSE(chain->GetIsLock());
        EXPECT_EQ(chain->transform()->localRotation(), ge::Quaternion::Euler(c.euler));
        EXPECT_EQ(chain->transform()->parent(), container);
        EXPECT_TRUE(chain->gameObject()->activeSelf());
        EXPECT_EQ(chain->gameObject()->name(), std::string(kind) + "(Clone)(Clone)");
        // The piece goes back before the next code is asked for, so the pool holds exactly one and
        // the following request must get it.
        chainFactory->ReleaseChain(chain);
        EXPECT_FALSE(chain->gameObject()->activeSelf());
        if (reused)
            EXPECT_EQ(chain, reused);  // the one piece of its pool, turned again
        reused = chain;
    };
    for (const Case& c : connectors)
        check(c, "ChainConnect");
    // Ends come from the other pool, so the first of them cannot be the last connector.
    reused = nullptr;
    for (const Case& c : ends)
        check(c, "ChainEnd");
    EXPECT_EQ(chainFactory->GetPool(2100), chainFactory->GetPool(2300));
    EXPECT_NE(chainFactory->GetPool(2100), chainFactory->GetPool(2400));

    // A code outside the piece's own turn table keeps the last turn.
    ChainPtr end = chainFactory->GenerateChain(2600);
    // An end is given a connector's code. The type changes, but the turn table of ends has no
    // entry for it, so the turn for 2600 stays.
    end->SetChainType(2100);
    EXPECT_EQ(end->GetChainType(), 2100);
    EXPECT_EQ(end->transform()->localRotation(), ge::Quaternion::Euler({180, 0, -120}));

    // Codes without a pool give nothing.
    for (int code : {0, 3000, 2150, 999})
        EXPECT_EQ(chainFactory->GenerateChain(code), nullptr) << code;
}

TEST_F(Factories, RefuseAPieceGivenToThePoolOfAnotherKind) {
    ChainPtr connector = chainFactory->GenerateChain(2100);
    ChainPool* endPool = chainFactory->GetPool(2400);
    // The pool checks the kind before it takes the piece. Otherwise a later request for an end
    // could be handed a connector.
    EXPECT_THROW(endPool->ReleaseChain(connector), ge::SystemException);
    // The factory picks the pool by the piece's own code.
    chainFactory->ReleaseChain(connector);
    // Codes 2100 and 2200 share a pool, so the returned piece comes back for the other code as
    // well.
    EXPECT_EQ(chainFactory->GenerateChain(2200), connector);
    // A piece released twice is refused like a node.
    chainFactory->ReleaseChain(connector);
    // After the request above the first release is valid, so the one logged error belongs to this
    // second release.
    chainFactory->ReleaseChain(connector);
    EXPECT_EQ(log().Count(ge::LogLevel::Error), 1u);
}

// Without content no template loads: each registered code warns once and
// hands out no nodes, and the loading routine still ends.
class FactoriesWithoutContent : public BoardScene {
protected:
    FactoriesWithoutContent() : BoardScene(ge::testing::WorldOptions{}) {}
};

TEST_F(FactoriesWithoutContent, WarnForEachTemplateAndHandOutNoNodes) {
    LoadFactories();
    EXPECT_TRUE(
        world.log().Contains("prefab is null bubbleType: 1,path: Prefabs/Bubble/BlueBubble"));
    EXPECT_TRUE(world.log().Contains(
        "prefab is null bubbleType: 10,path: Prefabs/Bubble/DragonYellowBubble"));
    // A bubble object can be made without its template, and just its node is missing. A chain is
    // not handed out at all in that case.
    EXPECT_NE(bubbleFactory->GenerateBubble(1), nullptr);
    EXPECT_EQ(bubbleFactory->GenerateBubbleEntity(1), nullptr);
    EXPECT_EQ(chainFactory->GenerateChain(2100), nullptr);
    // The board leaves such cells empty rather than keep a bubble without a node.
    Fill({{1, 2, 3}});
    // The bubbles exist but have no nodes, so the count of 0 shows that the fill left out all
    // three.
    EXPECT_EQ(map->GetLeftBubbleCount(), 0);
}

// Every code of both tables has a template with what the bubble and chain
// code looks up on it.
TEST(ShippedTemplates, CarryWhatTheBubblesAndChainsLookUp) {
    ge::testing::World world{ShippedContent()};
    // Some table entries share a template: 31 entries name 29 different ones. The set makes the
    // loop load and check a shared one once.
    std::set<std::string> names;
    for (const BubbleKindEntry& e : BubbleFactory::KindTable())
        names.insert(std::string(e.prefabName));
    EXPECT_EQ(BubbleFactory::KindTable().size(), 31u);
    EXPECT_EQ(names.size(), 29u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto prefab =
            ge::Resources::Load<ge::GameObject>(ge::Format(BubbleFactory::kPrefabPath, name));
        ASSERT_NE(prefab, nullptr);
        auto* body = prefab->GetComponent<ge::Rigidbody2D>();
        ASSERT_NE(body, nullptr);
        // Physics is off in the template, so a bubble stays in its cell until a fall switches its
        // body on.
        EXPECT_FALSE(body->simulated());
        EXPECT_NE(prefab->GetComponent<ge::CircleCollider2D>(), nullptr);
        EXPECT_NE(prefab->GetComponent<PirnEngine::CollisionEnterBrige>(), nullptr);
        // The argument includes inactive children, so a renderer that starts hidden is found as
        // well.
        EXPECT_FALSE(prefab->GetComponentsInChildren<ge::SpriteRenderer>(true).empty());
        ASSERT_NE(prefab->transform()->Find("Body"), nullptr);
    }
    auto random = ge::Resources::Load<ge::GameObject>("Prefabs/Bubble/RandomBubble");
    // The random bubble needs one child per colour, numbered 1 to 5 like the colour codes, because
    // they are found by name.
    for (int color = 1; color <= 5; ++color)
        EXPECT_NE(random->transform()->Find("Body/Color" + std::to_string(color)), nullptr);
    for (const ChainPoolEntry& e : ChainFactory::PoolTable()) {
        SCOPED_TRACE(e.prefabName);
        auto prefab =
            ge::Resources::Load<ge::GameObject>("Prefabs/Bubble/" + std::string(e.prefabName));
        ASSERT_NE(prefab, nullptr);
        EXPECT_FALSE(prefab->GetComponentsInChildren<ge::SpriteRenderer>(true).empty());
    }
    // Loading can succeed and still log errors, so the log is checked once after the templates
    // have been loaded.
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
}

}  // namespace
