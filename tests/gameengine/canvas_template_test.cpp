// Templates of canvas nodes: loaded by resource path with their sprites and
// fonts, copied by Instantiate, and clear errors naming the file and line.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "gameengine/assets/resources.h"
#include "gameengine/assets/templates.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/api.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

// The raw string must start with the XML declaration itself, as nothing may come before it. Enums
// are written as numbers: `type` 1 is read back as Sliced and `alignment` 4 as MiddleCenter. The
// padding's third value is the top. Label stretches over the button with a negative sizeDelta, and
// Icon uses a plain `transform` where the others use `rect`. The non-ASCII label text checks that
// UTF-8 survives loading and copying.
constexpr const char* kButton = R"(<?xml version="1.0" encoding="utf-8"?>
<node name="Button">
  <rect anchorMin="0.5 0" anchorMax="0.5 0" pivot="0.5 0" anchoredPosition="0 40" sizeDelta="300 90"/>
  <component type="ge.Image">
    <field name="sprite">Textures/UI/frame</field>
    <field name="type">1</field>
    <field name="color">#ffcc00</field>
    <field name="raycastTarget">false</field>
  </component>
  <component type="ge.HorizontalLayoutGroup">
    <field name="padding">10 10 4 4</field>
    <field name="spacing">6</field>
  </component>
  <node name="Label">
    <rect anchorMin="0 0" anchorMax="1 1" sizeDelta="-20 -8"/>
    <component type="ge.Text">
      <field name="text">开始 Play</field>
      <field name="font">CJK</field>
      <field name="fontSize">32</field>
      <field name="alignment">4</field>
    </component>
  </node>
  <node name="Icon">
    <transform position="1 2 0"/>
    <component type="ge.SpriteRenderer">
      <field name="sprite">Textures/UI/frame</field>
      <field name="sortingOrder">7</field>
      <field name="flipX">true</field>
    </component>
  </node>
</node>
)";

class CanvasTemplates : public ::testing::Test {
protected:
    testing::World world;

    // Runs before each test, so both start with a complete Button template and sprite on disk in
    // the world's content directory.
    void SetUp() override {
        // A 12 x 12 PNG with a sprite file beside it.
        auto tex = Texture::Create(12, 12, Color::white());
        auto dir = world.contentDir() / "Resources/Textures/UI";
        // Saving the PNG does not create directories, so the path has to exist first.
        std::filesystem::create_directories(dir);
        ASSERT_EQ(IMG_SavePNG(tex->surface(), (dir / "frame.png").c_str()), 0);
        // Shares the base name `frame` with the PNG and supplies the border and pixelsPerUnit that
        // the load test reads back from the sprite.
        world.WriteContent("Resources/Textures/UI/frame.sprite.xml",
                           R"(<sprite pivot="0.5 0" pixelsPerUnit="50" border="4 3 2 1"/>)");
        world.WriteContent("Resources/Prefabs/UI/Button.prefab.xml", kButton);
    }

    // Loads `text` as a template and gives the error message. Every call overwrites the same file,
    // so unused assets are unloaded before the load to make it read the new text. A successful
    // load returns "no error", which then fails the caller's substring checks and shows up in
    // their output. Exceptions of other types are let through.
    std::string LoadError(const std::string& text) {
        world.WriteContent("Resources/Prefabs/Bad.prefab.xml", text);
        Resources::UnloadUnusedAssets();
        try {
            LoadTemplate("Prefabs/Bad");
        } catch (const ContentException& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(CanvasTemplates, LoadAndInstantiateGiveLiveCopiesWithTheirAssets) {
    // `prefab` is an owning holder, and the template lives as long as something holds it; the end
    // of the test depends on this being the last holder.
    auto prefab = Resources::Load<GameObject>("Prefabs/UI/Button");
    ASSERT_NE(prefab, nullptr);
    // A template sits in the asset scene and counts as inactive there, although it is a complete
    // node tree whose components can be queried.
    EXPECT_EQ(prefab->scene(), &world.runtime().assetScene());
    EXPECT_FALSE(prefab->activeInHierarchy());
    EXPECT_EQ(Resources::Load<GameObject>("Prefabs/UI/Button"), prefab);  // cached while held

    // The cast succeeds only if the `rect` element gave the node a RectTransform in place of a
    // plain Transform.
    auto* rt = dynamic_cast<RectTransform*>(prefab->transform());
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->sizeDelta(), Vector2(300, 90));
    EXPECT_EQ(rt->anchorMin(), Vector2(0.5f, 0));
    auto* image = prefab->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->border(), (Vector4{4, 3, 2, 1}));
    EXPECT_FLOAT_EQ(image->sprite()->pixelsPerUnit(), 50);
    EXPECT_EQ(image->type(), Image::Type::Sliced);
    EXPECT_FALSE(image->raycastTarget());

    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    // The copy becomes active by being placed under an active canvas, while the template it came
    // from stays inactive.
    GameObject* copy = Instantiate(prefab.get(), canvas->transform());
    EXPECT_TRUE(copy->activeInHierarchy());
    auto* copyRect = dynamic_cast<RectTransform*>(copy->transform());
    ASSERT_NE(copyRect, nullptr);
    EXPECT_EQ(copyRect->anchoredPosition(), Vector2(0, 40));
    // Both anchors are the same point, so the size equals sizeDelta whatever size the canvas has.
    EXPECT_EQ(copyRect->rect().size(), Vector2(300, 90));
    auto* copyImage = copy->GetComponent<Image>();
    // Compares pointers: the copy shares the template's sprite and does not duplicate it.
    EXPECT_EQ(copyImage->sprite(), image->sprite());
    // The green byte cc is 204, and 204 / 255 = 0.8.
    EXPECT_NEAR(copyImage->color().g, 0.8f, 1e-6f);
    EXPECT_EQ(copyImage->canvas(), canvas->GetComponent<Canvas>());
    auto* label = copy->transform()->Find("Label")->GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "开始 Play");
    EXPECT_EQ(label->font(), Font::Get("CJK"));
    EXPECT_EQ(label->alignment(), TextAnchor::MiddleCenter);
    // Stretched over the 300 x 90 button with sizeDelta (-20, -8): 300 - 20 = 280 and 90 - 8 = 82.
    EXPECT_EQ(label->rectTransform()->rect().size(), Vector2(280, 82));
    auto* icon = copy->transform()->Find("Icon")->GetComponent<SpriteRenderer>();
    EXPECT_EQ(icon->sortingOrder(), 7);
    EXPECT_TRUE(icon->flipX());
    EXPECT_FLOAT_EQ(copy->GetComponent<HorizontalLayoutGroup>()->spacing(), 6);
    EXPECT_EQ(copy->GetComponent<HorizontalLayoutGroup>()->padding().top, 4);

