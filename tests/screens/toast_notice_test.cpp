// The toasts in the shipped program: a text rises 300 units into place in
// 0.5 s while fading in, stays, fades, and 2.8 s after the wake-up the
// module sleeps and the view closes. Wake-ups while one plays are dropped;
// a wake-up without text puts the module back to sleep at once, so the next
// toast still shows; a later toast reuses the pooled item.

#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/rect_transform.h"
#include "shop_fixture.h"

namespace {

using namespace shoptest;

const std::string kItem = kModal + "ToastView/Content/item";

class Toasts : public Program {
protected:
    void Toast(const std::string& text) {
        HotfixedObject::Post(HotfixedObject::CreateModuleWakeUpEvent("Toast", text));
        world_->StepUntil([&] { return Shown(); }, 6);
    }
    float Y() { return ui_->Find(kItem)->GetComponent<ge::RectTransform>()->anchoredPosition().y; }
    float Alpha() { return ui_->Find(kItem)->GetComponent<ge::CanvasGroup>()->alpha(); }
    bool Shown() { return HotfixedObject::IsWidgetActive("ToastView"); }
    int Items() { return ui_->Find(kModal + "ToastView/Content")->transform()->childCount(); }
};

TEST_F(Toasts, RisesStaysFadesAndSleeps) {
    Toast("Levels opened");
    ASSERT_TRUE(Shown());
    EXPECT_EQ(ui_->TextOf(kItem + "/Text"), "Levels opened");
    EXPECT_LT(Y(), -100.0f);
    EXPECT_LT(Alpha(), 0.5f);
    world_->StepSeconds(0.6);
    EXPECT_NEAR(Y(), 0.0f, 0.5f);
    EXPECT_NEAR(Alpha(), 1.0f, 1e-3f);
    ui_->SaveScreenshot(ge::testing::PictureFolder() / "toast.png");
    // Dropped: the module is awake while the first toast plays.
    Toast("second");
    Toast("third");
    EXPECT_EQ(ui_->TextOf(kItem + "/Text"), "Levels opened");
    world_->StepSeconds(2.0);
    EXPECT_TRUE(Shown());
    world_->StepSeconds(0.4);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Items(), 1);

    // The next toast reuses the pooled item: no copy is made.
    Toast("again");
    EXPECT_TRUE(Shown());
    EXPECT_EQ(ui_->TextOf(kItem + "/Text"), "again");
    EXPECT_EQ(Items(), 1);
    world_->StepSeconds(3.0);
    EXPECT_FALSE(Shown());
}

TEST_F(Toasts, AnEmptyTextLeavesLaterToastsShowing) {
    Toast("");
    EXPECT_FALSE(Shown());
    world_->Step(2);
    Toast("after the empty one");
    ASSERT_TRUE(Shown());
    EXPECT_EQ(ui_->TextOf(kItem + "/Text"), "after the empty one");
    world_->StepSeconds(3.0);
    EXPECT_FALSE(Shown());
}

}  // namespace
