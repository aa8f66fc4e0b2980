// Canvas graphics on screen: sliced and filled images, text layout and best
// fit, masks, canvas groups, and the order of canvases and graphics.

#include <gtest/gtest.h>

#include <functional>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/mask.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/api.h"
#include "render_fixture.h"

namespace ge {
namespace {

using rendertest::RenderWorld;

// An overlay canvas without a scaler: one canvas unit is one pixel, and a
// node's rect is given from its parent's bottom-left corner.
class CanvasGraphics : public ::testing::Test {
protected:
    // Declared before the canvas so that it is constructed first. Its 200 x 200 size bounds the
    // pixel coordinates the tests probe.
    RenderWorld rw{200, 200};
    GameObject* canvas = [] {
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        return c;
    }();

    // With both anchors and the pivot at the parent's bottom-left corner, the anchored position is
    // the node's own bottom-left corner and the size delta is its full size. Offsets add up
    // through parents: a child at x -40 in a node at x 50 starts at pixel 10. Without a parent the
    // node goes directly under the canvas.
    GameObject* Node(const char* name, Rect r, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, (parent ? parent : canvas)->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({r.x, r.y});
        rt->SetSizeDelta({r.width, r.height});
        return go;
    }
    // Adds an Image to a Node() rect. With no sprite set it serves as a plain block of the given
    // colour.
    Image* Box(const char* name, Rect r, Color c, GameObject* parent = nullptr) {
        auto* img = Node(name, r, parent)->AddComponent<Image>();
        img->SetColor(c);
        return img;
    }
};

// A 12 x 12 sprite: a 4 px red frame around green, sliced by 4 px.
std::shared_ptr<Sprite> FrameSprite() {
    // Filled with red first, then texels 4 to 7 on both axes are overwritten with green, which
    // leaves 4 texels of red on every side.
    auto t = rendertest::Solid(12, 12, Color::red());
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            t->SetPixel(x, y, Color::green());
    // Point sampling keeps the step from red to green sharp. Blending between texels would put
    // mixed colours near the border, where the probes allow a difference of just 0.01.
    t->SetFilterMode(FilterMode::Point);
    // At 100 pixels a unit the sprite matches the canvas's own 100, so a 4 texel border is drawn 4
    // pixels wide.
    return Sprite::Create(t, {}, {0.5f, 0.5f}, 100, {4, 4, 4, 4});
}

TEST_F(CanvasGraphics, SlicedImagesKeepTheirBordersAtPixelSize) {
    auto sprite = FrameSprite();
    // Covers x 10 to 190 and y 120 to 180. The left border is therefore x 10 to 14 and the bottom
    // border y 120 to 124, which is why the probes sit at 12 and 15, and at 122 and 125.
    auto* wide = Box("Wide", {10, 120, 180, 60}, Color::white());
    wide->SetSprite(sprite);
    wide->SetType(Image::Type::Sliced);
    auto* hollow = Box("Hollow", {10, 10, 80, 80}, Color::white());
    hollow->SetSprite(sprite);
    hollow->SetType(Image::Type::Sliced);
    hollow->SetFillCenter(false);
    // The two side borders want 4 + 4 = 8 units and the box has 6. No pixel probe falls on it, so
    // its look is checked by the reference image at the end.
    auto* tiny = Box("Tiny", {120, 10, 6, 40}, Color::white());  // narrower than both borders
    tiny->SetSprite(sprite);
    tiny->SetType(Image::Type::Sliced);
    // Left at the default type, so the whole sprite is stretched: 50 units over three equal bands
    // is about 16.7 each, with green from about x 157 to 173.
    auto* stretched = Box("Simple", {140, 10, 50, 80}, Color::white());
    stretched->SetSprite(sprite);

    auto img = rw.Frame();
    EXPECT_PIXEL(img, 12, 150, Color::red(), 0.01f);    // the 4 px frame...
    EXPECT_PIXEL(img, 15, 150, Color::green(), 0.01f);  // ...and no wider
    EXPECT_PIXEL(img, 100, 122, Color::red(), 0.01f);
    EXPECT_PIXEL(img, 100, 125, Color::green(), 0.01f);
    EXPECT_PIXEL(img, 50, 50, Color::black(), 0.01f);  // no centre
    EXPECT_PIXEL(img, 11, 50, Color::red(), 0.01f);
    EXPECT_PIXEL(img, 164, 50, Color::green(), 0.01f);  // simple: a third of the width
    EXPECT_PIXEL(img, 145, 50, Color::red(), 0.01f);
    rendertest::ExpectMatchesReference(img, "canvas_sliced");
}

TEST_F(CanvasGraphics, FilledImagesShowTheirAmount) {
    // A point to sample, measured from the image's bottom-left corner, and whether the fill should
    // cover it.
    struct Probe {
        float fx, fy;  // fractions of the 100 x 100 image
        bool filled;
    };
    struct Case {
        const char* name;
        Image::FillMethod method;
        // What the number means depends on the method: 0 is the left for Horizontal, the bottom
        // for Radial360 and the lower-left corner for Radial90, while 1 is the top for Vertical.
        int origin;
        float amount;
        bool clockwise;
        std::vector<Probe> probes;
    };
    // Clockwise from the bottom sweeps the lower-left quarter first, so a quarter fill covers
    // (0.25, 0.25). Anticlockwise starts with the lower right, so three quarters leave just the
    // lower left empty. Radial90 clockwise starts at the left edge and swings down towards the
    // bottom edge, so half of it covers the part above the diagonal.
    const Case cases[] = {
        {"horizontal from the left",
         Image::FillMethod::Horizontal,
         0,
         0.3f,
         true,
         {{0.1f, 0.5f, true}, {0.25f, 0.9f, true}, {0.35f, 0.5f, false}}},
        {"vertical from the top",
         Image::FillMethod::Vertical,
         1,
         0.5f,
         true,
         {{0.5f, 0.9f, true}, {0.5f, 0.4f, false}}},
        {"radial 360 quarter clockwise from the bottom",
         Image::FillMethod::Radial360,
         0,
         0.25f,
         true,
         {{0.25f, 0.25f, true}, {0.75f, 0.25f, false}, {0.25f, 0.75f, false}}},
        {"radial 360 three quarters anticlockwise",
         Image::FillMethod::Radial360,
         0,
         0.75f,
         false,
         {{0.75f, 0.25f, true}, {0.75f, 0.75f, true}, {0.25f, 0.75f, true}, {0.25f, 0.25f, false}}},
        {"radial 90 half from the lower-left corner",
         Image::FillMethod::Radial90,
         0,
         0.5f,
         true,
         {{0.1f, 0.8f, true}, {0.8f, 0.1f, false}}},
        {"empty", Image::FillMethod::Radial360, 0, 0, true, {{0.5f, 0.25f, false}}},
    };
    // Plain white over a black background, so a probe reads either full white or black and the
    // shape of the fill is the sole difference between cases.
    auto sprite = Sprite::Create(rendertest::Solid(8, 8, Color::white()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* img = Box("Filled", {50, 50, 100, 100}, Color::white());
        img->SetSprite(sprite);
        img->SetType(Image::Type::Filled);
        img->SetFillMethod(c.method);
        img->SetFillOrigin(c.origin);
        img->SetFillAmount(c.amount);
        img->SetFillClockwise(c.clockwise);
        auto frame = rw.Frame();
        for (const Probe& p : c.probes) {
            // The image starts at pixel 50, so a fraction of 0.1 becomes pixel 60. The cast
            // truncates, but the probes stay about 5 pixels or more from a fill edge, so being one
            // pixel off does not change the result.
            int x = 50 + static_cast<int>(p.fx * 100), y = 50 + static_cast<int>(p.fy * 100);
            EXPECT_PIXEL(frame, x, y, p.filled ? Color::white() : Color::black(), 0.01f);
        }
        // The next case puts its image on the same rect. Left alive, this one would show through
        // wherever the next case expects black.
        DestroyImmediate(img->gameObject());
    }
}

TEST_F(CanvasGraphics, NativeSizeAndPreservedAspect) {
    auto sprite = Sprite::Create(rendertest::Solid(40, 20, Color::blue()), {}, {0.5f, 0.5f}, 50);
    auto* img = Box("Native", {0, 0, 10, 10}, Color::white());
    img->SetSprite(sprite);
    img->SetNativeSize();  // 40 px at 50 px a unit against the canvas's 100: 80 units
    // The height follows the same rule as the width: 20 px / 50 * 100 = 40 units.
    EXPECT_EQ(img->rectTransform()->rect().size(), Vector2(80, 40));
    EXPECT_FLOAT_EQ(img->preferredWidth(), 80);

    // A square rect for a 2:1 sprite, so keeping the aspect must leave part of the rect undrawn.
    // The full width of 100 allows a height of 50.
    img->rectTransform()->SetSizeDelta({100, 100});
    img->SetPreserveAspect(true);
    auto frame = rw.Frame();
    // 100 x 50, kept at the pivot (the bottom edge).
    EXPECT_PIXEL(frame, 50, 25, Color::blue(), 0.01f);
    EXPECT_PIXEL(frame, 50, 75, Color::black(), 0.01f);
}

// Checks the search against a separate layout of the same text: the chosen size must fit and the
// next size up must not, unless a limit stopped the search.
TEST_F(CanvasGraphics, BestFitPicksTheLargestSizeThatFits) {
    struct Case {
        const char* text;
        Vector2 box;
        int minSize, maxSize;
    };
    const Case cases[] = {
        {"Play", {120, 40}, 10, 60},
        {"A rather long sentence that has to wrap", {150, 80}, 8, 40},
        {"开始游戏", {100, 30}, 10, 60},
        {"Tiny box", {10, 5}, 12, 30},  // nothing fits: the minimum
        {"Hi", {400, 300}, 10, 24},     // everything fits: the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* t = Node("Label", {0, 0, c.box.x, c.box.y})->AddComponent<Text>();
        t->SetText(c.text);
        t->SetResizeTextForBestFit(true);
        t->SetResizeTextMinSize(c.minSize);
        t->SetResizeTextMaxSize(c.maxSize);
        // Asked for before any frame is drawn, so the result comes from the component's settings
        // and rect alone. The frame further down must then arrive at the same size.
        int best = t->ComputeBestFitSize();
        EXPECT_GE(best, c.minSize);
        EXPECT_LE(best, c.maxSize);
        // Lays the text out directly at one size, in the default font and the same box, without
        // going through the Text component. This keeps the expected answer independent of the
        // best-fit search.
        auto fitsAt = [&](int size) {
            TextLayoutSettings st;
            st.font = Font::Default().get();
            st.pixelSize = size;
            st.width = c.box.x;
            st.height = c.box.y;
            return LayoutText(c.text, st).fits;
        };
        // A result equal to the minimum may be there because nothing fits, so fitting is required
        // just above it. For the 10 x 5 box the answer is 12 although the text overflows.
        if (best > c.minSize) {
            EXPECT_TRUE(fitsAt(best));
        }
        // At the maximum a larger size could still fit but is not allowed, so there is nothing to
        // check above it.
        if (best < c.maxSize) {
            EXPECT_FALSE(fitsAt(best + 1));
        }
        rw.Frame();
        EXPECT_EQ(t->cachedFontSize(), best);
        // Removes the label so that the next case is laid out and drawn alone.
        DestroyImmediate(t->gameObject());
    }
}

TEST_F(CanvasGraphics, TextWrapsTruncatesAndColoursRuns) {
    auto* t = Node("Label", {0, 0, 120, 200})->AddComponent<Text>();
    t->SetFontSize(20);
    t->SetText("one two three four five six seven");
    rw.Frame();
    // Kept as the full line count at this width; the overflow check below must come back to
    // exactly this number.
    int wrapped = t->lineCount();
    EXPECT_GE(wrapped, 3);
    // Each line but the last advances by the line skip and the last one adds its full height.
    // Three lines, for example, need two skips and one height.
    EXPECT_NEAR(
        t->preferredHeight(),
        (wrapped - 1) * Font::Default()->Face(20).lineSkip() + Font::Default()->Face(20).height(),
        0.01f);
    // The width stays at 120, so the text wraps as before and the drop in line count comes from
    // the height alone.
    t->rectTransform()->SetSizeDelta({120, 50});
    rw.Frame();
    EXPECT_EQ(t->lineCount(), 2);  // lines that do not fit are dropped
    t->SetVerticalOverflow(VerticalWrapMode::Overflow);
    rw.Frame();
    EXPECT_EQ(t->lineCount(), wrapped);
    // Without wrapping the seven words form one line, whose preferred width is then larger than
    // the 120 unit box.
    t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    rw.Frame();
    EXPECT_EQ(t->lineCount(), 1);
    EXPECT_GT(t->preferredWidth(), 120);

    // Full blocks show the run colours.
    t->SetText("\u2588\u2588<color=#ff0000>\u2588\u2588</color>\u2588\u2588");
    // The component's colour applies outside the tag; the tagged run replaces it with its own.
    t->SetColor(Color::green());
    t->SetFontSize(30);
    // Puts the line at the node's bottom-left corner, which is the window's corner, so pixel x
    // equals the distance along the text and y 10 falls inside the line.
    t->SetAlignment(TextAnchor::LowerLeft);
    auto frame = rw.Frame();
    // Six equal blocks make up the line and the tags take no width, so a sixth of the preferred
    // width is one block. The probes at 0.5, 2.5 and 4.5 blocks hit the middle of the first, third
    // and fifth.
    float w = t->preferredWidth() / 6;
    EXPECT_PIXEL(frame, static_cast<int>(w * 0.5f), 10, Color::green(), 0.05f);
    EXPECT_PIXEL(frame, static_cast<int>(w * 2.5f), 10, Color::red(), 0.05f);
    EXPECT_PIXEL(frame, static_cast<int>(w * 4.5f), 10, Color::green(), 0.05f);
}

TEST_F(CanvasGraphics, TextInLatinAndChineseMatchesTheReference) {
    // Created before the labels, so it is drawn behind them.
    Box("Back", {0, 0, 200, 200}, Color(0.15f, 0.2f, 0.3f));
    struct Line {
        const char* text;
        TextAnchor anchor;
        int size;
        Rect rect;
    };
    // The rects are stacked with gaps between them, from y 5 to 195, so a change in one label's
    // layout does not overlap another in the reference image.
    const Line lines[] = {
        {"Score 1280", TextAnchor::UpperLeft, 22, {5, 160, 190, 35}},
        {"关卡 12 三星", TextAnchor::MiddleCenter, 24, {5, 110, 190, 45}},
        {"Right <color=#ffd700>gold</color>", TextAnchor::LowerRight, 18, {5, 70, 190, 35}},
        {"Wrapped text: 中文和 English mixed in one label",
         TextAnchor::UpperCenter,
         16,
         {5, 5, 190, 60}},
    };
    for (const Line& l : lines) {
        auto* t = Node("Text", l.rect)->AddComponent<Text>();
        t->SetText(l.text);
        t->SetAlignment(l.anchor);
        t->SetFontSize(l.size);
    }
    // Glyph edges differ a little between FreeType builds.
    rendertest::ExpectMatchesReference(rw.Frame(), "canvas_text", 24 / 255.0f, 0.02);
}

TEST_F(CanvasGraphics, MasksClipDrawingAndHits) {
    // Covers pixels 50 to 150 on both axes.
    GameObject* viewport = Node("Viewport", {50, 50, 100, 100});
    viewport->AddComponent<RectMask2D>();
    // Reaches from x 10 to 190 and y 70 to 130 in pixels, past the viewport on the left and right,
    // so both clipped sides can be probed.
    auto* inside = Box("Content", {-40, 20, 180, 60}, Color::red(), viewport);
    // Covers x 60 to 120 and y 60 to 90 in pixels, wholly inside the viewport.
    GameObject* masked = Node("Masked", {10, 10, 60, 30}, viewport);
    masked->AddComponent<Image>()->SetColor(Color::white());
    // The image still gives the mask its shape and still takes hits; hiding the graphic just keeps
    // its white from being drawn.
    masked->AddComponent<Mask>()->SetShowMaskGraphic(false);
    // Larger than both masks on the top and right and starting to the left of and below the inner
    // one, so the visible part is decided by the masks and not by its own rect.
    auto* deep = Box("Deep", {-20, -20, 200, 200}, Color::blue(), masked);

    auto img = rw.Frame();
    EXPECT_PIXEL(img, 40, 100, Color::black(), 0.01f);  // outside the viewport
    EXPECT_PIXEL(img, 55, 100, Color::red(), 0.01f);
    EXPECT_PIXEL(img, 145, 100, Color::red(), 0.01f);
    EXPECT_PIXEL(img, 155, 100, Color::black(), 0.01f);
    EXPECT_PIXEL(img, 65, 65, Color::blue(), 0.01f);   // inside both masks
    EXPECT_PIXEL(img, 65, 95, Color::red(), 0.01f);    // above the inner mask
    EXPECT_PIXEL(img, 125, 75, Color::red(), 0.01f);   // right of it
    EXPECT_PIXEL(img, 55, 55, Color::black(), 0.01f);  // the mask's own image is hidden
    EXPECT_TRUE(deep->Raycast({65, 65}, nullptr));
    // The point lies in Deep's own rect but above the inner mask's top edge at 90. A hit test
    // against the rect alone would answer true.
    EXPECT_FALSE(deep->Raycast({65, 95}, nullptr));
    // Content's rect reaches x 190, so it is the viewport's edge at 150 that rejects this point.
    EXPECT_FALSE(inside->Raycast({155, 100}, nullptr));
    EXPECT_TRUE(masked->GetComponent<Image>()->Raycast({65, 65}, nullptr));
    rendertest::ExpectMatchesReference(img, "canvas_mask");

    // Groups: alphas multiply, blocksRaycasts off stops hits, and a group
    // that ignores its parents starts afresh.
    auto* outer = viewport->AddComponent<CanvasGroup>();
    outer->SetAlpha(0.5f);
    // Applies to the whole subtree, so it also stops hits on Deep, although the group nearer to
    // Deep does not switch them off.
    outer->SetBlocksRaycasts(false);
    auto* own = masked->AddComponent<CanvasGroup>();
    own->SetAlpha(0.5f);
    img = rw.Frame();
    EXPECT_PIXEL(img, 55, 100, Color(0.5f, 0, 0), 0.02f);
    // Two halves give 0.5 * 0.5 = 0.25 of blue. Content starts at y 70, so at y 65 the background
    // is black and no red mixes in.
    EXPECT_PIXEL(img, 65, 65, Color(0, 0, 0.25f), 0.02f);
    EXPECT_FALSE(inside->Raycast({55, 100}, nullptr));
    EXPECT_FALSE(deep->Raycast({65, 65}, nullptr));
    // Cuts the outer group off for this subtree: the alpha goes back from 0.25 to the group's own
    // 0.5, and the outer ban on hits no longer applies.
    own->SetIgnoreParentGroups(true);
    img = rw.Frame();
    EXPECT_PIXEL(img, 65, 65, Color(0, 0, 0.5f), 0.02f);
    EXPECT_TRUE(deep->Raycast({65, 65}, nullptr));
    // Content sits directly under the viewport, beside the inner group, so the outer group still
    // rules it.
    EXPECT_FALSE(CanvasGroup::AllowsRaycasts(*inside->gameObject()));
}

// A custom shape: a triangle filling the lower-left half of its rect.
class Wedge : public MaskableGraphic {
public:
    Wedge() = default;

protected:
    // Vertices are given in the rect's local space and numbered in the order they are added, which
    // is what the triangle's indices refer to. In a 100 x 100 node at the origin the slanted edge
    // runs from (0, 100) to (100, 0), so (20, 20) is covered and (80, 80) is not.
    void OnPopulateMesh(VertexHelper& vh) override {
        Rect r = rectTransform()->rect();
        vh.AddVert(Vector3(r.xMin(), r.yMin(), 0), color(), {0, 0});
        vh.AddVert(Vector3(r.xMin(), r.yMax(), 0), color(), {0, 1});
        vh.AddVert(Vector3(r.xMax(), r.yMin(), 0), color(), {1, 0});
        vh.AddTriangle(0, 1, 2);
    }
};

TEST_F(CanvasGraphics, CustomMeshesRawImagesAndFades) {
    auto* wedge = Node("Wedge", {0, 0, 100, 100})->AddComponent<Wedge>();
    wedge->SetColor(Color::green());
    // Red on the left half and blue on the right, so sampling outside the chosen UV range would
    // show up as red.
    auto tex = rendertest::Halves(4, 4, Color::red(), Color::blue());
    auto* raw = Node("Raw", {100, 100, 100, 100})->AddComponent<RawImage>();
    raw->SetTexture(tex);
    raw->SetUvRect({0.5f, 0, 0.5f, 1});  // the blue half only
    auto img = rw.Frame();
    EXPECT_PIXEL(img, 20, 20, Color::green(), 0.01f);
    EXPECT_PIXEL(img, 80, 80, Color::black(), 0.01f);
    EXPECT_PIXEL(img, 110, 150, Color::blue(), 0.01f);
    EXPECT_PIXEL(img, 190, 150, Color::blue(), 0.01f);
    raw->SetNativeSize();
    // The native size counts just the part of the texture in the UV rect: half of 4 texels wide
    // and the full 4 high.
    EXPECT_EQ(raw->rectTransform()->rect().size(), Vector2(2, 4));

    // A cross fade moves the renderer colour over its duration; a new
    // material tints, and resetting it goes back to the default.
    wedge->CrossFadeColor(Color(0, 0, 0, 1), 0.5f, true, false);
    // Half of the 0.5 second fade, so green has gone from 1 to about 0.5. The tolerance leaves
    // room for whole frames not landing exactly on the halfway time.
    rw.world.StepSeconds(0.25);
    EXPECT_NEAR(wedge->canvasRendererColor().g, 0.5f, 0.05f);
    EXPECT_PIXEL(rw.Frame(), 20, 20, Color(0, 0.5f, 0), 0.06f);
    // Now 0.75 seconds in, past the end of the fade. The colour must stop exactly at the target
    // and not run beyond it.
    rw.world.StepSeconds(0.5);
    EXPECT_EQ(wedge->canvasRendererColor(), Color(0, 0, 0, 1));
    // Back to white with no duration, so that the black left by the fade does not hide the
    // material's tint in the next check.
    wedge->CrossFadeColor(Color::white(), 0, true, true);
    auto tint = std::make_shared<Material>("Tint");
    tint->SetColor({0.5f, 0.5f, 0.5f, 1});
    wedge->SetMaterial(tint);
    // The tint multiplies the graphic's own green: 0.5 * 1 = 0.5.
    EXPECT_PIXEL(rw.Frame(), 20, 20, Color(0, 0.5f, 0), 0.02f);
    wedge->SetMaterial(nullptr);
    EXPECT_EQ(wedge->material(), Material::defaultMaterial());
    EXPECT_PIXEL(rw.Frame(), 20, 20, Color::green(), 0.02f);
}

// A nested canvas answers for its root canvas (sorting, mode, scale) after
// every change above it, including those made while that part of the
// hierarchy is switched off, where no component wakes or sleeps.
TEST_F(CanvasGraphics, ANestedCanvasFindsTheCanvasAboveItAfterEveryChange) {
    // The canvases get different sorting orders (3, 5 and 9, with the inner one reporting 0 when
    // it is its own root), so the order read back shows which canvas answered.
    canvas->GetComponent<Canvas>()->SetSortingOrder(3);
    GameObject* middle = Node("Middle", {0, 0, 100, 100});
    GameObject* innerNode = Node("Inner", {0, 0, 50, 50}, middle);
    auto* inner = innerNode->AddComponent<Canvas>();
    GameObject* elsewhere = GameObject::Create("Elsewhere");
    auto* other = elsewhere->AddComponent<Canvas>();
    other->SetSortingOrder(9);
    Canvas* outer = canvas->GetComponent<Canvas>();
    Canvas* added = nullptr;
    // The expected root is the address of a pointer and not the pointer itself, because the canvas
    // added halfway does not exist yet when the table is built.
    struct Step {
        const char* what;
        std::function<void()> change;
        Canvas* const* root;  // null: the inner canvas is its own root
        int sortingOrder;
    };
    // Each step starts from the state the previous one left, so the order matters. An inactive
    // node's canvas still counts as the root, while a disabled one is passed over. Destroying the
    // added canvas makes the inner one its own root, because the outer canvas is still disabled at
    // that point.
    const Step steps[] = {
        {"nested", [] {}, &outer, 3},
        {"the canvas above switched off", [&] { outer->SetEnabled(false); }, nullptr, 0},
        {"and on", [&] { outer->SetEnabled(true); }, &outer, 3},
        {"its node inactive", [&] { canvas->SetActive(false); }, &outer, 3},
        {"switched off while its node is inactive", [&] { outer->SetEnabled(false); }, nullptr, 0},
        {"a canvas added between, still inactive",
         [&] {
             added = middle->AddComponent<Canvas>();
             added->SetSortingOrder(5);
         },
         &added, 5},
        {"that canvas destroyed", [&] { DestroyImmediate(added); }, nullptr, 0},
        {"active again, the canvas above on",
         [&] {
             outer->SetEnabled(true);
             canvas->SetActive(true);
         },
         &outer, 3},
        {"moved under another canvas",
         [&] { innerNode->transform()->SetParent(elsewhere->transform()); }, &other, 9},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // No world step or frame comes between the change and the checks, so the answers must
        // already be right when the call returns.
        step.change();
        Canvas* root = step.root ? *step.root : inner;
        EXPECT_EQ(inner->isRootCanvas(), step.root == nullptr);
        EXPECT_EQ(inner->rootCanvas(), root);
        EXPECT_EQ(inner->sortingOrder(), step.sortingOrder);
    }
}

TEST_F(CanvasGraphics, CanvasesAndGraphicsComeInDrawOrder) {
    // A and B are siblings and C sits deeper, under a later sibling, so the expected order a, b, c
    // walks down the tree and not just along one level.
    auto* a = Box("A", {0, 0, 50, 50}, Color::red());
    auto* b = Box("B", {20, 20, 50, 50}, Color::green());
    GameObject* popup = Node("Popup", {0, 0, 200, 200});
    auto* c = Box("C", {10, 10, 20, 20}, Color::blue(), popup);
    GameObject* other = GameObject::Create("Other");
    auto* second = other->AddComponent<Canvas>();
    second->SetSortingOrder(-1);
    auto* d = Box("D", {0, 0, 10, 10}, Color::white(), other);

    Canvas* root = canvas->GetComponent<Canvas>();
    auto order = Canvas::ActiveCanvases(rw.world.runtime());
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], second);  // lower sorting order first
    EXPECT_EQ(order[1], root);
    EXPECT_EQ(root->graphics(), (std::vector<Graphic*>{a, b, c}));
    // Popup has no graphic of its own and so takes no number: C comes straight after A at 0 and B
    // at 1.
    EXPECT_EQ(c->depth(), 2);
    EXPECT_EQ(d->canvas(), second);

