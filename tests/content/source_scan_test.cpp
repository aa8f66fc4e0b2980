// The scanner on small sources: each form the code builds a name in is
// followed, and what is not a lookup (comments, messages, a text's own
// SetText) is left out.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "source_scan.h"

namespace {

using namespace contentscan;

// "kind name owner anchor line" for every lookup.
std::vector<std::string> Rows(const ScanResult& r) {
    std::vector<std::string> rows;
    for (const Lookup& l : r.lookups) {
        // The row keeps the line number but not the file, so rows from two sources of one case can
        // both end in "@1", as in the effect code case.
        std::string row = std::string(KindName(l.kind)) + " " + l.name;
        // Owner and anchor are printed for child lookups alone; a widget or sound row says nothing
        // of them, so a change there goes unnoticed here. An anchor other than Root prints as
        // "any".
        if (l.kind == LookupKind::Child)
            row += std::string(" ") + l.owner + (l.anchor == Anchor::Root ? " root" : " any");
        rows.push_back(row + " @" + std::to_string(l.line));
    }
    return rows;
}

// All files go into one set before the single scan, which lets a name in one source be resolved
// through another. A source that includes a header spells it just as the path given here, such as
// "a/m.h".
ScanResult ScanOf(const std::vector<std::pair<std::string, std::string>>& files) {
    SourceSet set;
    for (const auto& [path, text] : files)
        set.Add(path, text);
    return set.Scan();
}

// One row of the table below. The text in `what` also becomes the test's name, so two cases must
// still differ once their punctuation has turned to underscores.
struct FormCase {
    const char* what;
    // Pairs of path and source text. Line numbers in the expected rows count from 1 within each
    // text, so adding a "\n" shifts the rows after it.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> expected;  // exactly these rows, in order
};

// Test names and failures show the case, not its bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.what;
}

class ScanForms : public testing::TestWithParam<FormCase> {};

