// The JVM's start: what the bridge reports it cost, and which class archive
// it maps. A process holds one JVM, so each start runs in a forked child of
// a test process that has none yet (ctest runs each test in a fresh one).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>

#include "gameengine/core/log.h"
#include "gameengine/java/java_bridge.h"
#include "gameengine/testing/testing.h"

namespace {

namespace fs = std::filesystem;
using ge::java::Vm;
using ge::java::VmOptions;
using ge::java::VmStats;

struct StartReport {
    bool threw = false;
    VmStats stats;
    int startLines = 0;  // "java: JVM started in ..." lines
    int loggedMs = -1;   // that line's figure
    int refusals = 0;    // warnings that the JVM refused the archive
};
static_assert(std::is_trivially_copyable_v<StartReport>);

// Starts the JVM twice in a child process and hands back what it reported.
// A child that dies in the start (the JVM ends the process when its options
// fail) reports nothing, and the test fails naming the exit status.
testing::AssertionResult StartInChild(const VmOptions& options, StartReport& report) {
    int fds[2];
    if (pipe(fds) != 0)
        return testing::AssertionFailure() << "no pipe";
    const pid_t pid = fork();
    if (pid < 0)
        return testing::AssertionFailure() << "no fork";
    if (pid == 0) {
        close(fds[0]);
        StartReport r;
        {
            ge::LogCapture log;
            try {
                Vm::Configure(options);
                Vm::Start();
                Vm::Start();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "start failed: %s\n", e.what());
                r.threw = true;
            }
            r.stats = Vm::stats();
            for (const std::string& line : log.lines()) {
                int ms = 0;
                if (std::sscanf(line.c_str(), "java: JVM started in %d ms", &ms) == 1) {
                    ++r.startLines;
                    r.loggedMs = ms;
                }
                if (line.find("refused the class archive") != std::string::npos)
                    ++r.refusals;
            }
        }
        const bool sent = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        // No exit handlers: the JVM's threads are still running.
        _exit(sent ? 0 : 3);
    }
    close(fds[1]);
    ssize_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&report);
    while (got < static_cast<ssize_t>(sizeof report)) {
        const ssize_t n = read(fds[0], bytes + got, sizeof report - static_cast<size_t>(got));
        if (n <= 0)
            break;
        got += n;
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof report))
        return testing::AssertionFailure()
               << "the child ended before reporting (exit status " << status << ")";
    return testing::AssertionSuccess();
}

#define SKIP_IF_JVM_RUNNING() \
    if (Vm::started())        \
    GTEST_SKIP() << "this process already runs a JVM; run the test on its own (ctest)"

TEST(JvmStart, ReportedCostCoversLibraryCreationAndClasses) {
    SKIP_IF_JVM_RUNNING();
    StartReport r;
    ASSERT_TRUE(StartInChild({}, r));
    ASSERT_FALSE(r.threw);
    ASSERT_TRUE(r.stats.started);
    // Each part took time of its own, and the whole holds all of them.
    EXPECT_GT(r.stats.librarySeconds, 0);
    EXPECT_GT(r.stats.createSeconds, 0);
    EXPECT_GT(r.stats.classesSeconds, 0);
    EXPECT_GE(r.stats.startSeconds,
              r.stats.librarySeconds + r.stats.createSeconds + r.stats.classesSeconds);
    // Logged once, with the whole figure rather than the creation call's.
    EXPECT_EQ(r.startLines, 1);
    EXPECT_EQ(r.loggedMs, static_cast<int>(std::lround(r.stats.startSeconds * 1000)));
    EXPECT_GT(r.stats.residentAfterKiB, r.stats.residentBeforeKiB);
    std::printf("[ jvm      ] started in %.1f ms (library %.1f, creation %.1f, classes %.1f)\n",
                r.stats.startSeconds * 1000, r.stats.librarySeconds * 1000,
                r.stats.createSeconds * 1000, r.stats.classesSeconds * 1000);
}

TEST(JvmStart, ClassArchiveIsMappedOnlyWhenCurrentAndNeverStopsTheStart) {
    SKIP_IF_JVM_RUNNING();
    ge::testing::TempFolder folder;
    const fs::path notAnArchive = folder.path() / "garbage.jsa";
    std::ofstream(notAnArchive) << std::string(4096, 'x');
    const fs::path stale = folder.path() / "stale.jsa";
    std::ofstream(stale) << std::string(4096, 'x');
    fs::last_write_time(stale, fs::last_write_time(stale) - std::chrono::hours(24 * 365 * 20));

    struct Case {
        const char* name;
        std::string archive;
        bool offered;  // the bridge offered the archive to the JVM
        bool sharing;  // the JVM maps shared classes
    };
    const Case cases[] = {
        {"the build's archive", "", true, true},
        // Older than the jar: left out, and the JDK's own archive serves.
        {"an archive older than the jar", stale.string(), false, true},
        {"a missing archive", (folder.path() / "missing.jsa").string(), false, true},
        // Current but unreadable to the JVM: refused, and the JVM starts anyway.
        {"a file that is no archive", notAnArchive.string(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartReport r;
        ASSERT_TRUE(StartInChild({.classArchive = c.archive}, r));
        EXPECT_FALSE(r.threw);
        EXPECT_TRUE(r.stats.started);
        EXPECT_EQ(r.stats.classArchiveOffered, c.offered);
        EXPECT_EQ(r.stats.sharing, c.sharing);
        EXPECT_EQ(r.refusals, c.offered && !c.sharing ? 1 : 0);
    }
}

}  // namespace
