/*
 * Runs programs with posix_spawn, collects their output through pipes and drives windows over
 * Xlib. ChildProcess moves output only inside Pump, which WaitForStderr and Wait call in a loop,
 * so nothing is read between those calls. Wait alone records the result in ended_, and from then
 * on the pid is no longer signalled. VirtualDisplay uses the same Spawn but learns its display
 * number from a pipe. Deadlines are points on the steady clock, which changes to the system time
 * do not move.
 */
#include "child_process.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace apptest {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Never negative, since poll takes a negative timeout as endless. Fractions are cut, so 0.9 ms
// left already counts as expired.
int MillisecondsUntil(Clock::time_point t) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Fields that do not apply keep their defaults: exit(2) gives exitCode 2 and signal 0, death by
// SIGTERM gives exitCode -1 and signal 15.
Ended FromStatus(int status) {
    Ended e;
    if (WIFEXITED(status))
        e.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        e.signal = WTERMSIG(status);
    return e;
}

// Inherited entries named in `changes` are dropped first, so no name appears twice; {"DISPLAY",
// ""} is then not added back, which leaves the variable unset rather than empty.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        std::string name(entry.substr(0, entry.find('=')));
        if (!changes.contains(name))
            out.emplace_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty())
            out.push_back(name + "=" + value);
    }
    return out;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// closing null marks the end of the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// posix_spawn wrapper: `dups` maps a parent fd to the child's fd number;
// stdin (and stdout/stderr when not mapped) read and write /dev/null.
pid_t Spawn(const std::string& program, std::vector<std::string> argv, std::vector<std::string> env,
            const std::vector<std::pair<int, int>>& dups) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (int target : {1, 2}) {
        bool mapped = false;
        for (auto [from, to] : dups)
            mapped = mapped || to == target;
        if (!mapped)
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
    }
    // File actions run in the child in the order added; dup2 onto another number yields a
    // descriptor without close-on-exec, so it survives into the program.
    for (auto [from, to] : dups)
        posix_spawn_file_actions_adddup2(&actions, from, to);
    argv.insert(argv.begin(), program);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    // The p variant searches PATH for a name without a slash, such as "Xvfb".
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

// ---- ChildProcess

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
    int out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the child, which gets only the copies on 1
    // and 2.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    pid_ = Spawn(program, args, Environment(env), {{out[1], 1}, {err[1], 2}});
    // The parent must give up its write ends, or the pipes would never report end of file.
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    if (pid_ < 0)
        throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess() {
    // Once Wait has reaped the child its pid may belong to another process, so it must not be
    // killed again.
    if (!ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {outFd_, errFd_}) {
        if (fd >= 0)
            close(fd);
    }
}

bool ChildProcess::Pump(double seconds) {
    pollfd fds[2];
    int n = 0;
    for (int fd : {outFd_, errFd_}) {
        if (fd >= 0)
            fds[n++] = {fd, POLLIN, 0};
    }
    if (n == 0)
        return false;
    // A timeout returns true as well: true means a pipe is still open, not that something was
    // read.
    if (poll(fds, n, static_cast<int>(seconds * 1000)) <= 0)
        return true;
    for (int i = 0; i < n; ++i) {
        // A hang-up is read too, because buffered output may remain and only a read of 0 bytes
        // proves the end.
        if (!(fds[i].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[4096];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        // References to the members, so that setting -1 below takes the closed pipe out of later
        // polls.
        int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
        std::string& into = fds[i].fd == outFd_ ? out_ : err_;
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            close(fd);
            fd = -1;
        }
    }
    return outFd_ >= 0 || errFd_ >= 0;
}

// Searches all of stderr so far, so text that arrived before the call counts. The child's end is
// noticed by both pipes closing; its status is still left for Wait.
bool ChildProcess::WaitForStderr(std::string_view text, double seconds) {
    const auto deadline = After(seconds);
    while (err_.find(text) == std::string::npos) {
        const int left = MillisecondsUntil(deadline);
        if (left == 0 || !Pump(left / 1000.0))
            return err_.find(text) != std::string::npos;
    }
    return true;
}

void ChildProcess::Signal(int sig) {
    if (!ended_)
        kill(pid_, sig);
}

Ended ChildProcess::Wait(double seconds) {
    if (ended_)
        return *ended_;
    const auto deadline = After(seconds);
    int status = 0;
    while (true) {
        // Checks without blocking, so the loop can keep emptying the pipes; a child writing into a
        // full pipe would otherwise stall and never exit.
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = FromStatus(status);
            break;
        }
        if (MillisecondsUntil(deadline) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            // The status of the forced kill is discarded, so exitCode stays -1 and signal 0.
            ended_ = Ended{.timedOut = true};
            break;
        }
        // With both pipes closed Pump returns at once; the sleep keeps the loop from spinning
        // until the child exits.
        if (!Pump(0.05))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Collects what was still buffered at the end. A quiet 0.2 s does not stop the loop, only end
    // of file on both pipes does.
    while (Pump(0.2)) {
    }
    return *ended_;
}

// ---- VirtualDisplay

VirtualDisplay::VirtualDisplay() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        problem_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Xvfb picks a free display and writes its number to fd 3 once it
    // accepts clients.
    pid_ = Spawn("Xvfb", {"-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                 Environment({}), {{ready[1], 3}});
    // With this copy closed, a server that dies early ends the read below instead of using up the
    // 10 s.
    close(ready[1]);
    if (pid_ < 0) {
        problem_ = "Xvfb is not installed (Debian package xvfb)";
        close(ready[0]);
        return;
    }
    std::string number;
    pollfd fd{ready[0], POLLIN, 0};
    const auto deadline = After(10);
    // The number may come in pieces, so only the newline completes it: "57\n" becomes ":57".
    while (number.find('\n') == std::string::npos &&
           poll(&fd, 1, MillisecondsUntil(deadline)) > 0) {
        char buffer[32];
        ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        problem_ = "Xvfb did not start";
        return;
    }
    name_ = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        // SIGTERM lets the server remove its lock file and socket, which SIGKILL would leave
        // behind.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// ---- the close request

bool RequestWindowClose(const std::string& display, const std::string& title, double seconds) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    const auto deadline = After(seconds);
    Window target = 0;
    // The window may not exist yet, so the root's direct children are listed again every 50 ms.
    // The title must match exactly.
    while (!target && MillisecondsUntil(deadline) > 0) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !target; ++i) {
                char* name = nullptr;
                if (XFetchName(d, children[i], &name) && name) {
                    if (title == name)
                        target = children[i];
                    XFree(name);
                }
            }
            if (children)
                XFree(children);
        }
        if (!target)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (target) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        // Format 32 means the data is read as longs: the protocol atom, then a timestamp.
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the event goes to the client that created the window.
        XSendEvent(d, target, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    // True means the request was sent, not that the window has closed.
    return target != 0;
}

}  // namespace apptest
