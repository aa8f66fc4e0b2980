// The art the build makes from content/art: it lands in the build's content
// folder, where the engine finds it beside the authored content, and never
// in the source tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gameengine/assets/resources.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = QL_SOURCE_DIR;
const fs::path kContent = QL_CONTENT_DIR;

// Every resource path content/art gives: "Textures/<path>" without ".svg".
std::vector<std::string> ArtPaths() {
    std::vector<std::string> out;
    const fs::path art = kSource / "content/art";
    for (const auto& e : fs::recursive_directory_iterator(art)) {
        if (e.path().extension() == ".svg") {
            fs::path rel = fs::relative(e.path(), art).replace_extension();
            out.push_back("Textures/" + rel.generic_string());
        }
    }
    return out;
}

TEST(ContentArt, EverySvgIsASpriteOfTheBuildsContentFolder) {
    const auto paths = ArtPaths();
    ASSERT_FALSE(paths.empty());
    ge::testing::World world({.contentDir = kContent});
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fs::is_regular_file(kContent / "Resources" / (path + ".png")));
        auto sprite = ge::Resources::Load<ge::Sprite>(path);
        ASSERT_NE(sprite, nullptr);
        EXPECT_GT(sprite->rect().width, 0);
    }
    // The authored content sits beside it.
    EXPECT_NE(ge::Resources::Load<ge::TextAsset>("LevelData/passType"), nullptr);
    EXPECT_TRUE(fs::is_regular_file(kContent / "Scenes/Enter.scene.xml"));
}

TEST(ContentArt, NothingIsMadeInTheSourceTree) {
    // The build folder may live inside the checkout; only content/ counts.
    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(kSource / "content")) {
        const std::string rel = fs::relative(e.path(), kSource).generic_string();
        const bool authored = rel.starts_with("content/art/");
        if (rel.ends_with(".png") || rel.ends_with(".tmp") ||
            (rel.ends_with(".sprite.xml") && !authored)) {
            made.push_back(rel);
        }
    }
    EXPECT_TRUE(made.empty()) << made.size() << " generated files in the source tree, first "
                              << (made.empty() ? "" : made.front())
                              << " (an older build put its art there: remove "
                                 "content/Resources/Textures)";
}

}  // namespace