TEST_P(ScanForms, FindsTheNamesAsTheCodeBuildsThem) {
    // Whole lists are compared, so an extra, missing, repeated or reordered row fails. A piece
    // known only at run time shows as "{}": "Lose" + s + "View" gives Lose{}View, while
    // PlaySfx(s), with no known piece at all, gives no row.
    EXPECT_EQ(Rows(ScanOf(GetParam().files)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ScanForms,
    testing::Values(
        FormCase{"comments and messages are not lookups",
                 {{"a/v.cpp",
                   "// LoadWidget(\"Gone\");\n/* PlaySfx(\"gone\"); */\n"
                   "void f() { Log(\"LevelData/passType: bad\"); LoadWidget(\"Shop\"); }\n"}},
                 {"widget Shop @3"}},
        FormCase{"a constant of an included header, and a prefix literal",
                 {{"a/m.h", "struct M { static constexpr const char* kWidget = \"ShopView\"; };\n"},
                  {"a/m.cpp",
                   "#include \"a/m.h\"\nconstexpr const char* kMaps = \"Textures/Map/\";\n"
                   "void f() { LoadWidget(kWidget); }\n"}},
                 {"resource Textures/Map/{} @2", "widget ShopView @3"}},
        FormCase{"a counted loop, a local built in it and a format of it",
                 {{"a/v.cpp",
                   "constexpr int kN = 2;\nvoid V::B() {\n"
                   "  for (int i = 0; i < kN; ++i) {\n"
                   "    const std::string p = \"Stars\" + std::to_string(i);\n"
                   "    transform()->Find(p);\n"
                   "    SetButtonListener(ge::Format(\"Item{0}/Button\", i), cb);\n  }\n}\n"}},
                 {"child path Stars0 V root @5", "child path Stars1 V root @5",
                  "child path Item0/Button V root @6", "child path Item1/Button V root @6"}},
        FormCase{
            "an unknown piece stays a hole; ternaries and returned names are followed",
            {{"a/v.h", "struct S { std::string Name() const override { return \"Win\"; } };\n"},
             {"a/v.cpp",
              "#include \"a/v.h\"\nvoid f(int n, std::string s) {\n"
              "  LoadWidget(\"Lose\" + s + \"View\");\n  PlaySfx(n == 1 ? \"one\" : \"two\");\n"
              "  UnloadWidget(Name());\n  PlaySfx(s);\n}\n"}},
            {"widget Lose{}View @3", "sound played one @4", "sound played two @4",
             "widget Win @5"}},
        FormCase{"language keys only through I18n; a format's template is the key",
                 {{"a/v.cpp",
                   "void f(int d) { I18n::GetValue(\"免费\"); table.GetValue(\"x\");\n"
                   "  I18n::GetValue(ge::Format(\"第{0}关\", d)); "
                   "I18n::GetValue(\"{0}个金币\"); }\n"}},
                 {"language key 免费 @1", "language key 第{}关 @2", "language key {0}个金币 @2"}},
        FormCase{"receivers: the view itself, a kept view, a found node, a text",
                 {{"a/g.cpp",
                   "void G::Load() {\n"
                   "  m_view = HotFixedBaseView::Create<GameView>(LoadWidget(\"GameView\"));\n"
                   "  m_menu = m_view->GetChildView<MenuView>(\"MenuView\");\n"
                   "  m_view->SetText(\"Content/Score\", s);\n  node->Find(\"Star\");\n"
                   "  label->SetText(\"0\");\n  Node(root, \"Deep/Path\");\n"
                   "  Node(*this, \"Content\");\n}\n"}},
                 {"widget GameView @2", "child path MenuView GameView root @3",
                  "child path Content/Score GameView root @4", "child path Star G any @5",
                  "child path Deep/Path G any @7", "child path Content G root @8"}},
        FormCase{
            "a nested class's member and a row loop over a table",
            {{"a/v.cpp",
              "struct Row { static constexpr int kMax = 2; const char* widget; int Count() const; "
              "const char* module; };\n"
              "constexpr Row kRows[] = {{\"AView\", \"A\"}, {\"BView\", nullptr}};\n"
              "void Outer::Inner::Bind() { FindText(\"Text\");\n"
              "  for (const Row& row : kRows) IsWidgetActive(row.widget); }\n"
              "class Outer { class Inner {}; };\n"}},
            {"child path Text Outer::Inner root @3", "widget AView @4", "widget BView @4"}},
        FormCase{
            "functions and lambdas that hand a parameter on are lookups too",
            {{"a/v.cpp",
              "class V {};\nvoid V::B() {\n"
              "  auto wire = [this](const char* path, int* a) { SetButtonListener(path, cb); };\n"
              "  wire(\"Content/A\", &x);\n}\n"
              "ge::Transform* V::Pool(const char* name) {\n"
              "  return Need(transform(), std::string(\"Levels/\") + name); }\n"
              "void V::C() { Pool(\"Clear\"); }\n"
              "std::string Label(int level) { return I18n::GetValue(ge::Format(\"第{0}关\", "
              "level)); }\n"
              "ge::Transform* Need(ge::Transform* root, const std::string& path) {\n"
              "  return root->Find(path); }\n"}},
            {"child path Content/A V root @4", "child path Levels/Clear V root @8",
             "language key 第{}关 @9"}},
        FormCase{
            "effect codes served by a row table, sounds cached by a row",
            {{"a/fx.cpp", "constexpr Row k[] = {{EffectType::Boom, \"Boom\"}};\n"},
             {"a/use.cpp",
              "constexpr Clip kClips[] = {{\"shot\", \"Audios/gameSound/shot\"}};\n"
              "void f() { Play(true, EffectType::Boom); }\n"}},
            {"effect code served Boom @1", "child path Boom Fx root @1", "sound cached shot @1",
             "resource Audios/gameSound/shot @1", "effect code Boom @2"}}),
    [](const testing::TestParamInfo<FormCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "a
        // format's template" becomes a_format_s_template.
        std::string name;
        // The cast matters because isalnum is undefined for a negative char other than EOF, which
        // a byte beyond ASCII can be.
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(ScanBindings, ViewsAreBoundToTheirWidgetsAndChildViewsToTheirParents) {
    // The second file holds class declarations only; it must fill `bases` and add no binding.
    const ScanResult r = ScanOf(
        {{"a/g.cpp",
          "void G::Load() {\n"
          "  m_view = HotFixedBaseView::Create<Game::GameView>(LoadWidget(\"GameView\"));\n"
          "  m_menu = m_view->GetChildView<MenuView>(\"MenuView\");\n}\n"},
         {"a/s.h", "class Shop : public HotFixedView {};\nclass Fire final : public Shop {};\n"}});
    // Fatal on a mismatch, since the lines below index both elements.
    ASSERT_EQ(r.bindings.size(), 2u);
    // The qualifier in Game::GameView is dropped: owners are bare class names.
    EXPECT_EQ(r.bindings[0].owner, "GameView");
    EXPECT_EQ(r.bindings[0].widget, "GameView");
    EXPECT_EQ(r.bindings[1].owner, "MenuView");
    // The parent is given by its class, found through the field m_view that was assigned one line
    // earlier, and not by the field's name.
    EXPECT_EQ(r.bindings[1].parentOwner, "GameView");
    EXPECT_EQ(r.bindings[1].path, "MenuView");
    // Only the direct base is listed, not Shop's own base, and `final` is not mistaken for part of
    // the name.
    EXPECT_EQ(r.bases.at("Fire"), std::vector<std::string>{"Shop"});
}

TEST(ScanConstants, TwoViewsMayShareAConstantNameWithOwnValues) {
    // Both pairs are scanned together so that the two kCount values could clash. Each loop must
    // use the one its own include brings in: 2 gives A0 and A1, 1 gives B0 alone. A single value
    // per bare name would add B1 or lose A1.
    const ScanResult r =
        ScanOf({{"a/one.h", "struct One { static constexpr int kCount = 2; };\n"},
                {"a/one.cpp",
                 "#include \"a/one.h\"\nvoid One::B() { for (int i = 0; i < kCount; ++i) "
                 "FindText(\"A\" + std::to_string(i)); }\n"},
                {"a/two.h", "struct Two { static constexpr int kCount = 1; };\n"},
                {"a/two.cpp",
                 "#include \"a/two.h\"\nvoid Two::B() { for (int i = 0; i < kCount; ++i) "
                 "FindText(\"B\" + std::to_string(i)); }\n"}});
    // The parentheses keep the commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ(Rows(r),
              (std::vector<std::string>{"child path A0 One root @2", "child path A1 One root @2",
                                        "child path B0 Two root @2"}));
}

TEST(ScanTokens, JoinsAdjacentLiteralsAndKeepsLinesAcrossRawStrings) {
    const TokenizedFile f = Tokenize("a(\"x\" \"y\");\nR\"(two\nlines)\" b;\n'c';");
    ASSERT_GE(f.tokens.size(), 6u);
    // Index 2 follows `a` and the opening parenthesis; the two literals have become one token,
    // without quotes.
    EXPECT_EQ(f.tokens[2].text, "xy");
    // Found by its text, so the check does not depend on how many tokens come before it.
    const auto b = std::find_if(f.tokens.begin(), f.tokens.end(),
                                [](const Token& t) { return t.text == "b"; });
    // Stops the test before the end iterator would be dereferenced.
    ASSERT_NE(b, f.tokens.end());
    EXPECT_EQ(b->line, 3);
}

TEST(OwnerOfFile, TakesTheLongestLeadingRunThatNamesAClass) {
    const std::set<std::string> classes = {"GameModule", "UIEffectModule"};
    // The whole stem would be GameModuleTurn, which is not in the set; the shorter run game_module
    // is.
    EXPECT_EQ(OwnerOfFile("game/level/game_module_turn.cpp", classes), "GameModule");
    // The result has the spelling of the set, UI and not Ui.
    EXPECT_EQ(OwnerOfFile("screens/uieffect/ui_effect_module.cpp", classes), "UIEffectModule");
    // With no class matching, the whole stem in camel case is the owner. The row "child path Boom
    // Fx root" for a/fx.cpp above has an owner of the same form.
    EXPECT_EQ(OwnerOfFile("game/board/kind_support.cpp", classes), "KindSupport");
}

}  // namespace
