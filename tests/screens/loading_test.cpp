// The loading curtain on the shipped program: the start-up's hand-over, the
// moment its callback runs, its fade-out and close, a raise during a
// fade-out or a sleep during a fade-in, a missing callback, and the
// background picture preloaded between two uses.

#include <gtest/gtest.h>

#include <functional>

#include "flow_fixture.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/core/format.h"
#include "screens/loading/loading_module.h"

namespace flowtest {
namespace {

using PirnEngine::HotfixedObject;
using PirnEngine::ModuleEventType;
using RareDaros::Quillory::Loading::LoadingModule;
using RareDaros::Quillory::Loading::LoadingView;

// Drives the curtain with posted wake-up and sleep messages and checks its opacity, visibility and
// callback as the world steps. The fixture starts the program and waits until no preload is
// running, so each test begins with a lowered, settled curtain. The callback that Raise sends
// writes to calls and calledAt, which the tests read after stepping. Messages take effect as
// frames are stepped, so step between a Raise or Lower and the check of its result. The picture
// tests also reseed the module's random generator to fix which background is drawn next.
class Curtain : public FlowWorld {
protected:
    void SetUp() override {
        StartProgram();
        loading = Module<LoadingModule>("Loading");
        // The order matters: each pointer is tested before the next call goes through it. A fatal
        // failure here skips the test body, so alpha() can dereference the same chain unchecked.
        ASSERT_TRUE(loading && loading->loadingView() && loading->loadingView()->canvasGroup());
        // The start-up's sleep may have started a preload; let it land.
        ASSERT_TRUE(world.StepUntil([&] { return !loading->isPreloading(); }, 600));
    }

    float alpha() { return loading->loadingView()->canvasGroup()->alpha(); }
    bool shown() { return HotfixedObject::IsWidgetActive(LoadingModule::kWidget); }

    // Wakes the curtain with a callback that notes the frame it ran in.
    void Raise() {
        auto evt = HotfixedObject::CreateModuleWakeUpEvent("Loading");
        // The value must be stored as a ge::Action<>; the OtherType case below shows that another
        // callable under this key is not run.
        evt->emplace(LoadingModule::kShowCompleteCallback, ge::Action<>([this] {
                         ++calls;
                         calledAt = ge::Time::frameCount();
                     }));
        Post(evt);
    }
    void Lower() { Post(HotfixedObject::CreateModuleSleepEvent("Loading")); }
    // Steps until the curtain is opaque; the frame that made it so.
    int StepUntilOpaque() {
        // Not an ASSERT, because a fatal assertion cannot be used in a function that returns a
        // value. On a timeout the failure is recorded and the current frame is still returned.
        EXPECT_TRUE(world.StepUntil([&] { return shown() && alpha() == 1; }, 120));
        return ge::Time::frameCount();
    }

