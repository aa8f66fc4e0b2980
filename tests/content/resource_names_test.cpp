// Every name the game's code looks up in its content is there: resource
// paths, widgets, child paths of the templates the classes work on, module
// names, app meta keys, sound names, language keys (in every language file
// present), effect codes, animator states and skeleton animations. The
// names are collected from the sources of game/, screens/, framework/ and
// ui/ (source_scan.h), not listed here; the build's content folder is the
// one the program reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "content_index.h"
#include "resource_checks.h"
#include "source_scan.h"

namespace {

using namespace contentscan;

std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back(std::to_string(i));
    return out;
}

int Int(const ScanResult& scan, const std::string& name) {
    auto it = scan.ints.find(name);
    return it == scan.ints.end() ? 0 : it->second;
}

std::vector<std::string> Names(const ScanResult& scan, const std::string& file) {
    auto it = scan.tableNames.find(file);
    return it == scan.tableNames.end() ? std::vector<std::string>() : it->second;
}

// Names the code builds at run time, and why their holes take these values.
// Only what the scanner cannot follow (a counted loop, a constant, a
// function returning names) is here.
const std::vector<Range>& Ranges() {
    static const std::vector<Range> ranges = {
        {"LevelData/guanqiaTable_{}", "levels 1 to GameConstant::LEVEL_COUNT",
         [](const ScanResult& s, const ContentIndex&) {
             return Numbers(1, Int(s, "LEVEL_COUNT"));
         }},
        {"第{}关", "the level labels, 1 to GameConstant::LEVEL_COUNT",
         [](const ScanResult& s, const ContentIndex&) {
             return Numbers(1, Int(s, "LEVEL_COUNT"));
         }},
        {"第  {}  天", "the sign-in days but the last, 1 to SignView::kDays - 1",
         [](const ScanResult& s, const ContentIndex&) { return Numbers(1, Int(s, "kDays") - 1); }},
        {"Prefabs/Bubble/{}", "the template names of the bubble and chain kind tables",
         [](const ScanResult& s, const ContentIndex&) {
             auto names = Names(s, "game/board/bubble_factory.cpp");
             auto chains = Names(s, "game/board/chain_factory.cpp");
             names.insert(names.end(), chains.begin(), chains.end());
             return names;
         }},
        {"Textures/GameMap/game_{}", "the level backgrounds: the map index clamped to 0..5, plus 1",
         [](const ScanResult&, const ContentIndex&) { return Numbers(1, 6); }},
        {"Textures/Loading/img_loading_bg_{}",
         "the curtain's pictures, 0 to kBgCount - 1 (a random pick)",
         [](const ScanResult& s, const ContentIndex&) {
             return Numbers(0, Int(s, "kBgCount") - 1);
         }},
        {"Textures/Hall/Map/{}", "the map's pictures, named by the nodes under its Bgs node",
         [](const ScanResult&, const ContentIndex& c) {
             std::vector<std::string> out;
             auto widget = c.widgets().find("HallView");
             const TemplateNode* hall =
                 widget == c.widgets().end() ? nullptr : c.Template(widget->second);
             const TemplateNode* bgs =
                 hall ? hall->Find("Scroll View/Viewport/Content/Bgs") : nullptr;
             for (size_t i = 0; bgs && i < bgs->children.size(); ++i)
                 out.push_back(bgs->children[i]->name);
             return out;
         }},
        {"Audios/gameSound/{}", "the names the fly effects cache with CacheClip",
         [](const ScanResult& s, const ContentIndex&) {
             std::vector<std::string> out;
             for (const Lookup& l : s.lookups) {
                 if (l.kind == LookupKind::SoundCached && l.call == "CacheClip")
                     out.push_back(l.name);
             }
             return out;
         }},
    };
    return ranges;
}

// Classes that find nodes in a template the scanner cannot learn (they are
// handed a node, not a widget).
const std::vector<OwnerTemplate>& Owners() {
    static const std::vector<OwnerTemplate> owners = {
        {"GameModule", "GameView", "", "", ""},
        {"GameModule", "", "Prefabs/Game/LinePoint", "", "", true},  // put in the bubble container
        {"BubbleMap", "GameView", "", "", "Content"},
        {"EmitControllerView", "GameView", "", "", "Content/EmitContainer"},
        {"BubbleEffectController", "GameView", "", "", "Content/EffectContainer"},
        {"BubbleScoreController", "GameView", "", "", "Content/EffectContainer"},
        {"ComboEffectHandler", "", "", "BubbleEffectController", "Combo"},
        {"StarEffectHandler", "", "", "BubbleEffectController", "Star"},
        {"DotPolyLine", "", "Prefabs/Game/LinePoint", "", ""},
        {"RandomBubble", "", "Prefabs/Bubble/RandomBubble", "", ""},
        {"ReboundBubble", "", "Prefabs/Bubble/ReboundBubble", "", ""},
        {"HallModule", "HallView", "", "", ""},
        // The map's question before a video: its widget is shipped, no screen builds it.
        {"VideoConfirmView", "VideoConfirmView", "", "", ""},
        {"Prop", "", "", "StartView", "Content/Prop/Prop0"},
        {"CoinItem", "", "", "CoinShopView", "Content/ItemGroup/Content/Item0"},
        {"LifeItem", "", "", "LifeShopView", "Content/ItemGroup/Item0"},
        {"PropItem", "", "", "BubbleShopView", "Content/ItemGroup/Item0"},
        {"AdItem", "", "", "CoinShopView", "Content/ItemGroup/Content/Item5"},
        // The map's level buttons are copies of its three level templates.
        {"LevelItem", "", "", "HallView", "Scroll View/Viewport/Content/Levels/LevelClear"},
        {"LevelItem", "", "", "HallView", "Scroll View/Viewport/Content/Levels/LevelBoss"},
        {"LevelItem", "", "", "HallView", "Scroll View/Viewport/Content/Levels/LevelDragon"},
    };
    return owners;
}

