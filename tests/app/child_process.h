#pragma once
// The program under test as a child process: its output read while it runs,
// signals, a deadline.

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

}  // namespace apptest
