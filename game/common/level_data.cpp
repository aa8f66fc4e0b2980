/*
 * Turns level texts into checked LevelData records and back, and keeps the table of goals per
 * level. GetLevelData loads a text and hands it to Parse, which fills a record and passes it
 * through CheckFitsGrid and CheckPlayable, so a caller gets a complete record or an exception. The
 * goal table is a single static shared by the pass-type readers and the writers; being empty is
 * its only sign of not being loaded. The writers produce the layout the readers accept, but run
 * none of the checks.
 */
#include "game/common/level_data.h"

#include <pugixml.hpp>

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>

#include "game/common/game_constant.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/xml.h"

namespace RareDaros::Quillory::Common {

namespace {

// A function-local static is built on first call, so use during another file's static
// initialisation is still sound.
std::map<int, int>& PassTypeTable() {
    static std::map<int, int> table;
    return table;
}

// Compared by hand because std::isspace depends on the locale and is undefined for negative char
// values, which UTF-8 bytes can be.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal integer as the level texts write it: blanks around it allowed,
// an optional sign, digits, within 32 bits.
std::optional<int> ParseDecimal(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    // std::from_chars takes a leading minus but not a plus, so the plus is removed here. The digit
    // test that follows keeps "+-5" from being read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() < '0' || s.front() > '9')
            return std::nullopt;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Both tests are needed: "12a" converts without error but stops at the 'a', while an empty
    // text or 3000000000 reports an error code.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// An element without text yields "", which ParseDecimal refuses, so an empty cell throws instead
// of counting as 0. `where` only serves the message.
int ReadInt(int level, pugi::xml_node node, std::string_view where) {
    std::string_view text = node.text().get();
    auto value = ParseDecimal(text);
    if (!value) {
        throw ge::FormatException(ge::Format("{0}: {1}: '{2}' is not a decimal integer",
                                             LevelData::GetResourcePath(level), where, text));
    }
    return *value;
}

// Shared by the level check and the pass-type loader, so a new goal code has to be added here
// before either accepts it.
bool IsKnownGoal(int passType) {
    return passType == PassType::SaveDargon || passType == PassType::ClearAllBubble ||
           passType == PassType::KillBoss;
}

// What the game can play: a goal it knows, shots to play it with, and star
// thresholds it can reach one after the other.
void CheckPlayable(const LevelData& d) {
    const std::string name = LevelData::GetResourcePath(d.level);
    if (d.bubbleInfos.empty()) {
        throw ge::ContentException(ge::Format("{0}: the level has no rows; a level has 1 to {1}",
                                              name, LevelData::kMaxRows));
    }
    if (!IsKnownGoal(d.passType)) {
        throw ge::ContentException(ge::Format(
            "{0}: gameinfo/passType is {1}; the goals are {2}, {3} and {4}", name, d.passType,
            PassType::SaveDargon, PassType::ClearAllBubble, PassType::KillBoss));
    }
    if (d.fireBubbleCount < 1 || d.fireBubbleCount > LevelData::kMaxShots) {
        throw ge::ContentException(
            ge::Format("{0}: gameinfo/fasheqiu is {1}; a level has 1 to {2} shots", name,
                       d.fireBubbleCount, LevelData::kMaxShots));
    }
    struct Threshold {
        const char* tag;
        int value;
    };
    // Listed in ascending star order, because the loop compares each entry with the one before it.
    const Threshold stars[] = {
        {"yixing", d.scoreLevel1}, {"erxing", d.scoreLevel2}, {"sanxing", d.scoreLevel3}};
    for (size_t i = 0; i < std::size(stars); ++i) {
        const Threshold& t = stars[i];
        if (t.value < 0 || t.value > LevelData::kMaxStarScore) {
            throw ge::ContentException(
                ge::Format("{0}: gameinfo/{1} is {2}; a star threshold is 0 to {3}", name, t.tag,
                           t.value, LevelData::kMaxStarScore));
        }
        // Equal thresholds pass: 1000, 1000, 3000 is accepted, while 1000, 900 throws at erxing.
        // The i > 0 test keeps the first star from reading before the array.
        if (i > 0 && t.value < stars[i - 1].value) {
            throw ge::ContentException(ge::Format(
                "{0}: gameinfo/{1} is {2}, below gameinfo/{3} ({4}); each star needs at least the "
                "score of the one before",
                name, t.tag, t.value, stars[i - 1].tag, stars[i - 1].value));
        }
    }
}

}  // namespace

std::string LevelData::GetResourcePath(int level) {
    return "LevelData/guanqiaTable_" + std::to_string(level);
}

void LevelData::CheckFitsGrid(int level, const Matrix& matrix, std::string_view what) {
    const std::string name = GetResourcePath(level);
    if (matrix.size() > static_cast<size_t>(kMaxRows)) {
        throw ge::ContentException(ge::Format("{0}: {1} has {2} rows; the board holds {3}", name,
                                              what, matrix.size(), kMaxRows));
    }
    // Rows count from 0 here and in the messages, so the second row of the file is row 1 and odd.
    // Rows shorter than the limit are accepted as they are.
    for (size_t r = 0; r < matrix.size(); ++r) {
        const auto& row = matrix[r];
        if (row.size() > static_cast<size_t>(kMaxColumns)) {
            throw ge::ContentException(ge::Format("{0}: {1} row {2} has {3} cells; a row holds {4}",
                                                  name, what, r, row.size(), kMaxColumns));
        }
        // Odd rows are shifted half a cell and hold 11 cells; a twelfth
        // written as 0 is harmless, anything else would sit off the board.
        if (r % 2 == 1 && row.size() == static_cast<size_t>(kMaxColumns) && row.back() != 0) {
            throw ge::ContentException(
                ge::Format("{0}: {1} row {2} is odd and holds 11 cells, but column 11 is {3}", name,
                           what, r, row.back()));
        }
    }
}

std::shared_ptr<LevelData> LevelData::Parse(int level, std::string_view xml) {
    const std::string name = GetResourcePath(level);
    // Tested ahead of the XML parser so that a blank file is reported as empty rather than as
    // malformed XML.
    if (xml.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw ge::ContentException(name + ": the level file is empty");
    pugi::xml_document doc;
    pugi::xml_node root = ge::ParseXml(doc, xml, name);

    auto data = std::make_shared<LevelData>();
    data->level = level;
    int row = 0;
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string_view tag = child.name();
        if (tag == "guanqiaTable") {
            std::vector<int> bubbles, chains;
            int cell = 0;
            for (pugi::xml_node c : child.children()) {
                // Comments and stray text between cells are skipped without advancing `cell`;
                // otherwise they would shift the columns.
                if (c.type() != pugi::node_element)
                    continue;
                int d = ReadInt(level, c, ge::Format("row {0}, cell {1}", row, cell));
                // Splits the two codes packed in one number: 1305 gives bubble 5 and chain 1300,
                // and a plain 5 gives bubble 5 and chain 0.
                int bubble = d % 100;
                bubbles.push_back(bubble);
                chains.push_back(d - bubble);
                ++cell;
            }
            data->bubbleInfos.push_back(std::move(bubbles));
            data->chainInfos.push_back(std::move(chains));
            ++row;
        } else if (tag == "gameinfo") {
            struct Field {
                const char* tag;
                int* value;
            };
            // Each tag is paired with the address of its field in the new record. A tag that is
            // absent leaves the field at 0, which passes for passType and the stars but makes
            // CheckPlayable refuse fasheqiu.
            const Field fields[] = {{"passType", &data->passType},
                                    {"fasheqiu", &data->fireBubbleCount},
                                    {"yixing", &data->scoreLevel1},
                                    {"erxing", &data->scoreLevel2},
                                    {"sanxing", &data->scoreLevel3}};
            for (const Field& f : fields) {
                if (pugi::xml_node n = child.child(f.tag))
                    *f.value = ReadInt(level, n, std::string("gameinfo/") + f.tag);
            }
        }
    }
    CheckFitsGrid(level, data->bubbleInfos, "the bubble layout");
    // Not redundant with the check above: 1300 in the twelfth cell of an odd row has bubble code
    // 0, which passes there, and only its chain code 1300 is caught here.
    CheckFitsGrid(level, data->chainInfos, "the chain layout");
    CheckPlayable(*data);
    return data;
}

std::shared_ptr<LevelData> LevelData::GetLevelData(int level) {
    auto text = ge::Resources::Load<ge::TextAsset>(GetResourcePath(level));
    if (!text)
        throw ge::ContentException(GetResourcePath(level) + ": no such level file");
    return Parse(level, text->text());
}

// Returns a reference to the shared table, not a copy, so a later save or reset shows through it.
const std::map<int, int>& LevelData::GetAllPassTypes() {
    std::map<int, int>& table = PassTypeTable();
    if (!table.empty())
        return table;
    auto text = ge::Resources::Load<ge::TextAsset>("LevelData/passType");
    // Unlike a level file, a missing or empty table is no error; GetPassType then answers 0 for
    // every level until a load succeeds.
    if (!text || text->text().empty())
        return table;
    pugi::xml_document doc;
    pugi::xml_node root = ge::ParseXml(doc, text->text(), "LevelData/passType");
    // Filled aside so that a failed load leaves the table empty, not half read.
    std::map<int, int> loaded;
    for (pugi::xml_node n : root.children("passType")) {
        // A missing `level` attribute reads as "", so it fails to parse and throws below.
        auto lv = ParseDecimal(n.attribute("level").value());
        auto goal = ParseDecimal(n.text().get());
        if (!lv || !goal) {
            throw ge::FormatException(
                ge::Format("LevelData/passType: entry level='{0}' with goal '{1}' is not a decimal "
                           "integer",
                           n.attribute("level").value(), n.text().get()));
        }
        if (!IsKnownGoal(*goal)) {
            throw ge::ContentException(ge::Format(
                "LevelData/passType: level {0} has goal {1}; the goals are {2}, {3} and {4}", *lv,
                *goal, PassType::SaveDargon, PassType::ClearAllBubble, PassType::KillBoss));
        }
        // emplace keeps the first entry and reports false for a repeated level, which is how
        // duplicates are found.
        if (!loaded.emplace(*lv, *goal).second)
            throw ge::DuplicateKeyException(std::to_string(*lv));
    }
    // Reached only when every entry has passed, so this is the single point where the shared table
    // gets loaded data.
    table = std::move(loaded);
    return table;
}

// May load the table, so it can throw the loader's exceptions as well as return a goal.
int LevelData::GetPassType(int level) {
    const auto& table = GetAllPassTypes();
    auto it = table.find(level);
    return it == table.end() ? 0 : it->second;
}

void LevelData::ResetAllPassTypes() {
    PassTypeTable().clear();
}

std::string LevelData::ToXml(const LevelData& d) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<person>\n";
    // The bubble matrix sets the shape of the output; chain cells outside it are not written.
    for (size_t r = 0; r < d.bubbleInfos.size(); ++r) {
        ge::AppendFormat(out, "  <guanqiaTable id=\"{0}\">", r + 1);
        const auto& bubbles = d.bubbleInfos[r];
        for (size_t c = 0; c < bubbles.size(); ++c) {
            // A record made in code may have fewer chain cells than bubbles, so both indices are
            // tested and a missing chain counts as 0.
            int chain =
                r < d.chainInfos.size() && c < d.chainInfos[r].size() ? d.chainInfos[r][c] : 0;
            // Reverses the split in Parse: chain 1300 and bubble 5 are written as 1305.
            ge::AppendFormat(out, "<cos_{0}>{1}</cos_{0}>", c + 1, chain + bubbles[c]);
        }
        out += "</guanqiaTable>\n";
    }
    ge::AppendFormat(out,
                     "  <gameinfo>\n    <passType>{0}</passType>\n    <fasheqiu>{1}</fasheqiu>\n"
                     "    <yixing>{2}</yixing>\n    <erxing>{3}</erxing>\n"
                     "    <sanxing>{4}</sanxing>\n  </gameinfo>\n</person>\n",
                     d.passType, d.fireBubbleCount, d.scoreLevel1, d.scoreLevel2, d.scoreLevel3);
    return out;
}

std::string LevelData::PassTypesToXml(const std::map<int, int>& passTypes) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<allPassType>\n";
    // The map iterates by ascending level, so the same table gives the same text each time.
    for (auto [level, goal] : passTypes)
        ge::AppendFormat(out, "  <passType level=\"{0}\">{1}</passType>\n", level, goal);
    out += "</allPassType>\n";
    return out;
}

