// Addresses handed to the desktop's opener: only web and mail addresses,
// each as one argument of a program started without a shell.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "gameengine/core/url_opener.h"
#include "gameengine/testing/testing.h"

namespace {

// The environment variable QL_URL_OPENER points UrlOpener at a small shell script that appends its
// argument count and its first argument to a file, so the test sees what a started program
// receives. Each address in the table is opened and the return value checked, while expected
// counts the ones that should go out. The file is then polled until that many lines are there, and
// its text is compared.
TEST(UrlOpener, OnlyWebAndMailAddressesGoOutAsOneArgument) {
    ge::testing::World world;
    const auto out = world.folder() / "opened.txt";
    const auto script = world.folder() / "opener.sh";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << out.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("QL_URL_OPENER", script.c_str(), 1);

    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/rate?id=1&x=2", true},
        {"http://example.org", true},
        {"mailto:help@example.org?subject=Hi", true},
        {"https://example.org/$(id);`id`&x", true},  // one argument, no shell
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--help", false},
        {"-https://example.org", false},
        {"", false},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ge::UrlOpener::Open(c.url), c.opened);
        expected += c.opened ? 1 : 0;
    }
    unsetenv("QL_URL_OPENER");

    std::string lines;
    // Open may return before the script has written its line, so the file is read afresh every 20
    // ms, for about 4 seconds at most. The table has four addresses that go out, so the loop ends
    // at four lines.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        lines = text.str();
        if (std::count(lines.begin(), lines.end(), '\n') >= expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), expected) << lines;
    // The leading 1 is the script's argument count, and the unexpanded $(id) shows that no shell
    // has read the address on its way.
    EXPECT_NE(lines.find("1|https://example.org/$(id);`id`&x"), std::string::npos) << lines;
    EXPECT_NE(lines.find("1|mailto:help@example.org?subject=Hi"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("passwd"), std::string::npos);
}

}  // namespace