    // Changing the copy leaves the template alone; dropping the last holder
    // destroys the template.
    copyRect->SetSizeDelta({10, 10});
    EXPECT_EQ(rt->sizeDelta(), Vector2(300, 90));
    // A Handle observes without owning: it does not keep the template alive and turns false once
    // the object is gone.
    Handle<GameObject> kept(prefab.get());
    prefab.reset();
    EXPECT_FALSE(kept);
    // The copy does not depend on its template's lifetime.
    EXPECT_TRUE(copy->alive());
}

TEST_F(CanvasTemplates, BadTemplatesNameTheFileAndLine) {
    struct Case {
        const char* name;
        std::string text;
        // Each string must occur somewhere in the message; the wording around them is free.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"malformed XML",
         "<node name='a'>\n  <rect sizeDelta='1 1'>\n</node>\n",
         {"Bad.prefab.xml:3:", "XML error"}},
        {"unknown component",
         "<node name='a'>\n  <rect/>\n  <component type='ge.Nope'/>\n</node>\n",
         {"Bad.prefab.xml:3:", "unknown component class 'ge.Nope'"}},
        {"unknown field on a rect",
         "<node name='a'>\n\n  <rect sizeDeltaa='1 1'/>\n</node>\n",
         {"Bad.prefab.xml:3:", "<rect> has no field 'sizeDeltaa'"}},
        {"bad value",
         "<node name='a'>\n  <component type='ge.Image'>\n    <field "
         "name='fillAmount'>lots</field>\n  </component>\n</node>\n",
         {"Bad.prefab.xml:3:", "field 'fillAmount' is not a number"}},
        {"missing sprite",
         "<node name='a'>\n  <component type='ge.Image'>\n    <field "
         "name='sprite'>Textures/UI/none</field>\n  </component>\n</node>\n",
         {"Bad.prefab.xml:3:", "sprite 'Textures/UI/none' not found",
          "Resources/Textures/UI/none.png"}},
        {"missing font",
         "<node name='a'>\n  <node name='b'>\n    <component type='ge.Text'>\n      <field "
         "name='font'>Fonts/Nope</field>\n    </component>\n  </node>\n</node>\n",
         {"Bad.prefab.xml:4:", "font 'Fonts/Nope' not found", "Resources/Fonts/Nope.ttf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = LoadError(c.text);
        for (const std::string& part : c.expected)
            EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    // Several cases fail after their root node has been started, so an empty asset scene shows
    // that a failed load removes what it had already created.
    EXPECT_EQ(world.runtime().assetScene().rootCount(), 0);  // nothing half-built stays

    // Resources.Load logs the same and gives null; a missing template too.
    world.log().Clear();
    // Called for its side effect: it leaves the unknown-component text on disk for the
    // Resources::Load below, and the returned message is ignored.
    LoadError(cases[1].text);
    EXPECT_EQ(Resources::Load<GameObject>("Prefabs/Bad"), nullptr);
    EXPECT_TRUE(world.log().Contains("Bad.prefab.xml:3:"));
    EXPECT_EQ(Resources::Load<GameObject>("Prefabs/Missing"), nullptr);
    // The two entry points differ: Resources::Load returns null for an absent template, while
    // LoadTemplate throws with the full file name, suffix included.
    try {
        LoadTemplate("Prefabs/Missing");
        ADD_FAILURE() << "no error";
    } catch (const ContentException& e) {
        EXPECT_NE(std::string(e.what()).find("Prefabs/Missing.prefab.xml"), std::string::npos);
    }
}

}  // namespace
}  // namespace ge
