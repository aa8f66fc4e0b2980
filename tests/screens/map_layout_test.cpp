// The map's placement and its template on the shipped program: the centring
// clamp at both ends, the band of live discs (its edge, and no new copies
// when the map goes away and back), the template checks made when the view
// is built, and the wake-up sequence under a sleep or a rating panel already
// open.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "game/common/user_info.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/instantiate.h"
#include "map_fixture.h"
#include "screens/hall/hall_module.h"
#include "screens/hall/hall_view.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/base_widget.h"

namespace flowtest {
namespace {

using PirnEngine::HotfixedObject;
using PirnEngine::ModuleEventType;
using RareDaros::Quillory::Common::UserInfo;
using RareDaros::Quillory::Hall::HallModule;
using RareDaros::Quillory::Hall::HallView;

class MapLayout : public MapWorld {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }
    float vh() { return view().scrollRect()->viewport()->rect().height; }
    float ch() { return view().content()->rect().height; }
    float cy() { return view().content()->anchoredPosition().y; }
    float Centre() { return -vh() / 2 - cy(); }
    ge::Transform* Levels() {
        return ui.Find(std::string(kMap) + "/Scroll View/Viewport/Content/Levels")->transform();
    }
    void Wake(const char* text, int won, bool passCurrent) {
        PostWake(text, won, passCurrent);
        WaitForPlacement();
    }
    static int Gate() {
        return dynamic_cast<PirnEngine::UIManager*>(
                   PirnEngine::InternalGobalDefine::uimanager.load())
            ->interactableCount();
    }
    // A copy of the map's widget, changed by `edit`, made into a view; the
    // error it raises, or empty.
    std::string BuildCopy(const std::function<void(ge::Transform*)>& edit) {
        ge::GameObject* live = ui.Find(kMap);
        ge::GameObject* copy = ge::Instantiate(live, live->transform()->parent());
        copy->SetActive(false);
        edit(copy->transform());
        std::string error;
        try {
            auto made = PirnEngine::HotFixedBaseView::Create<HallView>(
                copy->GetComponent<PirnEngine::BaseWidget>());
        } catch (const std::exception& e) {
            error = e.what();
        }
        ge::DestroyImmediate(copy);
        return error;
    }
};

// ---- placement

TEST_F(MapLayout, CentringClampsJustInsideBothEndsAndCentresInBetween) {
    // The shipped map has no level within half a view of its top: the top
    // case moves level 260's anchor there (anchors are the template's).
    ge::Transform* top = Levels()->Find("Level (259)");
    const ge::Vector3 kept = top->localPosition();
    top->SetLocalPosition({kept.x, -vh() / 4, kept.z});
    struct Case {
        int level;
        const char* where;
    };
    for (const Case& c : {Case{1, "foot"}, Case{260, "top"}, Case{130, "middle"}}) {
        SCOPED_TRACE(c.where);
        const float centred = -vh() / 2 - view().AnchorOf(c.level).y;
        view().SetPosition(c.level);
        if (std::string(c.where) == "foot") {
            ASSERT_GT(centred, ch() - vh()) << "level 1 sits within half a view of the foot";
            EXPECT_FLOAT_EQ(cy(), ch() - vh() - 0.1f);
        } else if (std::string(c.where) == "top") {
            ASSERT_LT(centred, 0);
            EXPECT_FLOAT_EQ(cy(), 0.1f);
        } else {
            EXPECT_FLOAT_EQ(Centre(), view().AnchorOf(c.level).y);
        }
    }
    top->SetLocalPosition(kept);
}

TEST_F(MapLayout, AnAnchorExactlyAtTheBandsEdgeHasNoDisc) {
    const float m = vh() / 2 + HallView::kBandMargin;
    const float y = view().AnchorOf(130).y;
    const struct {
        float offset;  // of the anchor from the view centre
        bool live;
    } cases[] = {{m, false}, {m - 1, true}, {-m, false}, {-(m - 1), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        view().SetPosition(60);  // far away: level 130 has no disc
        ASSERT_FALSE(view().ItemOf(130));
        view().content()->SetAnchoredPosition({0, -vh() / 2 - (y - c.offset)});
        ASSERT_FLOAT_EQ(y - Centre(), c.offset);
        view().UpdateLevelItems();
        EXPECT_EQ(view().ItemOf(130) != nullptr, c.live);
    }
}

TEST_F(MapLayout, GoingAwayAndBackMakesNoNewDiscs) {
    // The map holds its scrolling while a background pair loads on a
    // worker: each push waits for that, so the distance scrolled does not
    // depend on how fast the worker is.
    auto loaded = [&] {
        ASSERT_TRUE(world.StepUntil([&] { return view().scrollRect()->enabled(); }, 600));
    };
    auto visit = [&](int there, int back) {
        view().SetPosition(there);
        view().SetPosition(back);
        // And by scrolling, as the player does.
        for (int frame = 0; frame < 90; ++frame) {
            loaded();
            view().scrollRect()->SetVelocity({0, frame < 45 ? -3000.0f : 3000.0f});
            world.Step();
        }
        loaded();
        view().scrollRect()->StopMovement();
        world.StepSeconds(1.5);
        view().SetPosition(back);
    };
    visit(200, 100);
    visit(200, 100);
    const int children = Levels()->childCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        visit(200, 100);
        EXPECT_EQ(Levels()->childCount(), children) << "the pools gave back what they had";
    }
    // Discs of the band only, each on its anchor.
    const float m = vh() / 2 + HallView::kBandMargin;
    for (int level = 1; level <= HallView::kLevelCount; ++level) {
        const float y = view().AnchorOf(level).y;
        const bool inBand = y > Centre() - m && y < Centre() + m;
        ASSERT_EQ(view().ItemOf(level) != nullptr, inBand) << level;
        if (inBand)
            EXPECT_FLOAT_EQ(view().ItemOf(level)->transform()->localPosition().y, y) << level;
    }
}

// ---- the template

TEST_F(MapLayout, TheTemplateIsCheckedWhenTheViewIsBuilt) {
    EXPECT_EQ(BuildCopy([](ge::Transform*) {}), "") << "the shipped template passes";
    const std::string anchor = BuildCopy([](ge::Transform* root) {
        ge::DestroyImmediate(
            root->Find("Scroll View/Viewport/Content/Levels/Level (17)")->gameObject());
    });
    EXPECT_NE(anchor.find("Level (17)"), std::string::npos) << anchor;
    struct Case {
        const char* name;
    };
    for (const Case& c : {Case{"../3"}, Case{"/etc/3"}, Case{"x"}, Case{"03"}, Case{"99"}}) {
        SCOPED_TRACE(c.name);
        const std::string error = BuildCopy([&](ge::Transform* root) {
            root->Find("Scroll View/Viewport/Content/Bgs/3")->gameObject()->SetName(c.name);
        });
        EXPECT_NE(error.find(std::string("\"") + c.name + "\""), std::string::npos) << error;
    }
}

// ---- the wake-up sequence

struct SleepCase {
    const char* name;
    int current;        // the profile's level after the win
    const char* stage;  // the popup panel the sequence waits on; null: the gift guide
};
void PrintTo(const SleepCase& c, std::ostream* os) {
    *os << c.name;
}
class MapSleepInAStage : public MapLayout, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(MapSleepInAStage, OpensNothingAndLeavesTheInputGateAsItFoundIt) {
    const SleepCase& c = GetParam();
    auto user = UserInfo::GetInstance();
    user->SetCurrentLevel(c.current);
    user->SetLife(5);
    const int gate = Gate();
    Wake("pass", c.current - 1, true);
    world.StepSeconds(3);
    ge::Action<> complete;
    if (c.stage) {
        const std::string button = kModal + "LevelRewardView/Content/" + c.stage + "/BtnConfirm";
        ASSERT_TRUE(ui.IsActive(button));
        complete = ge::Action<>([this, button] { ui.Tap(button); });
    } else {
        std::vector<Sent> guide = SentTo("Guide", ModuleEventType::WAKEUP);
        ASSERT_EQ(guide.size(), 1u);
        ASSERT_TRUE(guide[0].message->Check("callback"));
        complete = std::any_cast<ge::Action<>>(guide[0].message->current());
    }
    Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
    world.Step(3);
    EXPECT_EQ(Gate(), gate) << "the sleep gives back the gate the stage held";
    sent.clear();
    complete();  // the player answers the stage after all
    world.StepSeconds(3);
    EXPECT_EQ(Gate(), gate);
    for (const Sent& s : sent)
        EXPECT_FALSE(s.type == ModuleEventType::WAKEUP && s.module.rfind("Start", 0) == 0)
            << "no level popup over the screen that came next";
}

INSTANTIATE_TEST_SUITE_P(Hall, MapSleepInAStage,
                         ::testing::Values(SleepCase{"Notice", 16, "RainbowBubble"},
                                           SleepCase{"GiftGuide", 21, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapLayout, ARatingPanelAlreadyOpenDoesNotSwallowTheRatingRequest) {
    auto user = UserInfo::GetInstance();
    user->SetCurrentLevel(11);
    user->SetLife(5);
    ge::Connection coins = HotfixedObject::Subscribe(
        "uieffect.coin", PirnEngine::MessageAction([](const PirnEngine::EventMessagePtr& m) {
            if (m->Check("callback"))
                std::any_cast<ge::Action<>>(m->current())();  // the coins arrive
        }));
    Wake("pass", 10, true);
    world.StepSeconds(3);
    std::vector<Sent> guide = SentTo("Guide", ModuleEventType::WAKEUP);
    ASSERT_EQ(guide.size(), 1u);
    // The rating panel is up (opened by the player) when its request comes.
    Post(HotfixedObject::CreateModuleWakeUpEvent("Evaluate"));
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Evaluate"); }, 300));
    std::any_cast<ge::Action<>>(guide[0].message->current())();  // the player taps the box
    world.StepSeconds(1);
    ui.Tap(kModal + "LevelRewardView/Content/Coin/BtnConfirm");
    world.StepSeconds(2);
    // The request reached the panel: closing it ends the stage.
    ASSERT_TRUE(Awake("Evaluate"));
    Post(HotfixedObject::CreateModuleSleepEvent("Evaluate"));
    EXPECT_TRUE(world.StepUntil([&] { return world.log().Contains("Hall: level 11 chosen"); }, 300))
        << "the sequence went on to the next level's popup";
    coins.Disconnect();
}

}  // namespace
}  // namespace flowtest