    LoadingModule* loading = nullptr;
    int calls = 0;
    // Stays -1 until the callback runs, so it cannot match a real frame by accident.
    int calledAt = -1;
};

TEST_F(Curtain, TheStartUpHandsOverToTheMapOnceBehindTheCurtain) {
    EXPECT_FALSE(Awake("Login"));
    const std::vector<Sent> hall = SentTo("Hall", ModuleEventType::WAKEUP);
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(hall.size(), 1u);
    EXPECT_EQ(hall[0].stringValue, "login");
    EXPECT_EQ(SentTo("Login", ModuleEventType::SLEEP).size(), 1u);
    EXPECT_EQ(SentTo("Loading", ModuleEventType::SLEEP).size(), 1u) << "the map lowers it";
    EXPECT_EQ(alpha(), 0);
}

TEST_F(Curtain, RunsItsCallbackOnceOneFrameAfterItIsOpaque) {
    Raise();
    const int opaque = StepUntilOpaque();
    EXPECT_EQ(calls, 0) << "not in the frame that made it opaque";
    world.Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledAt, opaque + 1);
    // Long enough for a repeated callback or an unasked close to show up.
    world.StepSeconds(2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(shown());
    EXPECT_EQ(alpha(), 1) << "it stays up until it is put to sleep";
}

TEST_F(Curtain, TheFadeInTakesHalfASecond) {
    Raise();
    world.Step(2);  // the bus delivers the wake-up
    ASSERT_TRUE(shown());
    const double start = ge::Time::timeAsDouble();
    StepUntilOpaque();
    // The tolerance is three frames at 60 a second; it covers the frames between the real start of
    // the fade and the reading above.
    EXPECT_NEAR(ge::Time::timeAsDouble() - start, LoadingView::kFadeDuration, 0.05);
}

TEST_F(Curtain, ASleepFadesItOutAndClosesIt) {
    Raise();
    StepUntilOpaque();
    world.Step();
    Lower();
    // The two waits bracket the end of the fade-out: still partly opaque at 0.3 s, closed by 0.7
    // s.
    world.StepSeconds(0.3);
    EXPECT_TRUE(shown());
    EXPECT_GT(alpha(), 0);
    EXPECT_LT(alpha(), 1);
    world.StepSeconds(0.4);
    EXPECT_FALSE(shown());
    EXPECT_EQ(alpha(), 0);
}

TEST_F(Curtain, ARaiseDuringAFadeOutKeepsItUpAndRunsTheNewCallback) {
    Raise();
    StepUntilOpaque();
    world.Step();
    Lower();
    world.StepSeconds(0.25);
    ASSERT_TRUE(shown());
    // Drops the first raise's call, so the count below belongs to the second callback alone.
    calls = 0;
    Raise();
    world.StepSeconds(1.5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(shown()) << "the fade-out that was under way must not close it";
    EXPECT_EQ(alpha(), 1);
}

TEST_F(Curtain, ASleepDuringTheFadeInStillRunsTheCallbackAndThenCloses) {
    Raise();
    world.StepSeconds(0.2);
    ASSERT_TRUE(shown());
    ASSERT_LT(alpha(), 1);
    Lower();
    // Now 0.7 s after the raise: the half-second fade-in has run to its end despite the sleep at
    // 0.2 s.
    world.StepSeconds(0.5);
    EXPECT_EQ(calls, 1);
    world.StepSeconds(0.5);
    EXPECT_FALSE(shown());
    EXPECT_EQ(calls, 1);
}

struct NoCallbackCase {
    const char* name;
    // Fills the wake-up message; the int is the counter a callback would raise if the curtain ran
    // it.
    std::function<void(PirnEngine::EventMessage&, int& calls)> fill;
};

class CurtainWithoutCallback : public Curtain,
                               public ::testing::WithParamInterface<NoCallbackCase> {};

TEST_P(CurtainWithoutCallback, FadesInAndStaysUp) {
    // Hides the fixture's counter, which only Raise's callback changes.
    int calls = 0;
    auto evt = HotfixedObject::CreateModuleWakeUpEvent("Loading");
    GetParam().fill(*evt, calls);
    Post(evt);
    world.StepSeconds(2);
    EXPECT_TRUE(shown());
    EXPECT_EQ(alpha(), 1);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Awake("Loading"));
}

INSTANTIATE_TEST_SUITE_P(
    Loading, CurtainWithoutCallback,
    ::testing::Values(NoCallbackCase{"Absent", [](PirnEngine::EventMessage&, int&) {}},
                      NoCallbackCase{"OtherType",
                                     [](PirnEngine::EventMessage& m, int& calls) {
                                         m.emplace(LoadingModule::kShowCompleteCallback,
                                                   std::function<void()>([&calls] { ++calls; }));
                                     }},
                      NoCallbackCase{"Empty",
                                     [](PirnEngine::EventMessage& m, int&) {
                                         m.emplace(LoadingModule::kShowCompleteCallback,
                                                   ge::Action<>());
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the background picture

// A seed whose first draw in 0..2 is `pick`.
uint32_t SeedPicking(int pick) {
    // The search has no end condition, so pick must be a value that Range can return, or it loops
    // forever.
    for (uint32_t seed = 1;; ++seed) {
        ge::Random r(seed);
        if (r.Range(0, LoadingModule::kBgCount) == pick)
            return seed;
    }
}

std::shared_ptr<ge::Sprite> Bg(int index) {
    // The tests compare shared pointers, so they need this load to yield the very sprite object
    // the view holds.
    return ge::Resources::Load<ge::Sprite>(ge::Format(LoadingModule::kBgPath, index));
}

TEST_F(Curtain, ThePictureChosenAtASleepIsPreloadedAndShownAtTheNextRaise) {
    Raise();
    StepUntilOpaque();
    const std::shared_ptr<ge::Sprite> before = loading->loadingView()->imageBg()->sprite();
    // Differs from the current picture, so a change is visible: with three pictures, index 2 gives
    // 0.
    const int next = (loading->bgIndex() + 1) % LoadingModule::kBgCount;
    loading->random().InitState(SeedPicking(next));
    Lower();
    world.StepSeconds(2.5);
    EXPECT_FALSE(loading->isRandomComplete()) << "the preload waits 3 s";
    Raise();
    world.StepSeconds(0.2);
    EXPECT_EQ(loading->loadingView()->imageBg()->sprite(), before)
        << "a raise before the preload keeps the old picture";
    ASSERT_TRUE(world.StepUntil([&] { return loading->isRandomComplete(); }, 120));
    // This sleep must keep the finished preload, not replace it with a fresh draw, since the next
    // raise is expected to show it.
    Lower();
    world.StepSeconds(1);
    Raise();
    world.Step(3);
    EXPECT_EQ(loading->loadingView()->imageBg()->sprite(), Bg(next));
    // Showing the picture uses up the preload.
    EXPECT_FALSE(loading->isRandomComplete());
}

TEST_F(Curtain, TwoQuickSleepsPreloadOnlyTheLaterPick) {
    const int first = (loading->bgIndex() + 1) % LoadingModule::kBgCount;
    const int second = (first + 1) % LoadingModule::kBgCount;
    loading->random().InitState(SeedPicking(first));
    Raise();
    StepUntilOpaque();
    Lower();
    // Shorter than the 3 s wait, so the second sleep comes while the first pick is still pending.
    world.StepSeconds(1);
    loading->random().InitState(SeedPicking(second));
    Raise();
    StepUntilOpaque();
    Lower();
    world.Step(2);
    // The index names the new pick as soon as the sleep is handled, before its picture is loaded.
    EXPECT_EQ(loading->bgIndex(), second);
    EXPECT_TRUE(loading->isPreloading());
    ASSERT_TRUE(world.StepUntil([&] { return loading->isRandomComplete(); }, 600));
    Raise();
    world.Step(3);
    EXPECT_EQ(loading->loadingView()->imageBg()->sprite(), Bg(second));
}

}  // namespace
}  // namespace flowtest
