// The shipped start-up reaches the start module, which signs the device in
// through the analytics bridge.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"

namespace {

TEST(Login, ShippedStartUpWakesLoginAndRecordsTheSignIn) {
    ge::testing::WorldOptions o;
    o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
    ge::testing::World world(o);
    world.runtime().LoadScene("Enter");
    ASSERT_TRUE(world.StepUntil([&] { return world.log().Contains("Login: woken"); }, 600));
    EXPECT_FALSE(world.log().Contains("LoginModule is not exists"));
    std::ifstream in(world.runtime().persistentDataPath() / "analytics.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(ge::SystemInfo::deviceUniqueIdentifier()), std::string::npos)
        << text.str();
}

}  // namespace
