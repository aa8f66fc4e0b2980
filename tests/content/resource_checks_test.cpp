// The checks on a small content folder: each kind of missing name is
// reported with the name, the file and line that looks it up and what was
// looked for, and the same lookups pass once the content has them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "content_index.h"
#include "resource_checks.h"
#include "source_scan.h"

namespace {

using namespace contentscan;
namespace fs = std::filesystem;

// The parent folders are created first because an ofstream does not make them. Binary mode writes
// the bytes as given, and an empty text still leaves a file, which is enough for the picture and
// the sound.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Resources/ of a tiny game: one widget with a panel whose row is a copy of
// another template, one language file with the key and one without, one
// module, one meta value, a picture, a sound and an animator controller.
class FixtureContent : public testing::Test {
protected:
    // Builds the folder afresh for each test. The process id and the test's name are part of the
    // path, so tests running in parallel processes do not write into each other's content.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("resource-checks-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an aborted run could have the same
        // path and add files the tests do not expect.
        fs::remove_all(root_);
        const fs::path r = root_ / "Resources";
        Write(r / "AppMeta/widgets.xml",
              "<prefabs><prefab name=\"PanelView\" path=\"Prefabs/UI/PanelView\"/></prefabs>");
        Write(r / "AppMeta/modules.xml",
              "<modules><module module=\"Shop\" class=\"X\"/></modules>");
        Write(r / "AppMeta/values.xml", "<values><value key=\"url\" value=\"u\"/></values>");
        // The Row node has no children here; Content/Row/Text exists only when its template
        // attribute is followed to Row.prefab.xml. The Chest node's animator names the controller
        // whose single state is Idle.
        Write(r / "Prefabs/UI/PanelView.prefab.xml",
              "<node name=\"PanelView\"><node name=\"Content\">"
              "<node name=\"Close\"/><node name=\"Row\" template=\"Prefabs/UI/Row\"/>"
              "<node name=\"Chest\"><component type=\"ge.Animator\">"
              "<field name=\"controller\">Animations/Chest</field></component></node>"
              "</node></node>");
        Write(r / "Prefabs/UI/Row.prefab.xml", "<node name=\"Row\"><node name=\"Text\"/></node>");
        Write(r / "Animations/Chest.controller.xml",
              "<controller><state name=\"Idle\"/></controller>");
        Write(r / "Textures/UI/panel.png", "");
        Write(r / "Audios/gameSound/shot.wav", "");
        // The two language files differ on purpose: 免费 is a key here but not in zh_Hant.txt, and
        // level 1 has a label while level 2 has none.
        Write(r / "I18n/Texts/en.txt", "// English\n免费 = Free\n第1关 = Level 1\n");
        Write(r / "I18n/Texts/zh_Hant.txt", "免費 = 免費\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    using Check = Problems (*)(const CheckInput&);

    // The effect rows live in their own file, as the effect controller's do.
    Problems Run(Check check, const std::string& source) {
        // Scans three small sources and runs one check on the result. Line numbers in the problems
        // refer to `source`, which is game/view.cpp.
        SourceSet set;
        set.Add("game/view.cpp", source);
        // The class has to be declared somewhere, or the scanner would not take PanelView::B as a
        // member function of PanelView and the child paths would get the file's owner instead.
        set.Add("game/view.h", "class PanelView {};\n");
        set.Add("game/fx.cpp", "constexpr R k[] = {{EffectType::Boom, \"Close\"}};\n");
        // The scan, the content and the three lists are locals that CheckInput holds by reference;
        // they outlive the check, which returns its problems by value.
        const ScanResult scan = set.Scan();
        ContentIndex content(root_ / "Resources");
        const std::vector<Range> ranges = {
            {"第{}关", "two levels", [](const ScanResult&, const ContentIndex&) {
                 return std::vector<std::string>{"1", "2"};
             }}};
        // No class is called Fx: the scanner derives that owner from the file name fx.cpp. The row
        // places it at PanelView's Content node, where the template "Close" of the Boom effect is
        // found.
        const std::vector<OwnerTemplate> owners = {{"Fx", "PanelView", "", "", "Content"}};
        const std::vector<Outside> outside = {{LookupKind::Module, "Editor", "not ours"}};
        return check(CheckInput{scan, content, ranges, owners, outside});
    }

    // The temporary folder of the running test; the content itself is in Resources below it.
    fs::path root_;
};

// One kind of lookup. `present` has to pass the check alone, and adding `missing` has to produce a
// problem line that holds all pieces of `expected`.
struct MissingCase {
    const char* what;
    Problems (*check)(const CheckInput&);
    std::string present;                // a line of code whose names are all there
    std::string missing;                // a line of code with one name that is not
    std::vector<std::string> expected;  // pieces of one problem line
};

// Test names and failures show the case, not its bytes.
void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.what;
}

// Joins the content fixture with a parameter, so each case gets its own folder. WithParamInterface
// is used because FixtureContent already derives from testing::Test.
class MissingNames : public FixtureContent, public testing::WithParamInterface<MissingCase> {};

const std::string kBind =
    "void PanelView::Open() { m = HotFixedBaseView::Create<PanelView>(LoadWidget(\"PanelView\")); "
    "}\n";

TEST_P(MissingNames, AreReportedWithWhereAndWhatWasLookedFor) {
    const MissingCase& c = GetParam();
    // The run without the missing line must give no problem, so a problem in the second run comes
    // from the added line and not from the fixture.
    EXPECT_EQ(Run(c.check, kBind + c.present + "\n"), Problems{}) << c.what;
    const Problems problems = Run(c.check, kBind + c.present + "\n" + c.missing + "\n");
    // One line has to hold every piece. Pieces spread over two problems do not count, as a reader
    // needs the name and its place together.
    const bool reported = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
        return std::all_of(c.expected.begin(), c.expected.end(), [&](const std::string& piece) {
            return p.find(piece) != std::string::npos;
        });
    });
    // The problems that did come up go into the failure message, since the flag alone would not
    // show which piece differs.
    std::string all;
    for (const auto& p : problems)
        all += "\n  " + p;
    EXPECT_TRUE(reported) << c.what << ": no line has every expected piece:" << all;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MissingNames,
    testing::Values(
        MissingCase{
            "a resource",
            CheckResources,
            "void f() { Load(\"Textures/UI/panel\"); Load(\"Audios/gameSound/shot\"); }",
            "void g() { Load(\"Textures/UI/gone\"); }",
            {"game/view.cpp:3", "resource \"Textures/UI/gone\"", "Resources/Textures/UI/gone.*"}},
        MissingCase{"a widget",
                    CheckWidgets,
                    "void f() { UnloadWidget(\"PanelView\"); }",
                    "void g() { IsWidgetActive(\"GoneView\"); }",
                    {"game/view.cpp:3", "widget \"GoneView\"", "AppMeta/widgets.xml"}},
        MissingCase{"a child path, also through a template copy",
                    CheckChildPaths,
                    "void PanelView::B() { SetButtonListener(\"Content/Close\", c); "
                    "FindText(\"Content/Row/Text\"); }",
                    "void PanelView::C() { FindText(\"Content/Row/Gone\"); }",
                    {"game/view.cpp:3", "child path \"Content/Row/Gone\"", "FindText",
                     "of PanelView", "Prefabs/UI/PanelView", "below its root"}},
        MissingCase{"a class without a template",
                    CheckChildPaths,
                    "",
                    "void Lost::B() { FindText(\"Text\"); }\nclass Lost {};",
                    {"game/view.cpp:3", "no template known for Lost"}},
        MissingCase{
            "a module, unless it is outside the game on purpose",
            CheckModules,
            "void f() { CreateModuleWakeUpEvent(\"Shop\"); CreateModuleWakeUpEvent(\"Editor\"); }",
            "void g() { CreateModuleSleepEvent(\"Gone\"); }",
            {"game/view.cpp:3", "module \"Gone\"", "AppMeta/modules.xml"}},
        MissingCase{"an app meta value",
                    CheckMetaValues,
                    "void f() { GetMetaValue(\"url\"); }",
                    "void g() { GetMetaValue(\"gone\"); }",
                    {"game/view.cpp:3", "\"gone\""}},
        MissingCase{"a sound played but never cached",
                    CheckSounds,
                    "void f() { CacheAudioClip(\"shot\", c); PlaySfx(\"shot\"); }",
                    "void g() { PlaySfx(\"gone\"); }",
                    {"game/view.cpp:3", "sound played \"gone\"", "nothing caches"}},
        MissingCase{"a language key, per language file",
                    CheckLanguageKeys,
                    "",
                    "void g() { I18n::GetValue(\"免费\"); }",
                    {"game/view.cpp:3", "language key \"免费\"", "I18n/Texts/zh_Hant.txt"}},
        MissingCase{"a language key built from a level number",
                    CheckLanguageKeys,
                    "",
                    "void g(int n) { I18n::GetValue(ge::Format(\"第{0}关\", n)); }",
                    {"game/view.cpp:3", "\"第2关\"", "I18n/Texts/en.txt"}},
        MissingCase{"a pattern without a range",
                    CheckResources,
                    "",
                    "void g(int n) { Load(\"Textures/UI/p\" + std::to_string(n)); }",
                    {"game/view.cpp:3", "\"Textures/UI/p{}\"", "no known range"}},
        MissingCase{"an effect code without a player",
                    CheckEffectCodes,
                    "void f() { P(EffectType::Boom); }",
                    "void g() { P(EffectType::Gone); }",
                    {"game/view.cpp:3", "effect code \"Gone\"", "no player"}},
        MissingCase{"an animator state",
                    CheckAnimations,
                    "void PanelView::A() { m_animator->Play(\"Idle\"); }",
                    "void PanelView::B() { m_animator->Play(\"Open\"); }",
                    {"game/view.cpp:3", "animator state \"Open\"", "Animations/Chest"}}),
    [](const testing::TestParamInfo<MissingCase>& info) {
        // Test names may hold letters, digits and underscores, so "a widget" becomes a_widget. Two
        // cases whose texts differ just in punctuation would collide.
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(FixtureContent, APathBuiltFromATemplateFieldIsChecked) {
    const fs::path r = root_ / "Resources";
    Write(r / "Prefabs/UI/Score.prefab.xml",
          "<node name=\"Score\"><node name=\"Red\"><component type=\"G.Digits\">"
          "<field name=\"glyphs\">Textures/UI/</field></component></node></node>");
    Write(r / "Textures/UI/0.png", "");
    ContentIndex content(r);
    const std::vector<FieldPath> rows = {{"G.Digits", "glyphs", {"0", "1"}, "digits"}};
    const Problems problems = CheckFieldPaths(content, rows);
    // An assertion rather than an expectation, because the next lines read problems[0].
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Prefabs/UI/Score node Red"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("Textures/UI/1.*"), std::string::npos) << problems[0];
}

// Reads the language files by their file names. The heading of en.txt holds a // and must not turn
// up as a key.
TEST_F(FixtureContent, EveryLanguageFilePresentIsRead) {
    ContentIndex content(root_ / "Resources");
    // Stops the test before at() would throw for a language that was not read.
    ASSERT_EQ(content.languages().size(), 2u);
    EXPECT_TRUE(content.languages().at("en.txt").count("第1关"));
    EXPECT_FALSE(content.languages().at("en.txt").count("// English"));
    EXPECT_TRUE(content.languages().at("zh_Hant.txt").count("免費"));
}

TEST(LanguageKeys, TrimsTheBlanksTheLanguageServiceTrims) {
    // U+3000 and U+00A0 pad keys as ASCII blanks do; a line with // is a comment.
    const auto keys = LanguageKeys("\xE3\x80\x80键\xC2\xA0 = v\r\n a=b // c\n=x\nnone\n");
    // The first line gives 键 once both kinds of blank are gone. The second is dropped for its //,
    // "=x" for its empty key and "none" for having no equals sign.
    EXPECT_EQ(keys, (std::set<std::string>{"键"}));
}

}  // namespace
