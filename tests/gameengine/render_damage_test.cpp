// A frame that differs a little from the one shown is drawn only where it
// differs; the pixels that come out must be the ones a whole frame draws.
// Each case reads the window back as the partial frame left it and compares
// it with a fresh capture (a whole frame of the same state) byte for byte,
// so a command whose old or new place was left out of the damage, or a
// clip that cut a command short, shows as a difference.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/mask.h"
#include "gameengine/core/api.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/text_mesh.h"
#include "render_fixture.h"

namespace ge {
namespace {

using rendertest::RenderWorld;

enum class Shown { Skipped, Partial, Whole };

const char* Name(Shown s) {
    return s == Shown::Skipped ? "skipped" : s == Shown::Partial ? "partial" : "whole";
}

class RenderDamage : public ::testing::Test {
protected:
    // 10 px a unit; a 4 x 4 texture at 2 px a unit is a 20 x 20 px sprite.
    SpriteRenderer* AddSprite(const char* name, Vector3 at, Color c, int order = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->SetSprite(Sprite::Create(texture, {}, {0.5f, 0.5f}, 2));
        sr->SetColor(c);
        sr->SetSortingOrder(order);
        return sr;
    }

    void SetUp() override {
        rw.AddCamera(5, Color(0.1f, 0.2f, 0.3f, 1));
        a = AddSprite("A", {-2, 2, 0}, Color::red(), 1);
        b = AddSprite("B", {2, 2, 0}, Color::green());
        turned = AddSprite("Turned", {2, -2, 0}, Color::blue());
        turned->transform()->SetRotation(Quaternion::Euler(0, 0, 30));
        edge = AddSprite("Edge", {4.5f, 0, 0}, Color::white());

        GameObject* label = GameObject::Create("Label");
        label->transform()->SetPosition({-2, -2, 0});
        text = label->AddComponent<TextMesh>();
        text->SetText("A");
        text->SetFontSize(20);
        text->SetCharacterSize(1);
        text->SetColor(Color::yellow());

        // An overlay canvas (1 unit a pixel) with an image clipped by a
        // rect mask at the bottom-left.
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        GameObject* view = GameObject::Create("View", c->transform());
        auto* vr = view->AddComponent<RectTransform>();
        vr->SetAnchorMin({0, 0});
        vr->SetAnchorMax({0, 0});
        vr->SetPivot({0, 0});
        vr->SetAnchoredPosition({0, 0});
        vr->SetSizeDelta({30, 30});
        mask = view->AddComponent<RectMask2D>();
        group = view->AddComponent<CanvasGroup>();
        GameObject* box = GameObject::Create("Box", view->transform());
        masked = box->AddComponent<Image>();
        masked->SetColor(Color(1, 0.5f, 0, 0.8f));
        masked->rectTransform()->SetSizeDelta({20, 20});
        masked->rectTransform()->SetAnchoredPosition({-10, 0});
    }

    Shown Step() {
        uint64_t shown = rw.rs->framesPresented(), partial = rw.rs->framesPartial(),
                 skipped = rw.rs->framesSkipped();
        rw.world.Step();
        EXPECT_EQ(rw.rs->framesPresented() - shown + rw.rs->framesSkipped() - skipped, 1u)
            << "a frame is either shown or skipped";
        if (rw.rs->framesSkipped() > skipped)
            return Shown::Skipped;
        return rw.rs->framesPartial() > partial ? Shown::Partial : Shown::Whole;
    }

