// The app configuration: its asset, the value table and the version rule.

#include <gtest/gtest.h>

#include "framework/meta/app_meta.h"
#include "gameengine/testing/testing.h"
#include "support.h"

namespace {

using PirnEngine::AppMeta;

// Checks how AppMeta turns an asset file and a text of key-value pairs into a configuration. A
// test writes both into the world's content, loads the asset through ge::Resources and, where
// values matter, calls Init, which fills one static table. Lookups read that table whichever
// configuration they are called on. A bad asset gives null and a log line, while a failing Init
// throws.
class Meta : public ::testing::Test {
protected:
    // The table is static and outlives the fixture, so keys left here would turn up in the next
    // test's table and log lines.
    void TearDown() override { AppMeta::UnLoad(); }
    // Writes and loads without filling the table; the test calls Init itself. A second
    // configuration in the same test needs a path of its own.
    std::shared_ptr<AppMeta> Load(const std::string& values, const std::string& assetValues = "",
                                  const std::string& path = "Meta") {
        fwtest::WriteMeta(
            world, path, "Login", "<modules/>", values,
            assetValues.empty() ? "" : "<field name=\"m_valueMetas\">" + assetValues + "</field>");
        return ge::Resources::Load<AppMeta>(path);
    }
    static std::string Item(const char* key, const char* value) {
        return std::string("<item><field name=\"m_key\">") + key +
               "</field><field name=\"m_value\">" + value + "</field></item>";
    }
    ge::testing::World world;
};

TEST_F(Meta, AssetFieldsAndDefaults) {
    fwtest::WriteMeta(world, "Meta", "Login", "<modules/>", "<values/>",
                      "<field name=\"m_appVersion\">1.2.3</field>"
                      "<field name=\"m_targetFrameRate\">60</field>");
    auto meta = ge::Resources::Load<AppMeta>("Meta");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->AppName(), "raredaro");
    EXPECT_EQ(meta->AppId(), 1000);
    EXPECT_EQ(meta->AppVersion(), "1.2.3");
    EXPECT_EQ(meta->EngineVersion(), "0.0.1");
    EXPECT_EQ(meta->targetFrameRate(), 60);
    EXPECT_FALSE(meta->isDebugLog());
    EXPECT_EQ(meta->GetStartModule(), "Login");
    ASSERT_TRUE(meta->LoadModuleTextMeta());
    EXPECT_EQ(meta->LoadModuleTextMeta()->text(), "<modules/>");
    EXPECT_FALSE(meta->LoadWidgetTextMeta());
}

TEST_F(Meta, BadAssetsAreNamedAndGiveNoAsset) {
    // Four failures: a field the type lacks, a reference to an absent asset, another type than the
    // one asked for, and XML without its closing tag.
    world.WriteContent(
        "Resources/Unknown.asset.xml",
        "<asset type=\"PirnEngine.AppMeta\"><field name=\"m_nope\">1</field></asset>");
    world.WriteContent("Resources/Missing.asset.xml",
                       "<asset type=\"PirnEngine.AppMeta\"><field "
                       "name=\"m_valueMetasAsset\">No/Such</field></asset>");
    world.WriteContent("Resources/Other.asset.xml", "<asset type=\"PirnEngine.Engine\"/>");
    world.WriteContent("Resources/Cut.asset.xml", "<asset type=\"PirnEngine.AppMeta\">");
    for (const char* path : {"Unknown", "Missing", "Other", "Cut"}) {
        SCOPED_TRACE(path);
        world.log().Clear();
        EXPECT_FALSE(ge::Resources::Load<AppMeta>(path));
        EXPECT_TRUE(world.log().Contains(std::string(path) + ".asset.xml")) << path;
    }
}

TEST_F(Meta, ValueTablePrecedence) {
    // The asset's items go in first, so text-a finds its key taken and is refused. The text
    // follows in order: first-b wins over second-b, the comment element is passed over, the value
    // without a key costs a log line, and e gets an empty string.
    auto meta = Load(
        "<values>"
        "<value key=\"a\" value=\"text-a\"/>"
        "<value key=\"b\" value=\"first-b\"/>"
        "<comment key=\"c\" value=\"skipped\"/>"
        "<value value=\"no key\"/>"
        "<value key=\"b\" value=\"second-b\"/>"
        "<value key=\"d\" value=\"text-d\"/>"
        "<value key=\"e\"/>"
        "</values>",
        Item("a", "asset-a"));
    world.log().Clear();
    meta->Init();
    EXPECT_EQ(AppMeta::metas(),
              (std::map<std::string, std::string>{
                  {"a", "asset-a"}, {"b", "first-b"}, {"d", "text-d"}, {"e", ""}}));
    auto lines = world.log().lines();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ValueMeta : Same Key : a was define ",
                         "AppMeta : Value cannot be null. (Parameter 'key')",
                         "ValueMeta : Same Key : b was define ",
                     }));
}

