// The scene-node base of the game's objects and the small shared helpers.

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/core/gobject.h"
#include "game/common/game_helpers.h"
#include "game/common/tf_object.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"

namespace {

using namespace RareDaros::Quillory::Common;

// Amounts up to 100000 are written as they are; above that they are divided by 10000, rounded to
// two decimals and stripped of trailing zeros. So 123456 becomes 12.3456 and then 12.35, while
// 100001 becomes 10.0001 and ends as a bare 10.
TEST(CoinFormat, WritesLargeAmountsInTenThousands) {
    struct Case {
        int coin;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {100000, "100000"},
        {100001, "10万"},
        {123456, "12.35万"},
        {200000, "20万"},
        {125000, "12.5万"},
        {-5, "-5"},
        {1234567, "123.46万"},
        // Exact halves round to the even hundredth.
        {121250, "12.12万"},
        {123750, "12.38万"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoinFormat::Format(c.coin), c.text) << c.coin;
    // The float overload drops the fraction toward zero before formatting. Rounding would turn
    // 99999.9 into 100000, and -0.9 into -1.
    EXPECT_EQ(CoinFormat::Format(99999.9f), "99999");
    EXPECT_EQ(CoinFormat::Format(-0.9f), "0");
    // A float beyond the int range is held at the largest int: 2147483647 / 10000 = 214748.3647,
    // written as 214748.36.
    EXPECT_EQ(CoinFormat::Format(3.0e9f), "214748.36万");
}

// A wrapper whose own Init finds a child of its node.
struct Labelled : TfObject {
    ge::Transform* label = nullptr;
    int inits = 0;
    // The base Init runs first, so the wrapper is bound before the subclass looks for children. A
    // null transform is accepted and leaves the label null.
    void Init(ge::Transform* transform) override {
        TfObject::Init(transform);
        ++inits;
        label = transform ? transform->Find("Label") : nullptr;
    }
};

TEST(TfObject, BindsThroughTheSubclassInitAndForgetsADestroyedNode) {
    ge::testing::World world;
    ge::GameObject* node = ge::GameObject::Create("Item");
    ge::GameObject::Create("Label", node->transform());
    ge::GameObject* board = ge::GameObject::Create("Board");
    board->transform()->SetPosition({100, 50, 0});

    auto item = TfObject::Make<Labelled>(node->transform());
    EXPECT_EQ(item->inits, 1);
    EXPECT_EQ(item->gameObject(), node);
    ASSERT_NE(item->label, nullptr);

    item->SetLocalPosition({10, 20, 0});
    item->SetLocalScale({2, 2, 1});
    EXPECT_EQ(item->localScale(), (ge::Vector3{2, 2, 1}));
    // The board stands at (100, 50, 0) and the node at (10, 20, 0), so keeping the world position
    // makes the local one (10 - 100, 20 - 50) = (-90, -30).
    item->SetParent(board->transform());  // keeps the world position
    EXPECT_EQ(item->GetParent(), board->transform());
    EXPECT_EQ(node->transform()->position(), (ge::Vector3{10, 20, 0}));
    EXPECT_EQ(item->localPosition(), (ge::Vector3{-90, -30, 0}));
    EXPECT_TRUE(world.log().Contains("GetParent = 0"));
    EXPECT_TRUE(world.log().Contains("GetParent = 1"));

    // The node goes at once, with no frame in between, while the wrapper lives on. From here its
    // getters must give null or zero instead of reaching the dead node.
    ge::DestroyImmediate(node);
    EXPECT_EQ(item->transform(), nullptr);
    EXPECT_EQ(item->localPosition(), ge::Vector3::zero());
    item->SetLocalPosition({1, 1, 1});  // nothing to move
    EXPECT_EQ(item->GetParent(), nullptr);

    Labelled unbound;  // made first, bound later, as pooled objects are
    EXPECT_EQ(unbound.transform(), nullptr);
    EXPECT_EQ(unbound.inits, 0);
}

class Host : public PirnEngine::GBehavior {};

TEST(TaskHandler, RunsTheActionOnceOnALaterFrameEvenIfTheHandlerIsGone) {
    ge::testing::World world;
    // This check has to come before the next line: without a host behaviour in gbehavior there is
    // nothing to run the delay on, and the call throws.
    EXPECT_THROW(TaskHandler().HandleDelay(0, [] {}), ge::NullReferenceException);
    PirnEngine::HotfixedObject::gbehavior = ge::GameObject::Create("Engine")->AddComponent<Host>();
    int now = 0, later = 0;
    {
        // The handler dies at the end of this block with two actions still pending, so they must
        // not depend on its lifetime.
        TaskHandler handler;
        handler.HandleDelay(0, [&] { ++now; });
        handler.HandleDelay(0.5f, [&] { ++later; });
        handler.HandleDelay(0.1f, nullptr);  // no action: nothing to run
    }
    // Even a delay of 0 is not run inside the call; it waits for the next frame.
    EXPECT_EQ(now, 0);
    world.Step();
    EXPECT_EQ(now, 1);
    world.StepSeconds(0.4);
    EXPECT_EQ(later, 0);
    world.StepSeconds(0.2);
    EXPECT_EQ(later, 1);
    // A further second shows that neither action repeats: the sum stays at 1 + 1.
    world.StepSeconds(1);
    EXPECT_EQ(now + later, 2);
    // The pointer is static and would outlive the world that owns the component.
    PirnEngine::HotfixedObject::gbehavior = nullptr;
}

TEST(PathUtil, MakesTheLevelFolderUnderTheStreamingAssets) {
    ge::testing::World world;
    const std::string path = PathUtil::GetPath();
    EXPECT_EQ(path, ge::Application::streamingAssetsPath() + "/LevelData");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(PathUtil::GetPath(), path);
}

}  // namespace
