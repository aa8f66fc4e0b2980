#pragma once
// LevelData: the table of one level (layout of bubbles and chains, goal,
// shots, star thresholds) and the reader of the shipped level texts.
//
// Level file, resource "LevelData/guanqiaTable_{n}" (n = 1..260), XML: any
// root; each child `guanqiaTable` is a board row from the top, each of its
// children one cell from the left (tags and the row `id` are not read); a
// cell's text d holds bubble code d % 100 and chain code d - d % 100. One
// child `gameinfo` holds `passType`, `fasheqiu` (shots), `yixing`,
// `erxing`, `sanxing` (star thresholds); a missing one reads as 0.
//
// Pass-type table, resource "LevelData/passType": children `passType` of
// the root, attribute `level`, the goal code as text (a PassType code, else
// ge::ContentException naming the level).
//
// Level files are input. GetLevelData refuses, with an exception whose
// message starts with the level's resource path, a missing or empty file, a
// text that is not XML, a value that is not a decimal integer
// (ge::FormatException), a layout that does not fit the board's grid (more
// than 100 rows, more than 12 cells in a row, or a non-empty cell at column
// 11 of an odd row, which has 11 cells), and a level the game cannot play
// (ge::ContentException naming the field): no rows, a goal that is not a
// PassType code, fewer than 1 or more than kMaxShots shots, a star threshold
// below 0 or above kMaxStarScore, or a threshold below the one before it.
// No partial record is returned.
//
// Main thread only (the pass-type table is a static cache, read through
// ge::Resources of the current runtime).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace RareDaros::Quillory::Common {

class LevelData {
public:
    using Matrix = std::vector<std::vector<int>>;

    // The board's grid: rows, and cells of an even row (odd rows hold 11).
    static constexpr int kMaxRows = 100;
    static constexpr int kMaxColumns = 12;
    // The most shots a level may give and the highest star threshold: values
    // beyond them are a broken file rather than a level design, and keep the
    // game's counts and score sums far from overflowing.
    static constexpr int kMaxShots = 999;
    static constexpr int kMaxStarScore = 10'000'000;

    // Rows from the top; both matrices always have the same shape.
    Matrix bubbleInfos;
    Matrix chainInfos;
    int level = 0;
    int passType = 0;
    int fireBubbleCount = 0;
    int scoreLevel1 = 0;
    int scoreLevel2 = 0;
    int scoreLevel3 = 0;

    // "LevelData/guanqiaTable_{level}".
    static std::string GetResourcePath(int level);

    // Loads and parses the level's file (see the header comment for what is
    // refused). A new record each call; files are read again every time.
    static std::shared_ptr<LevelData> GetLevelData(int level);
    // The same from a text already read; `level` names it in errors.
    static std::shared_ptr<LevelData> Parse(int level, std::string_view xml);
    // Throws ge::ContentException naming the level when the matrices do not
    // fit the board's grid (the rule above); the board checks records made
    // in code with it too.
    static void CheckFitsGrid(int level, const Matrix& matrix, std::string_view what);

    // The goal of `level` from the pass-type table, 0 (SaveDargon) when the
    // table does not list it.
    static int GetPassType(int level);
    // The table, loaded once: while it is empty, each call tries the
    // resource again. A missing resource leaves it empty; a level listed
    // twice throws ge::DuplicateKeyException and leaves it empty.
    static const std::map<int, int>& GetAllPassTypes();
    // Forgets the loaded table (a test, or a new runtime with other content).
    static void ResetAllPassTypes();

    // ---- editor-side writers; no game module calls them.
    // The level file text: root `person`, rows `guanqiaTable id="{row from
    // 1}"` with cells `cos_{cell from 1}` (text chain + bubble), then
    // `gameinfo`. One row per line.
    static std::string ToXml(const LevelData& levelData);
    // The pass-type table text: root `allPassType`, one `passType` per entry
    // in level order.
    static std::string PassTypesToXml(const std::map<int, int>& passTypes);
    // Sets the level's goal in the table (loading it first when it is still
    // empty), writes the table as "passType.xml", then the level as
    // "guanqiaTable_{level}.xml", into `folder`.
    static void SaveLevelData(const LevelData& levelData, const std::filesystem::path& folder);
    static void SaveAllPassTypes(const std::filesystem::path& folder);
    // UTF-8 bytes to a file, created or replaced; the whole file as text. An
    // empty name throws ge::ArgumentException "filename Can not be null or
    // Empty!"; a file that cannot be written or read throws
    // ge::ContentException naming it.
    static void StringToFile(const std::string& content, const std::string& filename);
    static std::string FileToString(const std::string& filename);
};

}  // namespace RareDaros::Quillory::Common
