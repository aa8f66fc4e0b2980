// Level files and the pass-type table: what is read, and what is refused.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/common/level_data.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/testing/testing.h"

namespace {

using RareDaros::Quillory::Common::LevelData;

// Builds one row with its cells numbered from 1, so the list 5, 7 gives cos_1 holding 5 and cos_2
// holding 7. An empty list gives a row without cells.
std::string Row(std::initializer_list<int> cells) {
    std::string s = "<guanqiaTable id=\"x\">";
    int i = 1;
    for (int c : cells)
        s += ge::Format("<cos_{0}>{1}</cos_{0}>", i++, c);
    return s + "</guanqiaTable>";
}

// The info text goes in as it is, so a test can leave fields out or spoil them.
std::string Level(const std::string& rows, const std::string& info) {
    return "<person>" + rows + "<gameinfo>" + info + "</gameinfo></person>";
}

// The least a level needs to be playable besides its rows.
const std::string kShots = "<fasheqiu>30</fasheqiu>";

// The pass-type table is static and kept once loaded, so it is dropped before and after each test;
// otherwise one test's table would answer for the next. The world supplies the content folder that
// WriteContent fills.
class LevelDataTest : public ::testing::Test {
protected:
    void SetUp() override { LevelData::ResetAllPassTypes(); }
    void TearDown() override { LevelData::ResetAllPassTypes(); }
    ge::testing::World world;
};

TEST_F(LevelDataTest, CellValuesSplitIntoBubbleAndChainCodes) {
    struct Case {
        int value, bubble, chain;
    };
    // The last two digits are the bubble and the full hundreds the chain, so the two add up to the
    // cell value: 1303 gives 3 and 1300, 2900 gives 0 and 2900. The negative -5 stays whole, with
    // no chain.
    const Case cases[] = {{2900, 0, 2900}, {22, 22, 0},      {1303, 3, 1300},
                          {0, 0, 0},       {2123, 23, 2100}, {-5, -5, 0}};
    for (const Case& c : cases) {
        auto d = LevelData::Parse(7, Level(Row({c.value}), kShots));
        ASSERT_EQ(d->bubbleInfos.size(), 1u);
        EXPECT_EQ(d->bubbleInfos[0][0], c.bubble) << c.value;
        EXPECT_EQ(d->chainInfos[0][0], c.chain) << c.value;
    }
}

TEST_F(LevelDataTest, RowsKeepTheirOwnLengthAndTheGameInfoIsRead) {
    // This file uses what the reader tolerates: unknown elements among the rows and in the game
    // info are skipped, spaces around a number and a leading plus are accepted, and a row without
    // cells stays as an empty row, so the rows keep their index.
    world.WriteContent("Resources/LevelData/guanqiaTable_3.xml",
                       Level(Row({1, 2, 3}) + "<other/>" + Row({4}) + Row({}),
                             "<passType>2</passType><fasheqiu> 31 </fasheqiu><yixing>100"
                             "</yixing><erxing>+200</erxing><sanxing>300</sanxing><x>9</x>"));
    auto d = LevelData::GetLevelData(3);
    EXPECT_EQ(d->level, 3);
    // Rows are not padded to a common width, and the chain matrix has the same shape as the bubble
    // one, so an index valid in one is valid in the other.
    EXPECT_EQ(d->bubbleInfos, (LevelData::Matrix{{1, 2, 3}, {4}, {}}));
    EXPECT_EQ(d->chainInfos, (LevelData::Matrix{{0, 0, 0}, {0}, {}}));
    EXPECT_EQ(d->passType, 2);
    EXPECT_EQ(d->fireBubbleCount, 31);
    EXPECT_EQ(d->scoreLevel1, 100);
    EXPECT_EQ(d->scoreLevel2, 200);
    EXPECT_EQ(d->scoreLevel3, 300);

    // Star thresholds left out read as 0, which any score reaches.
    auto noStars = LevelData::Parse(4, Level(Row({1}), "<passType>1</passType>" + kShots));
    EXPECT_EQ(noStars->passType, 1);
    EXPECT_EQ(noStars->fireBubbleCount, 30);
    EXPECT_EQ(noStars->scoreLevel1 + noStars->scoreLevel2 + noStars->scoreLevel3, 0);
}

TEST_F(LevelDataTest, LevelsTheGameCannotPlayAreRefusedNamingTheLevelAndTheField) {
    const std::string rows = Row({1, 2}) + Row({3});
    // The values are strings so that the limits of int can be spelled out as file text.
    auto info = [](const std::string& goal, const std::string& shots, const std::string& one,
                   const std::string& two, const std::string& three) {
        return "<passType>" + goal + "</passType><fasheqiu>" + shots + "</fasheqiu><yixing>" + one +
               "</yixing><erxing>" + two + "</erxing><sanxing>" + three + "</sanxing>";
    };
    struct Case {
        std::string text;
        const char* message;  // empty: accepted
    };
    // Limits are inclusive: 1 and 999 shots and thresholds of 0 and 10000000 pass, as do equal
    // neighbours such as 100, 100. The largest and smallest int are valid numbers, so it is the
    // range check that refuses them. The bare person element has no shots either, yet its message
    // is about the rows, so that check comes first.
    const Case cases[] = {
        // The edges of what is playable.
        {Level(rows, info("0", "1", "0", "0", "0")), ""},
        {Level(rows, info("2", "999", "0", "10000000", "10000000")), ""},
        {Level(rows, info("1", "25", "100", "100", "200")), ""},
        // The goal.
        {Level(rows, info("3", "25", "1", "2", "3")),
         "LevelData/guanqiaTable_6: gameinfo/passType is 3; the goals are 0, 1 and 2"},
        {Level(rows, info("-1", "25", "1", "2", "3")),
         "LevelData/guanqiaTable_6: gameinfo/passType is -1; the goals are 0, 1 and 2"},
        {Level(rows, info("2147483647", "25", "1", "2", "3")),
         "LevelData/guanqiaTable_6: gameinfo/passType is 2147483647; the goals are 0, 1 and 2"},
        // The shots; a file that leaves them out has none.
        {Level(rows, "<passType>1</passType>"),
         "LevelData/guanqiaTable_6: gameinfo/fasheqiu is 0; a level has 1 to 999 shots"},
        {Level(rows, info("1", "1000", "1", "2", "3")),
         "LevelData/guanqiaTable_6: gameinfo/fasheqiu is 1000; a level has 1 to 999 shots"},
        {Level(rows, info("1", "-2147483648", "1", "2", "3")),
         "LevelData/guanqiaTable_6: gameinfo/fasheqiu is -2147483648; a level has 1 to 999 "
         "shots"},
        {Level(rows, info("1", "2147483647", "1", "2", "3")),
         "LevelData/guanqiaTable_6: gameinfo/fasheqiu is 2147483647; a level has 1 to 999 shots"},
        // The star thresholds, each in range and none below the one before.
        {Level(rows, info("1", "25", "-1", "2", "3")),
         "LevelData/guanqiaTable_6: gameinfo/yixing is -1; a star threshold is 0 to 10000000"},
        {Level(rows, info("1", "25", "1", "-2147483648", "3")),
         "LevelData/guanqiaTable_6: gameinfo/erxing is -2147483648; a star threshold is 0 to "
         "10000000"},
        {Level(rows, info("1", "25", "1", "2", "2147483647")),
         "LevelData/guanqiaTable_6: gameinfo/sanxing is 2147483647; a star threshold is 0 to "
         "10000000"},
        {Level(rows, info("1", "25", "500", "400", "600")),
         "LevelData/guanqiaTable_6: gameinfo/erxing is 400, below gameinfo/yixing (500); each "
         "star needs at least the score of the one before"},
        {Level(rows, info("1", "25", "100", "400", "300")),
         "LevelData/guanqiaTable_6: gameinfo/sanxing is 300, below gameinfo/erxing (400); each "
         "star needs at least the score of the one before"},
        // The rows.
        {"<person/>", "LevelData/guanqiaTable_6: the level has no rows; a level has 1 to 100"},
        {Level("", info("1", "25", "1", "2", "3")),
         "LevelData/guanqiaTable_6: the level has no rows; a level has 1 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (!*c.message) {
            EXPECT_NO_THROW(LevelData::Parse(6, c.text));
            continue;
        }
        // Another exception type would escape this catch and fail the test, so both the type and
        // the whole text are fixed here.
        try {
            LevelData::Parse(6, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const ge::ContentException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(LevelDataTest, LayoutsThatDoNotFitTheGridAreRefusedNamingTheLevel) {
    // One row too many, each short enough to fit, so nothing but the row count can be refused.
    std::string hundredOne;
    for (int r = 0; r < 101; ++r)
        hundredOne += Row({1});
    std::string hundred;
    // Full rows in the grid's pattern, 12 cells in even rows and 11 in odd ones counted from 0,
    // make the largest layout that is accepted.
    for (int r = 0; r < 100; ++r)
        hundred += Row(r % 2 ? std::initializer_list<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}
                             : std::initializer_list<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    struct Case {
        std::string rows;
        const char* message;  // empty: accepted
    };
    // Rows and columns count from 0, so column 11 is the twelfth cell, which an odd row lacks. The
    // 1400 splits into bubble 0 and chain 1400: the bubble layout passes and the chain layout is
    // the one named.
    const Case cases[] = {
        {hundred, ""},
        {hundredOne,
         "LevelData/guanqiaTable_42: the bubble layout has 101 rows; the board holds 100"},
        {Row({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
         "LevelData/guanqiaTable_42: the bubble layout row 0 has 13 cells; a row holds 12"},
        {Row({1}) + Row({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}),
         "LevelData/guanqiaTable_42: the bubble layout row 1 is odd and holds 11 cells, but "
         "column 11 is 4"},
        {Row({1}) + Row({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1400}),
         "LevelData/guanqiaTable_42: the chain layout row 1 is odd and holds 11 cells, but "
         "column 11 is 1400"},
        // A twelfth cell written empty in an odd row is harmless.
        {Row({1}) + Row({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), ""},
    };
    for (const Case& c : cases) {
        if (!*c.message) {
            EXPECT_NO_THROW(LevelData::Parse(42, Level(c.rows, kShots)));
            continue;
        }
        try {
            LevelData::Parse(42, Level(c.rows, kShots));
            ADD_FAILURE() << c.message;
        } catch (const ge::ContentException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(LevelDataTest, BadTextsAndMissingFilesGiveErrorsNamingTheLevel) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Positions count from 0 while the cos names count from 1, so cos_2 in the second row is row
    // 1, cell 1. A number too big for int is reported like malformed text instead of wrapping.
    // None of these levels has valid shots, so the numbers are read before the playability checks.
    const Case cases[] = {
        {Level(Row({1}) + "<guanqiaTable><cos_1>1</cos_1><cos_2>x1</cos_2></guanqiaTable>", ""),
         "LevelData/guanqiaTable_9: row 1, cell 1: 'x1' is not a decimal integer"},
        {Level(Row({1}), "<fasheqiu>3.5</fasheqiu>"),
         "LevelData/guanqiaTable_9: gameinfo/fasheqiu: '3.5' is not a decimal integer"},
        {Level(Row({1}), "<yixing></yixing>"),
         "LevelData/guanqiaTable_9: gameinfo/yixing: '' is not a decimal integer"},
        {Level("<guanqiaTable><cos_1>99999999999</cos_1></guanqiaTable>", ""),
         "LevelData/guanqiaTable_9: row 0, cell 0: '99999999999' is not a decimal integer"},
    };
    for (const Case& c : cases) {
        try {
            LevelData::Parse(9, c.text);
            ADD_FAILURE() << c.message;
        } catch (const ge::FormatException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The inner handler checks the text and throws again, so that the outer macro can check the
    // type. The input is 22 characters long, so 1:22 points at its end, where the closing tags are
    // missing.
    EXPECT_THROW(
        {
            try {
                LevelData::Parse(9, "<person><guanqiaTable>");
            } catch (const ge::ContentException& e) {
                EXPECT_NE(std::string(e.what()).find("LevelData/guanqiaTable_9:1:22: XML error"),
                          std::string::npos);
                throw;
            }
        },
        ge::ContentException);

    // Missing and empty files are errors too, not an empty board.
    world.WriteContent("Resources/LevelData/guanqiaTable_2.xml", "  \n");
    // Level 1 was not written at all, and level 2 holds just blanks and a line break; the two get
    // different messages.
    try {
        LevelData::GetLevelData(1);
        ADD_FAILURE();
    } catch (const ge::ContentException& e) {
        EXPECT_STREQ(e.what(), "LevelData/guanqiaTable_1: no such level file");
    }
    try {
        LevelData::GetLevelData(2);
        ADD_FAILURE();
    } catch (const ge::ContentException& e) {
        EXPECT_STREQ(e.what(), "LevelData/guanqiaTable_2: the level file is empty");
    }
}

TEST_F(LevelDataTest, PassTypesAreReadOnceAndUnlistedLevelsReadAsDragons) {
    world.WriteContent("Resources/LevelData/passType.xml",
                       "<allPassType><passType level=\"1\">1</passType><note/>"
                       "<passType level=\"2\">2</passType></allPassType>");
    // The level file's own goal plays no part in the table.
    world.WriteContent("Resources/LevelData/guanqiaTable_3.xml",
                       Level(Row({1}), "<passType>2</passType>" + kShots));
    // This first lookup loads the table. Level 3 is not listed and reads as 0, even though its own
    // file says 2.
    EXPECT_EQ(LevelData::GetPassType(1), 1);
    EXPECT_EQ(LevelData::GetPassType(2), 2);
    EXPECT_EQ(LevelData::GetPassType(3), 0);
    EXPECT_EQ(LevelData::GetLevelData(3)->passType, 2);
    // Loaded once: a changed file is not read again.
    world.WriteContent("Resources/LevelData/passType.xml",
                       "<allPassType><passType level=\"1\">0</passType></allPassType>");
    // The rewritten file would give 0 here. The size check shows that asking for level 3 added no
    // entry.
    EXPECT_EQ(LevelData::GetPassType(1), 1);
    EXPECT_EQ(LevelData::GetAllPassTypes().size(), 2u);
}

TEST_F(LevelDataTest, AMissingTableReadsAsEmptyAndADuplicateLevelFails) {
    // With no file the table is empty, and that result is not kept: the file written next is read
    // without a reset in between.
    EXPECT_TRUE(LevelData::GetAllPassTypes().empty());
    EXPECT_EQ(LevelData::GetPassType(5), 0);
    world.WriteContent("Resources/LevelData/passType.xml",
                       "<allPassType><passType level=\"4\">1</passType>"
                       "<passType level=\"4\">2</passType></allPassType>");
    EXPECT_THROW(LevelData::GetAllPassTypes(), ge::DuplicateKeyException);
    // Nothing half read stays behind.
    LevelData::ResetAllPassTypes();
    world.WriteContent("Resources/LevelData/passType.xml",
                       "<allPassType><passType level=\"4\">1</passType></allPassType>");
    EXPECT_EQ(LevelData::GetPassType(4), 1);

    // A goal the game does not know is refused the same way.
    LevelData::ResetAllPassTypes();
    world.WriteContent("Resources/LevelData/passType.xml",
                       "<allPassType><passType level=\"4\">1</passType>"
                       "<passType level=\"5\">2147483647</passType></allPassType>");
    // Level 4 is valid and comes first, and still the whole load is refused because of level 5.
    try {
        LevelData::GetAllPassTypes();
        ADD_FAILURE() << "accepted";
    } catch (const ge::ContentException& e) {
        EXPECT_STREQ(e.what(),
                     "LevelData/passType: level 5 has goal 2147483647; the goals are 0, 1 and 2");
    }
}

TEST_F(LevelDataTest, TheEditorWritesWhatTheReaderReads) {
    world.WriteContent("Resources/LevelData/passType.xml",
                       "<allPassType><passType level=\"1\">1</passType>"
                       "<passType level=\"8\">0</passType></allPassType>");
    // Level 8 has goal 0 in the table and 2 here, so the save has to change that entry while level
    // 1 keeps its own.
    LevelData d;
    d.level = 8;
    d.passType = 2;
    d.fireBubbleCount = 27;
    d.scoreLevel1 = 1000;
    d.scoreLevel2 = 2000;
    d.scoreLevel3 = 3500;
    // The writer adds the two matrices cell by cell: 3 with chain 1300 becomes 1303, and 0 with
    // 2100 becomes 2100.
    d.bubbleInfos = {{1, 0, 27}, {22, 3}};
    d.chainInfos = {{0, 2100, 0}, {0, 1300}};
    const auto folder = world.folder() / "editor";
    std::filesystem::create_directories(folder);
    LevelData::SaveLevelData(d, folder);

    const std::string text = LevelData::FileToString((folder / "guanqiaTable_8.xml").string());
    // Row ids and cell names count from 1 in the file, though the matrices count from 0.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<person>\n"
              "  <guanqiaTable id=\"1\"><cos_1>1</cos_1><cos_2>2100</cos_2><cos_3>27</cos_3>"
              "</guanqiaTable>\n"
              "  <guanqiaTable id=\"2\"><cos_1>22</cos_1><cos_2>1303</cos_2></guanqiaTable>\n"
              "  <gameinfo>\n    <passType>2</passType>\n    <fasheqiu>27</fasheqiu>\n"
              "    <yixing>1000</yixing>\n    <erxing>2000</erxing>\n"
              "    <sanxing>3500</sanxing>\n  </gameinfo>\n</person>\n");
    // Reading the text back splits the sums again and must give the matrices that went in.
    auto back = LevelData::Parse(8, text);
    EXPECT_EQ(back->bubbleInfos, d.bubbleInfos);
    EXPECT_EQ(back->chainInfos, d.chainInfos);
    EXPECT_EQ(back->scoreLevel3, 3500);
    // The table keeps the other levels and takes the new goal.
    EXPECT_EQ(LevelData::FileToString((folder / "passType.xml").string()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<allPassType>\n"
              "  <passType level=\"1\">1</passType>\n  <passType level=\"8\">2</passType>\n"
              "</allPassType>\n");

    // The content comes first and the file name second, so it is the empty name that is refused.
    // Reading refuses an empty name in the same way, while a name with no file behind it is a
    // content error.
    EXPECT_THROW(LevelData::StringToFile("x", ""), ge::ArgumentException);
    try {
        LevelData::FileToString("");
        ADD_FAILURE();
    } catch (const ge::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "filename Can not be null or Empty!");
    }
    EXPECT_THROW(LevelData::FileToString((folder / "none.xml").string()), ge::ContentException);
}

}  // namespace
