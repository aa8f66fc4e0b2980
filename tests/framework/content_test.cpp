// The framework's content as shipped: the built-in texts and the app
// configuration read by the real loaders.

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <regex>

#include "framework/modules/modules_plugin.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/class_registry.h"
#include "support.h"

namespace {

using namespace PirnEngine;

// The three tests build their world from these options, so the loaders read the directory named by
// the QL_CONTENT_DIR macro, not texts made up by a test.
ge::testing::WorldOptions ShippedContent() {
    ge::testing::WorldOptions o;
    o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
    return o;
}

// The caller owns the document because the returned node is only a handle into it and must not
// outlive it. A text that cannot be loaded gives an empty node, over which a loop simply runs zero
// times, so a caller has to check for that itself.
pugi::xml_node Root(pugi::xml_document& doc, const char* path) {
    auto text = ge::Resources::Load<ge::TextAsset>(path);
    if (!text)
        return {};
    std::string_view t = text->text();
    EXPECT_TRUE(doc.load_buffer(t.data(), t.size())) << path;
    return doc.document_element();
}

TEST(ShippedContent, BuiltInTexts) {
    ge::testing::World world(ShippedContent());
    // Two documents, since loading a second text into the same one would destroy the nodes of the
    // first.
    pugi::xml_document plugins, managers;
    std::vector<std::string> names;
    for (pugi::xml_node p : Root(plugins, "plugins").children("plugin")) {
        names.push_back(p.attribute("name").value());
        EXPECT_TRUE(ge::ClassRegistry::Instance().Find(p.attribute("type").value()))
            << p.attribute("type").value();
    }
    // Also catches a missing plugins text, which leaves the list empty. The order counts:
    // HotfixedPlugin looks up NetworkPlugin while it loads, so it has to come after it.
    EXPECT_EQ(names,
              (std::vector<std::string>{"NetworkPlugin", "ModulesPlugin", "HotfixedPlugin"}));
    pugi::xml_node m = Root(managers, "managers");
    // The list may be empty but the text must exist; without this check a missing text would pass,
    // as the loop below would have nothing to test.
    ASSERT_TRUE(m);
    for (pugi::xml_node e : m.children("manager"))
        EXPECT_TRUE(ge::ClassRegistry::Instance().Find(e.attribute("type").value()));
}

TEST(ShippedContent, AppConfiguration) {
    ge::testing::World world(ShippedContent());
    auto meta = ge::Resources::Load<AppMeta>("AppMeta");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->GetStartModule(), "Login");
    EXPECT_EQ(meta->AppName(), "raredaro");
    EXPECT_EQ(AppMeta::VersionValue(meta->EngineVersion()), 100);
    meta->Init();
    const char* keys[] = {"protohead",
                          "ad_appid_and",
                          "ad_id_banner_and",
                          "ad_id_interstitial_and",
                          "ad_id_video_gift_and",
                          "application_ad_id",
                          "banner_ad_unitId",
                          "interstitial_ad_unitId",
                          "video_ad_unitId",
                          "iab_v3_liscense_key",
                          "product_id_coin_200_and",
                          "product_id_coin_600_and",
                          "product_id_coin_1500_and",
                          "product_id_coin_3000_and",
                          "product_id_coin_7500_and",
                          "product_id_lives_5_and",
                          "product_id_lives_2hour_and",
                          "product_id_timelimit_and",
                          "time_url_google_https",
                          "time_url_baidu_https",
                          "time_url_google",
                          "time_url_baidu",
                          "privacy_url",
                          "service_url",
                          "googleplay_url",
                          "email_uri"};
    // A key present with an empty value fails here as well, and the message names it.
    for (const char* key : keys)
        EXPECT_NE(meta->GetMetaValue(key), "") << key;
    // With a start position of 0, rfind can only match at the front, so this is a prefix test:
    // anything but 0 means the value does not begin with https.
    for (const char* key : {"time_url_google_https", "time_url_baidu_https"})
        EXPECT_EQ(meta->GetMetaValue(key).rfind("https://", 0), 0u) << key;
    EXPECT_EQ(world.log().Count(ge::LogLevel::Warning), 0u);

    // Every module is named after its class: RareDaros.Quillory.<Area>.<Name>Module.
    pugi::xml_document doc;
    std::string_view text = meta->LoadModuleTextMeta()->text();
    ASSERT_TRUE(doc.load_buffer(text.data(), text.size()));
    // The group takes the name in front of the word Module: RareDaros.Quillory.Login.LoginModule
    // gives Login, which must equal the module attribute. The area is free to differ from the
    // name.
    const std::regex pattern(R"(RareDaros\.Quillory\.[A-Za-z]+\.([A-Za-z]+)Module)");
    std::set<std::string> seen;
    for (pugi::xml_node m : doc.document_element().children("module")) {
        std::smatch match;
        // A named string, because the match keeps iterators into it and is read after the call.
        const std::string cls = m.attribute("class").value();
        ASSERT_TRUE(std::regex_match(cls, match, pattern)) << cls;
        EXPECT_EQ(match[1].str(), m.attribute("module").value());
        // The second member of the result is false when the name was already in the set, so a
        // module listed twice fails.
        EXPECT_TRUE(seen.insert(m.attribute("module").value()).second);
    }
    // These are the least that must be there; further modules in the list are accepted.
    for (const char* name :
         {"Login", "Loading", "UIEffect", "Hall", "User", "Sign", "Shop", "Game", "StartClear",
          "StartBoss", "StartDragon", "LoseClear", "LoseBoss", "LoseDragon", "Props", "Guide"})
        EXPECT_TRUE(seen.count(name)) << name;
    AppMeta::UnLoad();
}

// The engine starts on the shipped texts and configuration and hands the
// start module's wake-up to the module system in the bus's first pass.
TEST(ShippedContent, StartsTheModuleSystem) {
    ge::testing::World world(ShippedContent());
    auto* host = ge::GameObject::Create("Engine");
    // The object stays inactive while it is put together, so that start-up, which runs inside
    // SetActive(true) below, finds the flags and the configuration already set.
    host->SetActive(false);
    auto* app = host->AddComponent<fwtest::TestApp>();
    app->loadPlugins = true;
    app->startModules = true;
    auto* engine = host->AddComponent<Engine>();
    engine->m_appMeta = ge::Resources::Load<AppMeta>("AppMeta");
    host->SetActive(true);
    EXPECT_EQ(engine->LoadedPlugins().size(), 3u);
    auto* modules = host->GetComponent<ModulesPlugin>();
    ASSERT_TRUE(modules);
    EXPECT_TRUE(modules->FindModuleMeta("Login"));
    // Start-up alone must not wake the module; without this check the one after the step could not
    // tell when it happened.
    EXPECT_FALSE(world.log().Contains("RareDaros.Quillory.Login.LoginModule"));
    world.Step();
    // Either woken or, while the game's modules are not built, not found.
    EXPECT_TRUE(world.log().Contains("RareDaros.Quillory.Login.LoginModule"));
}

}  // namespace
