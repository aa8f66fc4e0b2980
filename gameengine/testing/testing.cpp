/*
 * Gives each test an isolated engine: a World builds a runtime over a fresh temporary folder,
 * advances it only when a Step method is called, and deletes the folder at the end. The stepping
 * helpers all come down to Runtime::Step, so game time moves by whole frames of the configured
 * length.
 */
#include "gameengine/testing/testing.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "gameengine/core/errors.h"

namespace ge::testing {

namespace {
// mkdtemp replaces the X characters in place and creates the folder, so the same string then holds
// the real path.
std::filesystem::path MakeTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ql-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw SystemException("cannot create a temporary folder");
    return tmpl;
}
}  // namespace

std::filesystem::path PictureFolder() {
    std::filesystem::path dir = "test-output";
    // An empty variable counts as unset.
    if (const char* env = std::getenv("QL_TEST_OUTPUT"); env && *env)
        dir = env;
    std::filesystem::create_directories(dir);
    return dir;
}

TempFolder::TempFolder() : path_(MakeTempFolder()) {}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Stderr is silenced before the runtime is built, so startup messages stay quiet too.
World::World(WorldOptions options) : options_(std::move(options)), folder_(MakeTempFolder()) {
    if (options_.quiet)
        Log::SetStderr(false);
    contentDir_ = options_.contentDir.empty() ? folder_ / "content" : options_.contentDir;
    std::filesystem::create_directories(contentDir_);
    RuntimeConfig config;
    config.contentDir = contentDir_;
    config.persistentDataPath =
        options_.persistentDataPath.empty() ? folder_ / "persistent" : options_.persistentDataPath;
    config.temporaryCachePath = folder_ / "cache";
    config.fixedFrameTime = options_.frameTime;
    config.pace = false;
    runtime_ = std::make_unique<Runtime>(config);
}

// The runtime goes first, while its folders still exist and stderr is still quiet. Only folder_ is
// removed, so content or persistent folders supplied from elsewhere survive for a later World. The
// error code keeps a failed removal from throwing out of the destructor.
World::~World() {
    runtime_.reset();
    if (options_.quiet)
        Log::SetStderr(true);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void World::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        runtime_->Step();
}

void World::StepSeconds(double seconds) {
    // Rounds up to whole frames: at 1/60 s, 0.11 s is 6.6 frames and runs 7. The subtraction keeps
    // a quotient just above 6 from becoming 7.
    int frames = static_cast<int>(std::ceil(seconds / options_.frameTime - 1e-9));
    Step(frames);
}

// The condition is tested before each frame and once more after the last, so one that already
// holds costs no frame.
bool World::StepUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred())
            return true;
        runtime_->Step();
        // Background work (loads, sockets) needs real time to land.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// Creates missing parent folders and replaces an existing file. Binary mode writes the bytes
// unchanged.
void World::WriteContent(const std::string& relativePath, std::string_view text) {
    auto path = contentDir_ / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace ge::testing