const std::vector<Outside>& OutsideNames() {
    static const std::vector<Outside> outside = {
        {LookupKind::Module, "GameEdit",
         "the level's editor mode leaves to a level editor's module; nothing turns it on"},
    };
    return outside;
}

// QL_NAMES_SOURCE_DIR and QL_NAMES_CONTENT_DIR point the check at another
// tree and content folder (a branch before it is merged).
std::filesystem::path Folder(const char* variable, const char* built) {
    const char* set = std::getenv(variable);
    return set && *set ? std::filesystem::path(set) : std::filesystem::path(built);
}

struct Shipped {
    ScanResult scan = SourceSet::FromFolders(Folder("QL_NAMES_SOURCE_DIR", QL_SOURCE_DIR),
                                             {"game", "screens", "framework", "ui"})
                          .Scan();
    ContentIndex content{Folder("QL_NAMES_CONTENT_DIR", QL_CONTENT_DIR) / "Resources"};
    CheckInput input{scan, content, Ranges(), Owners(), OutsideNames()};
};

const Shipped& Game() {
    static const Shipped shipped;
    return shipped;
}

std::string Lines(const Problems& problems) {
    std::string out;
    for (const auto& p : problems)
        out += "\n  " + p;
    return out;
}

size_t Count(LookupKind kind) {
    const auto& l = Game().scan.lookups;
    return static_cast<size_t>(
        std::count_if(l.begin(), l.end(), [&](const Lookup& x) { return x.kind == kind; }));
}

// The scan finds the lookups at all: a scanner that lost a kind would pass
// every check below.
TEST(ShippedNames, TheScanFindsEveryKindOfLookup) {
    for (LookupKind kind :
         {LookupKind::Resource, LookupKind::Widget, LookupKind::Child, LookupKind::Module,
          LookupKind::MetaValue, LookupKind::SoundPlayed, LookupKind::SoundCached,
          LookupKind::LanguageKey, LookupKind::EffectCodeUsed, LookupKind::EffectCodeServed,
          LookupKind::AnimatorState, LookupKind::SkeletonAnimation}) {
        EXPECT_GT(Count(kind), 0u) << KindName(kind);
    }
    EXPECT_GT(Count(LookupKind::Child), 200u);
    EXPECT_FALSE(Game().content.languages().empty());
}

using Check = Problems (*)(const CheckInput&);

struct CheckCase {
    const char* name;
    Check check;
};

// Test names and failures show the case, not its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class ShippedContent : public testing::TestWithParam<CheckCase> {};

TEST_P(ShippedContent, HasEveryNameTheCodeLooksUp) {
    const Problems problems = GetParam().check(Game().input);
    EXPECT_TRUE(problems.empty()) << problems.size() << " missing:" << Lines(problems);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShippedContent,
    testing::Values(CheckCase{"Resources", CheckResources}, CheckCase{"Widgets", CheckWidgets},
                    CheckCase{"ChildPaths", CheckChildPaths}, CheckCase{"Modules", CheckModules},
                    CheckCase{"MetaValues", CheckMetaValues}, CheckCase{"Sounds", CheckSounds},
                    CheckCase{"LanguageKeys", CheckLanguageKeys},
                    CheckCase{"EffectCodes", CheckEffectCodes},
                    CheckCase{"Animations", CheckAnimations}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Paths the code completes from a template's field.
TEST(ShippedNames, HasEveryPathTheCodeBuildsFromATemplateField) {
    const std::vector<FieldPath> rows = {
        {"RareDaros.Quillory.Game.ScoreDigits", "glyphs", Numbers(0, 9),
         "a floating score loads its glyph path with each digit"},
    };
    const Problems problems = CheckFieldPaths(Game().content, rows);
    EXPECT_TRUE(problems.empty()) << problems.size() << " missing:" << Lines(problems);
}

}  // namespace
