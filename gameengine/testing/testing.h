#pragma once
// In-process test driving: a runtime with its own temporary folders and a
// fixed frame time, frames stepped on demand, and the engine log captured.
//
//   ge::testing::World world;             // empty content in a temp folder
//   world.WriteContent("Scenes/Enter.scene.xml", "...");
//   world.runtime().LoadScene("Enter");
//   world.Step(3);
//   EXPECT_TRUE(world.log().Contains("..."));

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace ge::testing {

struct WorldOptions {
    // Empty: a fresh temporary content folder the test fills with WriteContent.
    std::filesystem::path contentDir;
    double frameTime = 1.0 / 60.0;
    // Keep log lines off stderr (the capture still sees them).
    bool quiet = true;
    // Empty: a fresh folder of the world's own. Given: the preference store
    // and saved files of an earlier world, as a restarted program finds them.
    std::filesystem::path persistentDataPath;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Runtime& runtime() { return *runtime_; }
    LogCapture& log() { return log_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& contentDir() const { return contentDir_; }

    void Step(int frames = 1);
    // Runs as many frames as fit in the given game time at the frame time.
    void StepSeconds(double seconds);
    // Steps until pred holds or maxFrames ran, sleeping a millisecond between
    // frames so background work can land; returns whether it held.
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = 600);

    void WriteContent(const std::string& relativePath, std::string_view text);

private:
    WorldOptions options_;
    std::filesystem::path folder_;
    std::filesystem::path contentDir_;
    LogCapture log_;
    std::unique_ptr<Runtime> runtime_;
};

// Where tests put pictures for people to look at: $QL_TEST_OUTPUT, else
// test-output in the working folder; made when missing.
std::filesystem::path PictureFolder();

// A fresh temporary folder removed on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ge::testing
