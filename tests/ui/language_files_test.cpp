// The shipped language files, read line by line as the service reads them:
// every file holds exactly the keys of the Simplified-Chinese source file,
// once each, with a text that is not empty, keeps the key's "{n}" slots and
// has a glyph for every character in the program's fonts (a missing glyph
// shows as a box).

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gameengine/render/font.h"
#include "ui/i18n/i18n.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

const fs::path kTexts = fs::path(QL_CONTENT_DIR) / "Resources" / "I18n" / "Texts";
constexpr const char* kSource = "zh_Hans";

struct Entry {
    std::string key;
    std::string value;
    int line = 0;
};

// The entries of a file in line order, duplicates kept: each line goes
// through the service's own parser alone.
std::vector<Entry> Entries(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Entry> entries;
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        std::map<std::string, std::string> one;
        RareDaros::I18n::ParseLanguageFile(line, one);
        for (const auto& [key, value] : one)
            entries.push_back({key, value, number});
    }
    return entries;
}

std::map<std::string, std::vector<Entry>> Files() {
    std::map<std::string, std::vector<Entry>> files;
    for (const auto& f : fs::directory_iterator(kTexts)) {
        if (f.path().extension() == ".txt")
            files[f.path().stem().string()] = Entries(f.path());
    }
    return files;
}

std::set<std::string> Slots(const std::string& text) {
    static const std::regex slot(R"(\{\d+\})");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), slot);
         it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

TEST(ShippedLanguageFiles, EveryFileHoldsTheSourceKeysOnceWithTextsThatRender) {
    const auto files = Files();
    for (const char* name : {"zh_Hans", "en", "zh_Hant"})
        ASSERT_TRUE(files.count(name)) << name << ".txt is shipped";
    std::set<std::string> source;
    for (const Entry& e : files.at(kSource))
        source.insert(e.key);
    ASSERT_GT(source.size(), 260u);

    auto latin = ge::Font::Get("Latin");
    auto cjk = ge::Font::Get("CJK");
    ASSERT_TRUE(latin && cjk);
    for (const auto& [name, entries] : files) {
        SCOPED_TRACE(name + ".txt");
        std::map<std::string, int> seen;
        for (const Entry& e : entries) {
            auto [at, fresh] = seen.emplace(e.key, e.line);
            EXPECT_TRUE(fresh) << "line " << e.line << ": '" << e.key << "' again (line "
                               << at->second << ")";
            EXPECT_FALSE(e.value.empty()) << "line " << e.line << ": '" << e.key << "' empty";
            EXPECT_TRUE(source.count(e.key))
                << "line " << e.line << ": '" << e.key << "' is not a key of " << kSource << ".txt";
            EXPECT_EQ(Slots(e.value), Slots(e.key)) << "line " << e.line << ": " << e.value;
            for (char32_t c : CodePoints(e.value)) {
                EXPECT_TRUE(latin->HasCharacter(c) || cjk->HasCharacter(c))
                    << "line " << e.line << ": no glyph for U+" << std::hex
                    << static_cast<uint32_t>(c) << " in " << e.value;
            }
        }
        for (const std::string& key : source)
            EXPECT_TRUE(seen.count(key)) << "'" << key << "' is missing";
    }
}

// The checks themselves, over a small file with one fault of each kind.
TEST(ShippedLanguageFiles, TheLineReaderSeesDuplicatesAndEmptyTexts) {
    const fs::path file =
        fs::path(::testing::TempDir()) / ("faults-" + std::to_string(getpid()) + ".txt");
    std::ofstream(file) << "// a comment = not an entry\n"
                           "关闭 = Close\n"
                           "语言 =\n"
                           "=skipped\n"
                           "关闭=Shut\r\n"
                           "第{0}关 = Level {0} = x\n";
    const auto entries = Entries(file);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].key, entries[2].key);  // a duplicate stays visible
    EXPECT_EQ(entries[2].line, 5);
    EXPECT_EQ(entries[2].value, "Shut");
    EXPECT_TRUE(entries[1].value.empty());
    EXPECT_EQ(entries[3].value, "Level {0} = x");
    EXPECT_EQ(Slots(entries[3].value), Slots(entries[3].key));
    fs::remove(file);
}

}  // namespace
}  // namespace uitest