    // A nested canvas added at run time with its own sorting comes last and
    // takes its graphics with it; removing it gives them back.
    auto* lifted = popup->AddComponent<Canvas>();
    // Overriding makes this canvas sort by its own order while its root stays the outer canvas.
    // The two lookups therefore give different answers below.
    lifted->SetOverrideSorting(true);
    lifted->SetSortingOrder(24);
    order = Canvas::ActiveCanvases(rw.world.runtime());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2], lifted);
    EXPECT_GT(lifted->renderOrder(), root->renderOrder());
    EXPECT_EQ(c->canvas(), lifted);
    // Depth counts within the canvas that owns the graphic, so C starts again at 0.
    EXPECT_EQ(c->depth(), 0);
    EXPECT_EQ(root->graphics(), (std::vector<Graphic*>{a, b}));
    EXPECT_EQ(lifted->rootCanvas(), root);
    EXPECT_EQ(lifted->sortingCanvas(), lifted);

    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(root->graphics(), (std::vector<Graphic*>{b, a}));
    // Destroys the Canvas component and leaves Popup in place. C returns to the root canvas at its
    // place in the hierarchy, behind the two reordered boxes.
    DestroyImmediate(lifted);
    EXPECT_EQ(root->graphics(), (std::vector<Graphic*>{b, a, c}));
    b->SetEnabled(false);
    // A disabled graphic belongs to no draw list, which -1 marks, and the ones after it close the
    // gap.
    EXPECT_EQ(b->depth(), -1);
    EXPECT_EQ(root->graphics(), (std::vector<Graphic*>{a, c}));
}

}  // namespace
}  // namespace ge
