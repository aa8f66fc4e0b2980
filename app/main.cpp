// The program: loads the first scene and runs the frame loop.
//
//   quillory [--headless] [--frames N] [--fixed-dt S] [--content DIR]

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace {

struct Options {
    bool headless = false;
    int frames = 0;
    double fixedDt = 0;
    std::filesystem::path content = QL_CONTENT_DIR;
};

[[noreturn]] void Usage(const std::string& error) {
    std::fprintf(
        stderr,
        "quillory: %s\nusage: quillory [--headless] [--frames N] [--fixed-dt S] [--content DIR]\n",
        error.c_str());
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                Usage(std::string(a) + " needs a value");
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            auto v = value();
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.frames);
            if (ec != std::errc() || p != v.data() + v.size() || o.frames < 0)
                Usage("--frames wants a whole number");
        } else if (a == "--fixed-dt") {
            auto v = value();
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.fixedDt);
            if (ec != std::errc() || p != v.data() + v.size() ||
                !(o.fixedDt > 0 && o.fixedDt < 10)) {
                Usage("--fixed-dt wants seconds between 0 and 10");
            }
        } else if (a == "--content") {
            o.content = std::string(value());
        } else {
            Usage("unknown argument " + std::string(a));
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = Parse(argc, argv);
    try {
        if (!std::filesystem::is_directory(options.content)) {
            throw std::runtime_error("content folder not found: " + options.content.string());
        }
        ge::RuntimeConfig config;
        config.contentDir = options.content;
        config.fixedFrameTime = options.fixedDt;
        config.pace = !options.headless || options.fixedDt <= 0;
        ge::Runtime runtime(config);
        runtime.LoadScene("Enter");
        runtime.Run(options.frames);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillory: start-up failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
