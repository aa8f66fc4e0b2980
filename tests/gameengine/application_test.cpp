// Application folders, the device identifier, the system language and the
// frame clocks.

#include <gtest/gtest.h>

#include <cstdlib>

#include "gameengine/core/api.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/testing/testing.h"

namespace {

// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    // A null value removes the variable for the scope. The old value is copied because setenv may
    // invalidate the pointer that getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back the earlier value, or removes the variable if there was none.
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Kept as a pointer, so the name must outlive this object; string literals do.
    const char* name_;
    std::string old_;
    // Tells a variable that was set to an empty text from one that was not set at all.
    bool had_ = false;
};

TEST(Application, DeviceIdentifierPersistsAcrossRuns) {
    ge::testing::TempFolder folder;
    ge::RuntimeConfig config;
    config.contentDir = folder.path();
    config.persistentDataPath = folder.path() / "data";
    std::string first;
    {
        // The block ends the first runtime before the second one starts, so the identifier can
        // carry over only through the shared data folder.
        ge::Runtime rt(config);
        first = ge::SystemInfo::deviceUniqueIdentifier();
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(ge::SystemInfo::deviceUniqueIdentifier(), first);
    }
    {
        ge::Runtime rt(config);
        EXPECT_EQ(ge::SystemInfo::deviceUniqueIdentifier(), first);
        EXPECT_EQ(ge::Application::persistentDataPath(), (folder.path() / "data").string());
        EXPECT_EQ(ge::Application::streamingAssetsPath(),
                  (folder.path() / "StreamingAssets").string());
    }
}

TEST(Application, FoldersFollowXdg) {
    ge::testing::TempFolder folder;
    // Both variables are set before the runtime is made, because the config gives no data path and
    // the folders then come from the environment.
    ScopedEnv data("XDG_DATA_HOME", (folder.path() / "xdata").c_str());
    ScopedEnv cache("XDG_CACHE_HOME", (folder.path() / "xcache").c_str());
    ge::RuntimeConfig config;
    config.contentDir = folder.path();
    ge::Runtime rt(config);
    EXPECT_EQ(rt.persistentDataPath(), folder.path() / "xdata" / "RareDaros" / "Quillory");
    EXPECT_EQ(rt.temporaryCachePath(), folder.path() / "xcache" / "RareDaros" / "Quillory");
    EXPECT_TRUE(std::filesystem::is_directory(rt.persistentDataPath()));
}

TEST(Application, SystemLanguageFromLocale) {
    struct Case {
        const char* lcAll;
        const char* lang;
        ge::SystemLanguage expected;
    };
    // The encoding and the "@" part do not matter, but the region does for Chinese. A language
    // that is not known gives Unknown, while the plain "C" locale counts as English.
    const Case cases[] = {
        {nullptr, "zh_CN.UTF-8", ge::SystemLanguage::ChineseSimplified},
        {nullptr, "zh_TW.UTF-8", ge::SystemLanguage::ChineseTraditional},
        {"en_GB.UTF-8", "zh_CN.UTF-8", ge::SystemLanguage::English},  // LC_ALL wins
        {nullptr, "C", ge::SystemLanguage::English},
        {nullptr, "de_DE@euro", ge::SystemLanguage::German},
        {nullptr, "xx_YY", ge::SystemLanguage::Unknown},
    };
    ge::testing::World world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        ScopedEnv all("LC_ALL", c.lcAll);
        // Cleared so that a value from the machine running the test cannot take the place of LANG.
        // The world is made once, before the loop, so the language has to be read anew on each
        // call.
        ScopedEnv msgs("LC_MESSAGES", nullptr);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(ge::Application::systemLanguage(), c.expected);
    }
}

TEST(Application, ClocksAtFixedFrameTime) {
    ge::testing::World world;
    ge::Time::SetTimeScale(0.5f);
    // Sixty frames of 1/60 s make one second unscaled and, at half scale, 0.5 s scaled. The sums
    // are compared with a tolerance because rounding adds up over the frames.
    world.Step(60);
    EXPECT_EQ(ge::Time::frameCount(), 60);
    EXPECT_NEAR(ge::Time::unscaledTime(), 1.0, 1e-4);
    EXPECT_NEAR(ge::Time::time(), 0.5, 1e-4);
    EXPECT_FLOAT_EQ(ge::Time::deltaTime(), 0.5f / 60);
    EXPECT_FLOAT_EQ(ge::Time::unscaledDeltaTime(), 1.0f / 60);
}

TEST(Application, PlayerPrefsUseThePersistentFolder) {
    ge::testing::World world;
    ge::PlayerPrefs::SetInt("KEY_USERINFO_COIN", 120);
    EXPECT_EQ(ge::PlayerPrefs::GetInt("KEY_USERINFO_COIN"), 120);
    // The file must exist after a plain set and get, with no explicit save.
    EXPECT_TRUE(std::filesystem::exists(world.runtime().persistentDataPath() / "prefs.sqlite3"));
}

}  // namespace