    // What the last frames left on the target is what a whole frame draws.
    void ExpectSameAsWholeFrame() {
        FrameImage left = rw.rs->ReadBack();
        FrameImage whole = rw.rs->Capture();
        ASSERT_EQ(left.rgba.size(), whole.rgba.size());
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < whole.height; ++y) {
            for (int x = 0; x < whole.width; ++x) {
                size_t i = (static_cast<size_t>(y) * whole.width + x) * 4;
                if (std::equal(&left.rgba[i], &left.rgba[i] + 4, &whole.rgba[i]))
                    continue;
                if (wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels differ from a whole frame, the first at (" << firstX << ", "
                            << firstY << ") from the top-left";
    }

    RenderWorld rw;
    std::shared_ptr<Texture> texture = rendertest::Solid(4, 4, Color::white());
    SpriteRenderer *a = nullptr, *b = nullptr, *turned = nullptr, *edge = nullptr;
    TextMesh* text = nullptr;
    Image* masked = nullptr;
    CanvasGroup* group = nullptr;
    RectMask2D* mask = nullptr;
};

TEST_F(RenderDamage, PartialFramesDrawWhatWholeFramesDraw) {
    struct Case {
        const char* name;
        std::function<void()> change;
        Shown shown;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, Shown::Skipped},
        {"sprite moved",
         [&] {
             a->transform()->SetPosition({-2, 1, 0});
         },
         Shown::Partial},
        {"sprite faded", [&] { a->SetColor(Color(1, 0, 0, 0.4f)); }, Shown::Partial},
        {"text changed", [&] { text->SetText("W"); }, Shown::Partial},
        {"node hidden", [&] { b->gameObject()->SetActive(false); }, Shown::Partial},
        {"node shown again", [&] { b->gameObject()->SetActive(true); }, Shown::Partial},
        // A, drawn over B, now half over it, then B slides under A.
        {"moved over another",
         [&] {
             a->transform()->SetPosition({1, 2, 0});
         },
         Shown::Partial},
        {"moved under another",
         [&] {
             b->transform()->SetPosition({0, 1.5f, 0});
         },
         Shown::Partial},
        {"turned sprite turned",
         [&] { turned->transform()->SetRotation(Quaternion::Euler(0, 0, 50)); }, Shown::Partial},
        {"at the window edge",
         [&] {
             edge->transform()->SetPosition({4.8f, -0.3f, 0});
         },
         Shown::Partial},
        {"masked image moved",
         [&] {
             masked->rectTransform()->SetAnchoredPosition({-2, 5});
         },
         Shown::Partial},
        // The image itself stays as it was: what changed is how it is
        // drawn.
        {"mask narrowed over a still image",
         [&] {
             mask->SetPadding({0, 0, 12, 0});
         },
         Shown::Partial},
        {"group faded", [&] { group->SetAlpha(0.5f); }, Shown::Partial},
        {"two far apart",
         [&] {
             a->transform()->SetPosition({-3, 3, 0});
             edge->transform()->SetPosition({4.5f, -4, 0});
         },
         Shown::Partial},
        {"appears over everything",
         [&] {
             AddSprite("New", {0, 0, 0}, Color(1, 1, 1, 0.5f), 5);
         },
         Shown::Partial},
        {"most of the window", [&] { Camera::main()->SetBackgroundColor(Color::gray()); },
         Shown::Whole},
        {"asked to draw again", [&] { rw.rs->Invalidate(); }, Shown::Whole},
    };
    ASSERT_EQ(Step(), Shown::Whole) << "the first frame";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_STREQ(Name(Step()), Name(c.shown));
        ExpectSameAsWholeFrame();
        EXPECT_EQ(Step(), Shown::Skipped) << "nothing changed since";
    }
}

// Many sprites moving, fading, appearing and going at once, frame after
// frame: the matching of the old frame's commands with the new one's, not
// only one change at a time.
TEST_F(RenderDamage, ManyChangesFrameAfterFrame) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::vector<SpriteRenderer*> many;
    for (int i = 0; i < 24; ++i)
        many.push_back(AddSprite("Many", {4 * unit(random), 4 * unit(random), 0},
                                 Color(0.5f + unit(random) / 2, 0.5f, 1, 0.7f), i % 3));
    Step();
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        for (SpriteRenderer* s : many) {
            float roll = unit(random);
            if (roll > 0.8f)
                s->gameObject()->SetActive(!s->gameObject()->activeSelf());
            else if (roll > 0.5f)
                s->transform()->SetPosition(s->transform()->position() +
                                            Vector3(0.3f * unit(random), 0.3f * unit(random), 0));
            else if (roll > 0.4f)
                s->SetColor(Color(1, 1, 1, 0.5f + unit(random) / 2));
        }
        Step();
        ExpectSameAsWholeFrame();
    }
    EXPECT_GT(rw.rs->framesPartial(), 0u);
}

// A cloud drifting a pixel a frame over a still picture: every frame is
// shown, each drawn only around the cloud.
TEST_F(RenderDamage, SlowMotionIsShownEveryFrameInPart) {
    Step();
    uint64_t shown = rw.rs->framesPresented(), partial = rw.rs->framesPartial();
    for (int i = 1; i <= 10; ++i) {
        a->transform()->SetPosition({-2 + 0.1f * i, 2, 0});
        Step();
    }
    EXPECT_EQ(rw.rs->framesPresented() - shown, 10u);
    EXPECT_EQ(rw.rs->framesPartial() - partial, 10u);
    ExpectSameAsWholeFrame();
}

}  // namespace
}  // namespace ge
