// The UI content as shipped: the language table of the scene "Main" and its
// language files, and the UI nodes the UI manager reads. The widget path
// list is checked in tests/screens, whose binary knows the classes of every
// layer that widget templates use.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <pugixml.hpp>

#include "gameengine/assets/resources.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "ui/i18n/i18n.h"

namespace uitest {
namespace {

using namespace PirnEngine;
using RareDaros::I18n::I18nLanguage;

// The build passes the folder in as a macro, so the tests read the real content and not a copy
// made for them.
const std::filesystem::path kContent = std::filesystem::path(QL_CONTENT_DIR);

ge::testing::WorldOptions Shipped() {
    return {.contentDir = kContent};
}

// The XML of the scene "Main", and its I18n component's rows.
struct MainScene {
    // A file that fails to load leaves ok false and engine a null node. Searching a null node just
    // gives another null node, so a test must check ok first to learn the real cause.
    MainScene() {
        const auto file = kContent / "Scenes" / "Main.scene.xml";
        ok = static_cast<bool>(doc.load_file(file.c_str()));
        engine = doc.child("scene").find_child_by_attribute("node", "name", "Engine");
    }
    pugi::xml_node Component(pugi::xml_node node, const char* type) const {
        return node.find_child_by_attribute("component", "type", type);
    }
    // Owns the parsed tree. The nodes handed out are only handles into it, so they must not be
    // used after this object is gone.
    pugi::xml_document doc;
    pugi::xml_node engine;
    bool ok = false;
};

TEST(ShippedUiContent, TheLanguageTableIsSound) {
    MainScene main;
    ASSERT_TRUE(main.ok);
    pugi::xml_node i18n;
    // Only direct children of the engine's node are searched, not deeper ones.
    for (pugi::xml_node n : main.engine.children("node")) {
        if (auto c = main.Component(n, "RareDaros.I18n.I18n"))
            i18n = c;
    }
    ASSERT_TRUE(i18n) << "the scene carries the language table";
    ge::testing::World world(Shipped());
    std::set<int> languages;
    for (pugi::xml_node row :
         i18n.find_child_by_attribute("field", "name", "m_languageInfos").children("item")) {
        // A missing field reads as 0 here and as an empty path below, so a broken row fails in the
        // checks that follow, not in the parsing.
        const int language =
            row.find_child_by_attribute("field", "name", "m_language").text().as_int();
        const std::string path =
            row.find_child_by_attribute("field", "name", "m_languagePath").text().as_string();
        SCOPED_TRACE(path);
        // The insertion reports false when the number is already in the set, which catches two
        // rows for one language.
        EXPECT_TRUE(languages.insert(language).second) << "language " << language << " twice";
        auto asset = ge::Resources::Load<I18nLanguage>(path);
        ASSERT_TRUE(asset);
        // The number in the scene's row and the one inside the language file are kept separately
        // and must agree.
        EXPECT_EQ(asset->language(), language);
    }
    EXPECT_TRUE(languages.count(RareDaros::I18n::kLanguageEnglish)) << "English is required";
    EXPECT_TRUE(languages.count(RareDaros::I18n::kLanguageChineseSimplified));
}

TEST(ShippedUiContent, EnglishTranslatesEveryChineseKey) {
    ge::testing::World world(Shipped());
    auto zh = ge::Resources::Load<I18nLanguage>("I18n/ChineseSimplified");
    auto en = ge::Resources::Load<I18nLanguage>("I18n/English");
    ASSERT_TRUE(zh && en);
    // Both tables are initialised before their values are read.
    zh->Init();
    en->Init();
    ASSERT_GT(zh->values().size(), 260u);
    for (const auto& [key, value] : zh->values()) {
        EXPECT_EQ(value, key) << "the Chinese texts are their own keys";
        const std::string* english = en->GetValue(key);
        // A missing key gives a null pointer, so this must stop the test before the text is looked
        // at.
        ASSERT_TRUE(english) << key;
        EXPECT_FALSE(english->empty()) << key;
    }
    // The loop found every Chinese key in the English table, so equal sizes mean that the two sets
    // of keys are the same.
    EXPECT_EQ(en->values().size(), zh->values().size()) << "no English key without a source";
    for (const char* key : {"第1关", "第260关", "第  6  天", "恭喜您获得{0}个金币!", "关闭"})
        EXPECT_TRUE(en->GetValue(key)) << key;
    EXPECT_EQ(*en->GetValue("第12关"), "Level 12");
}

TEST(ShippedUiContent, TheMainSceneCarriesTheUiRoots) {
    MainScene main;
    ASSERT_TRUE(main.ok);
    // Looked up on the engine's own node, unlike the language table and the event system, which
    // sit on its children.
    pugi::xml_node manager = main.Component(main.engine, "PirnEngine.UIManager");
    ASSERT_TRUE(manager) << "on the engine's object";
    for (const char* field :
         {"uiRoot", "normalRoot", "modalRoot", "mask", "canvas", "m_mainCamera"})
        EXPECT_TRUE(manager.find_child_by_attribute("field", "name", field)) << field;
    // The result is kept once true, so one child with the component is enough, wherever it stands
    // among the children.
    bool eventSystem = false;
    for (pugi::xml_node n : main.engine.children("node"))
        eventSystem = eventSystem || main.Component(n, "ge.EventSystem");
    EXPECT_TRUE(eventSystem);
}

}  // namespace
}  // namespace uitest