void LevelData::SaveLevelData(const LevelData& levelData, const std::filesystem::path& folder) {
    // The editor must not write a table that lost every other level because
    // it was never read.
    GetAllPassTypes();
    // Adds the level or replaces its goal, and runs only after the load above succeeded; if that
    // throws, neither the table nor any file has changed.
    PassTypeTable()[levelData.level] = levelData.passType;
    SaveAllPassTypes(folder);
    StringToFile(ToXml(levelData),
                 (folder / ("guanqiaTable_" + std::to_string(levelData.level) + ".xml")).string());
}

// Writes the table as it stands in memory without loading it. A caller that wants the shipped
// goals kept calls GetAllPassTypes first, as SaveLevelData does.
void LevelData::SaveAllPassTypes(const std::filesystem::path& folder) {
    StringToFile(PassTypesToXml(PassTypeTable()), (folder / "passType.xml").string());
}

void LevelData::StringToFile(const std::string& content, const std::string& filename) {
    if (filename.empty())
        throw ge::ArgumentException("filename Can not be null or Empty!");
    // Binary mode keeps "\n" from becoming "\r\n" on Windows, and trunc drops the old content so a
    // shorter text leaves no tail. The folder must already exist, as ofstream creates none.
    std::ofstream out(filename, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(content.data(), static_cast<std::streamsize>(content.size())))
        throw ge::ContentException(filename + ": cannot write");
}

std::string LevelData::FileToString(const std::string& filename) {
    if (filename.empty())
        throw ge::ArgumentException("filename Can not be null or Empty!");
    std::ifstream in(filename, std::ios::binary);
    if (!in)
        throw ge::ContentException(filename + ": cannot read");
    // Stream-buffer iterators copy each byte, blanks and line ends included, where formatted
    // reading with >> would skip them.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace RareDaros::Quillory::Common
