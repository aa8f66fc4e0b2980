#pragma once
// The program under test as a child process: its output read while it runs,
// signals, a deadline; and a virtual X display to open real windows on.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace apptest {

struct Ended {
    int exitCode = -1;  // -1: ended by a signal, or still running at the deadline
    int signal = 0;
    bool timedOut = false;  // killed at the deadline
};

class ChildProcess {
public:
    // Starts `program` with `args`. The environment is this process's, with
    // each entry of `env` set (an empty value removes the variable).
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env);
    // Kills the child if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads output until stderr holds `text`; false when the child ended or
    // the time ran out first.
    bool WaitForStderr(std::string_view text, double seconds);
    void Signal(int sig);
    // Waits for the end, reading output; kills the child at the deadline.
    Ended Wait(double seconds);

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    pid_t pid() const { return pid_; }

private:
    // Reads what is there within `seconds`; false once both pipes closed.
    bool Pump(double seconds);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    std::optional<Ended> ended_;
};

// An Xvfb server on a free display number, stopped on destruction.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool started() const { return !name_.empty(); }
    // ":N" once started.
    const std::string& name() const { return name_; }
    // Why it did not start.
    const std::string& problem() const { return problem_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string problem_;
};

// Asks the top-level window titled `title` on `display` to close, as a
// window manager does (WM_DELETE_WINDOW); waits up to `seconds` for the
// window to exist. False when there was none.
bool RequestWindowClose(const std::string& display, const std::string& title, double seconds);

}  // namespace apptest