TEST_F(Meta, RepeatedAssetKeyStopsTheFillingHalfWay) {
    auto meta = Load("<values><value key=\"t\" value=\"1\"/></values>",
                     Item("x", "1") + Item("x", "2") + Item("y", "3"));
    // x=1 is in when x=2 throws; y and the text's t come later and are not reached. Nothing is
    // rolled back.
    EXPECT_THROW(meta->Init(), ge::DuplicateKeyException);
    EXPECT_EQ(AppMeta::metas(), (std::map<std::string, std::string>{{"x", "1"}}));
}

TEST_F(Meta, MissingValueTextIsAnError) {
    world.WriteContent("Resources/Bare.asset.xml", "<asset type=\"PirnEngine.AppMeta\"/>");
    // Loading succeeds without a value text; Init is the first to miss it.
    auto meta = ge::Resources::Load<AppMeta>("Bare");
    ASSERT_TRUE(meta);
    EXPECT_THROW(meta->Init(), ge::NullReferenceException);
}

TEST_F(Meta, DequeueTakesTheKeyForTheWholeProcess) {
    auto meta =
        Load("<values><value key=\"k\" value=\"v\"/><value key=\"j\" value=\"w\"/></values>");
    meta->Init();
    auto other = Load("<values/>", "", "Other");  // every configuration answers from one table
    ASSERT_NE(other, meta);
    world.log().Clear();
    // other was built from an empty text, yet it finds k and removes it for meta as well.
    EXPECT_EQ(other->DequeueMetaValue("k"), "v");
    EXPECT_EQ(meta->DequeueMetaValue("k"), "");
    EXPECT_EQ(meta->GetMetaValue("k"), "");
    EXPECT_EQ(world.log().lines(),
              (std::vector<std::string>{"AppMeta - ValueMeta with key: k is not configed!",
                                        "AppMeta - ValueMeta with key: k is not configed!"}));
    EXPECT_EQ(meta->GetMetaValue("j"), "w");
    AppMeta::UnLoad();
    EXPECT_EQ(meta->GetMetaValue("j"), "");
    // Two misses for k and one for j after UnLoad, counted since the log was cleared above.
    EXPECT_EQ(world.log().Count(ge::LogLevel::Warning), 3u);
}

TEST_F(Meta, TextMetasByAssetName) {
    world.WriteContent("Resources/Texts/first.txt", "one");
    world.WriteContent("Resources/Texts/second.txt", "two");
    fwtest::WriteMeta(world, "Meta", "Login", "<modules/>", "<values/>",
                      "<field name=\"m_textMetas\"><item>Texts/first</item>"
                      "<item>Texts/second</item></field>");
    auto meta = ge::Resources::Load<AppMeta>("Meta");
    ASSERT_TRUE(meta);
    // The key is the last part of the path: Texts/second is found as second.
    EXPECT_EQ(meta->LoadTextMeta("second")->text(), "two");
    try {
        meta->LoadTextMeta("third");
        ADD_FAILURE();
    } catch (const ge::NullReferenceException& e) {
        EXPECT_STREQ(e.what(), "TextMeta: 'third' is not exists!");
    }
}

TEST(VersionValue, Table) {
    struct Case {
        const char* text;
        int value;
    };
    // The value is major * 100 + minor * 10 + patch, after dropping a leading And-, even twice.
    // Parts above 9 carry over, so 1.10.0 gives 100 + 100 + 0 = 200, the same as 2.0.0. Fewer than
    // three readable parts give 0, and what follows the third is ignored. Spaces around a part and
    // a sign right before its digits are accepted, but not a space after the sign or between
    // digits. A number too large for an int gives 0.
    const Case cases[] = {
        {"0.0.1", 1},
        {"And-0.0.1", 1},
        {"And-1.2.3", 123},
        {"1.0.0", 100},
        {"1.10.0", 200},
        {"2.0.0", 200},
        {"0.1.0", 10},
        {"0.0.10", 10},
        {"1.2", 0},
        {"1.2.", 0},
        {"", 0},
        {"1.x.0", 0},
        {" +1. 2 .3\t", 123},
        {"1.2.3.4", 123},
        {"1.2.3.x", 123},
        {"-1.0.0", -100},
        {"+ 1.0.0", 0},
        {"1 0.0.0", 0},
        {"And-And-2.0.1", 201},
        {"99999999999.0.0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppMeta::VersionValue(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
