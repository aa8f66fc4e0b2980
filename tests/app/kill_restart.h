#pragma once
// Kill-and-restart tests: the test binary starts itself again as a child
// that runs one registered test case (its "child mode"), tells the parent
// how far it got with lines on a pipe, and is killed with SIGKILL at a step
// of the parent's choosing; the parent then starts it again on the same
// data folder and checks what survived, down to SQLite's integrity check of
// the preference store.
//
//   [[maybe_unused]] const bool registered =
//       apptest::RegisterChildMode("LevelChild", "QL_LEVEL_CHILD",
//                                  [](const std::string& mode) { ... });
//   apptest::KillableChild child("LevelChild", "QL_LEVEL_CHILD", "win", data);
//   child.AwaitLine("won");  child.Kill();
//
// Header only, so test folders share it without a library of its own.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace apptest {

// The child's end of the step pipe.
inline constexpr int kStepFd = 3;
// The child mode's data folder, beside its mode variable.
inline std::string DataVariable(const std::string& modeVariable) {
    return modeVariable + "_DATA";
}

// ---- in the child

// One line to the parent; a child that cannot report ends at once.
inline void SayToParent(const std::string& line) {
    const std::string text = line + "\n";
    if (write(kStepFd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(3);
}

[[noreturn]] inline void WaitForTheKill() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// When `modeVariable` and its data variable are set, registers the test
// case `suite`.Run that calls `body(mode, dataFolder)`; true when it did.
// Call it from a namespace-scope initializer so the case exists before
// the test runner starts.
inline bool RegisterChildMode(
    const char* suite, const std::string& modeVariable,
    std::function<void(const std::string&, const std::filesystem::path&)> body) {
    const char* mode = std::getenv(modeVariable.c_str());
    const char* data = std::getenv(DataVariable(modeVariable).c_str());
    if (!mode || !data)
        return false;
    class Run : public ::testing::Test {
    public:
        Run(std::function<void(const std::string&, const std::filesystem::path&)> b, std::string m,
            std::filesystem::path d)
            : body_(std::move(b)), mode_(std::move(m)), data_(std::move(d)) {}
        void TestBody() override { body_(mode_, data_); }

    private:
        std::function<void(const std::string&, const std::filesystem::path&)> body_;
        std::string mode_;
        std::filesystem::path data_;
    };
    ::testing::RegisterTest(
        suite, "Run", nullptr, nullptr, __FILE__, __LINE__,
        [body, m = std::string(mode), d = std::filesystem::path(data)]() -> ::testing::Test* {
            return new Run(body, m, d);
        });
    return true;
}

// ---- in the parent

class KillableChild {
public:
    // Starts this binary with only `suite`.Run, `modeVariable` = `mode` and
    // its data variable = `data`; stdout and stderr go to data/child.log.
    KillableChild(const std::string& suite, const std::string& modeVariable,
                  const std::string& mode, const std::filesystem::path& data) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        read_ = fds[0];
        int writeEnd = fds[1];
        if (writeEnd == kStepFd) {
            writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, kStepFd + 1);
            close(fds[1]);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd, kStepFd);
        const std::string log = (data / "child.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const std::string modeEntry = modeVariable + "=";
        const std::string dataEntry = DataVariable(modeVariable) + "=";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            if (entry.rfind(modeEntry, 0) != 0 && entry.rfind(dataEntry, 0) != 0 &&
                entry.rfind("LSAN_OPTIONS=", 0) != 0)
                env.emplace_back(entry);
        }
        env.push_back(modeEntry + mode);
        env.push_back(dataEntry + data.string());
        // Killed, or never ending on its own: its leaks are no finding.
        env.push_back("LSAN_OPTIONS=detect_leaks=0");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=" + suite + ".Run";
        char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
        const int rc = posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(writeEnd);
        if (rc != 0)
            throw std::runtime_error("cannot start the child: " + std::string(strerror(rc)));
    }
    ~KillableChild() {
        if (pid_ > 0)
            Kill();
        close(read_);
    }
    KillableChild(const KillableChild&) = delete;
    KillableChild& operator=(const KillableChild&) = delete;

    // The next line starting with `prefix`, or empty text when the child
    // ends or stays silent for `seconds`.
    std::string AwaitLine(const std::string& prefix, double seconds = 60) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            for (size_t eol; (eol = buffer_.find('\n')) != std::string::npos;) {
                std::string line = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                if (line.rfind(prefix, 0) == 0)
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{read_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[256];
            const ssize_t n = read(read_, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // True when SIGKILL was what ended it.
    bool Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        const bool reaped = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    // The exit code, or -1 when a signal ended it.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int read_ = -1;
    std::string buffer_;
};

// SQLite's answer to "PRAGMA integrity_check" on the file: "ok" when sound.
inline std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string answer = "not opened";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return answer;
}

}  // namespace apptest
