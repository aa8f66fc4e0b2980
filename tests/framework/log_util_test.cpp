// Line formats and switches of the framework's loggers.

#include <gtest/gtest.h>

#include "framework/core/engine.h"
#include "framework/log/log_util.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/log.h"

namespace {

using PirnEngine::Logger;
using PirnEngine::LogUtil;

// Checks the exact text, level and switches of the tagged and untagged loggers and of the static
// helpers. The fixture captures log entries while stderr output is off, and each test compares the
// captured lines. Where a line carries the time, the clock is pinned with a scoped value so the
// expected text can be written out in full. The global log switch is shared by the whole program,
// so it is turned back on after each test.
class Logging : public ::testing::Test {
protected:
    void SetUp() override { ge::Log::SetStderr(false); }
    void TearDown() override {
        // Runs even when a test stops early, so a test that switched logging off cannot silence
        // the ones after it.
        ge::Log::SetEnabled(true);
        ge::Log::SetStderr(true);
    }
    ge::LogCapture capture;
};

TEST_F(Logging, TaggedAndUntaggedLinesCarryTheTwelveHourTime) {
    struct Case {
        const char* name;
        ge::DateTime now;
        std::function<void()> write;
        ge::LogLevel level;
        const char* line;
    };
    // Hours are on a twelve-hour clock without a morning or afternoon mark: 14 becomes 02, while
    // both 0 and 12 become 12. The cases without arguments show the untagged format, which has no
    // color wrapper.
    const Case cases[] = {
        {"engine logger, afternoon", ge::DateTime(2024, 3, 1, 14, 5, 9),
         [] {
             PirnEngine::Engine::mLogger().LogWarningFormat("Dispose {0} Executors success!", 2);
         },
         ge::LogLevel::Warning,
         "<color=#B23AEE>02/05/09 -- Engine => Dispose 2 Executors success!</color>"},
        {"untagged, morning", ge::DateTime(2024, 3, 1, 9, 30, 0), [] { Logger().Log("x"); },
         ge::LogLevel::Info, "09/30/00 -- x"},
        {"noon is 12", ge::DateTime(2024, 3, 1, 12, 0, 1), [] { Logger().LogError("e"); },
         ge::LogLevel::Error, "12/00/01 -- e"},
        {"network tag", ge::DateTime(2024, 3, 1, 0, 7, 7),
         [] { Logger("Network", "#F0F8FF", "hh/mm/ss").Log("up"); }, ge::LogLevel::Info,
         "<color=#F0F8FF>12/07/07 -- Network => up</color>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        // Must be in force before the write, since the logger reads the time as it builds the
        // line.
        ge::ScopedNow now(c.now);
        c.write();
        auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, c.level);
        EXPECT_EQ(entries[0].text, c.line);
    }
}

// The tag and color are already in the stored format; only the time {0} and the message {1} are
// filled in for each line.
TEST_F(Logging, TaggedFormatIsBuiltOnce) {
    EXPECT_EQ(Logger("Engine", "#B23AEE", "hh/mm/ss").format(),
              "<color=#B23AEE>{0} -- Engine => {1}</color>");
    EXPECT_EQ(Logger().format(), "{0} -- {1}");
}

TEST_F(Logging, GlobalSwitchOffSilencesTaggedLoggersAndTheirGuards) {
    Logger logger("T", "#000000", "hh/mm/ss");
    // The logger's own switch is not touched, so the silence and the quiet guards below come from
    // the global one alone.
    ge::Log::SetEnabled(false);
    logger.Log("quiet");
    logger.LogErrorFormat("{0}", 1);
    EXPECT_NO_THROW(logger.ThrowIsNull(nullptr));
    EXPECT_NO_THROW(logger.ThrowIsNullOrEmpty(""));
    // The plain guards do not depend on any switch.
    try {
        LogUtil::ThrowIsNull(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const ge::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "value is null or empty!");
    }
    EXPECT_THROW(LogUtil::ThrowIsNullOrEmpty(""), ge::ArgumentException);
    // Nothing is written after this, so the empty capture still speaks for the two calls made
    // while logging was off.
    ge::Log::SetEnabled(true);
    EXPECT_TRUE(capture.entries().empty());
}

TEST_F(Logging, GuardsRaiseTheDecoratedLineWhileOn) {
    // 23:59:58 becomes 11/59/58 in every decorated text below.
    ge::ScopedNow now(ge::DateTime(2024, 3, 1, 23, 59, 58));
    Logger logger("T", "#000000", "hh/mm/ss");
    try {
        logger.ThrowIsNullOrEmpty("");
        ADD_FAILURE() << "no error";
    } catch (const ge::SystemException& e) {
        EXPECT_STREQ(e.what(),
                     "<color=#000000>11/59/58 -- T => string value is null or empty!</color>");
    }
    int x = 0;
    EXPECT_NO_THROW(logger.ThrowIsNull(&x));
    EXPECT_NO_THROW(logger.ThrowIsNullOrEmpty("text"));
    // The logger's own switch is enough to quiet its guards, even with global logging on.
    logger.logEnabled = false;
    EXPECT_NO_THROW(logger.ThrowIsNull(nullptr, "custom"));
    // ThrowException only builds the error.
    EXPECT_STREQ(logger.ThrowException("m").what(), "<color=#000000>11/59/58 -- T => m</color>");
}

TEST_F(Logging, LogUtilWritesMessagesUnchangedAtTheirLevel) {
    LogUtil::Log("plain");
    LogUtil::LogWarningFormat("{0}-{1}", "a", 2);
    // An empty message is still an entry of its own, which is why three are expected.
    LogUtil::LogError("");
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, ge::LogLevel::Info);
    EXPECT_EQ(entries[0].text, "plain");
    EXPECT_EQ(entries[1].level, ge::LogLevel::Warning);
    EXPECT_EQ(entries[1].text, "a-2");
    EXPECT_EQ(entries[2].level, ge::LogLevel::Error);
    EXPECT_EQ(entries[2].text, "");
}

}  // namespace
