/*
 * Builds one canvas with sliced, filled and plain images and two texts, then steps the world once,
 * saves the picture and prints the draw counts. The objects hang under a single root whose scaler
 * fits them to the window, and siblings made later draw over earlier ones, so the background has
 * to be made first. The outcome is a picture and a printed line rather than pixel checks.
 */
#include <gtest/gtest.h>
#include "gameengine/assets/resources.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_scaler.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "gameengine/canvas/mask.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/render/renderer.h"
#include "render_fixture.h"
namespace ge {
TEST(RenderShowcase, Tmp) {
    testing::World world({.contentDir = std::filesystem::path(QL_SOURCE_DIR) / "content"});
    // Half of the 1080 x 1920 background each way, so at a canvas scale of 0.5 the background
    // covers the window exactly.
    auto& rs = RenderSystem::Open(world.runtime(), {.headless = true, .width = 540, .height = 960});
    GameObject* c = GameObject::Create("Canvas");
    c->AddComponent<Canvas>();
    c->AddComponent<CanvasScaler>();
    // Sizes and positions are in canvas units and a position is an offset from the parent, so the
    // label at {0,0} sits on the middle of its button. The parent must exist already, as its
    // transform is read here.
    auto mk = [&](const char* n, GameObject* p, Vector2 pos, Vector2 size) {
        GameObject* g = GameObject::Create(n, p->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetAnchoredPosition(pos); rt->SetSizeDelta(size);
        return g;
    };
    auto* bg = mk("bg", c, {0,0}, {1080,1920})->AddComponent<Image>(); bg->SetColor({0.2f,0.3f,0.5f,1});
    auto* panel = mk("panel", c, {0, 300}, {900, 700})->AddComponent<Image>();
    panel->SetSprite(Resources::Load<Sprite>("Textures/UI/panel")); panel->SetType(Image::Type::Sliced);
    auto* btn = mk("button", c, {0, -300}, {500, 160})->AddComponent<Image>();
    btn->SetSprite(Resources::Load<Sprite>("Textures/UI/button")); btn->SetType(Image::Type::Sliced);
    auto* t = mk("label", btn->gameObject(), {0,0}, {500,160})->AddComponent<Text>();
    t->SetText("Play 开始"); t->SetFontSize(64); t->SetAlignment(TextAnchor::MiddleCenter);
    auto* t2 = mk("title", c, {0, 500}, {800, 200})->AddComponent<Text>();
    t2->SetText("Hello <color=#ff0000>world</color>, 你好世界! A long line that wraps around."); t2->SetFontSize(48); t2->SetColor({0.3f,0.2f,0.1f,1});
    const char* names[] = {"blue","purple","red","green","yellow"};
    for (int i = 0; i < 5; ++i) {
        // Centres run from -400 to 400 in steps of 200, which leaves 80 units between neighbours
        // 120 wide.
        auto* b = mk("b", c, {-400.0f + i*200, -700}, {120,120})->AddComponent<Image>();
        b->SetSprite(Resources::Load<Sprite>(std::string("Textures/Bubble/") + names[i]));
    }
    const char* icons[] = {"coin","heart","star"};
    for (int i = 0; i < 3; ++i) {
        auto* b = mk("i", c, {-200.0f + i*200, 0}, {96,96})->AddComponent<Image>();
        b->SetSprite(Resources::Load<Sprite>(std::string("Textures/Icons/") + icons[i]));
        if (i == 2) { b->SetType(Image::Type::Filled); b->SetFillAmount(0.6f); }
    }
    world.Step();
    rs.SaveScreenshot("/tmp/showcase.png");
    printf("draw calls %d tris %d\n", rs.stats().drawCalls, rs.stats().triangles);
}
}
