// levelplay: plays levels headless with the game's own code and writes the
// table of results.
//
//   levelplay [--levels 1-260|LIST] [--jobs N] [--out FILE] [--content DIR]
//             [--frame-time S] [--seed N]
//
// Each level runs in a process of its own (the game's state is made of
// process-wide singletons), N at a time (default: the number of cores). A
// level whose process crashes or exceeds its time is a fault in the table.
// The game's random draws are seeded from --seed (default 1) and the level,
// so a run gives the same table every time.
// Exit code 0 when every level was won, 1 otherwise, 2 for bad switches.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "level_player.h"

namespace {

using levelplay::LevelResult;

// Real seconds one level's process may take before it is stopped.
constexpr int kLevelSecondsLimit = 600;

// Accepts comma-separated numbers and ranges: "3,7-9,8" gives 3, 7, 8, 9, because the set drops
// duplicates and sorts. An empty part, as in "1,,2", makes the whole text invalid. `levels` is
// written only after each part has passed, so a refused text leaves the earlier list as it was.
bool ParseLevels(const std::string& text, std::vector<int>& levels) {
    std::set<int> chosen;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int a = 0, b = 0;
        char dash = 0;
        std::istringstream p(part);
        if (!(p >> a))
            return false;
        b = a;
        // For a plain number there is no dash to read, so the test stops there and `b` stays equal
        // to `a`. For "7-" the dash is read but no second number follows, and the text is refused.
        if (p >> dash && (dash != '-' || !(p >> b)))
            return false;
        // With `a` no greater than `b`, these bounds cover both ends; a reversed range such as 9-7
        // is refused, not swapped.
        if (a < 1 || b > 260 || a > b)
            return false;
        for (int n = a; n <= b; ++n)
            chosen.insert(n);
    }
    levels.assign(chosen.begin(), chosen.end());
    return !levels.empty();
}

const char* GoalName(int goal) {
    switch (goal) {
        case 0:
            return "dragons";
        case 1:
            return "clear";
        case 2:
            return "boss";
        default:
            return "?";
    }
}

// The parent's record of one running level, kept in `running` under the process id from the fork
// until the process is reaped.
struct Child {
    int level = 0;
    // Read end of the child's pipe; -1 once it has been closed, which can happen a little before
    // the process itself is reaped.
    int fd = -1;
    std::string output;
    std::chrono::steady_clock::time_point start;
};

// Plays one level in this process and writes its result line to `fd`.
[[noreturn]] void RunChild(int level, const levelplay::PlayOptions& options, int fd) {
    // The default action of SIGALRM ends the process, so a level stuck past the limit reaches
    // Collect as a death by signal.
    alarm(kLevelSecondsLimit);
    const LevelResult r = levelplay::PlayLevel(level, options);
    const std::string line = levelplay::Encode(r) + "\n";
    ssize_t off = 0;
    // write may take fewer bytes than offered, so the loop goes on from `off` until the whole line
    // is out or a write fails.
    while (off < static_cast<ssize_t>(line.size())) {
        const ssize_t n = write(fd, line.data() + off, line.size() - off);
        if (n <= 0)
            break;
        off += n;
    }
    close(fd);
    // Skips the engine's static teardown: nothing of it is needed any more.
    _exit(0);
}

// The text from the pipe decides first: a child that delivered a line Decode accepts counts with
// that result, however it ended. Only otherwise does the wait status become the fault.
LevelResult Collect(const Child& child, int status) {
    LevelResult r;
    if (levelplay::Decode(child.output, r))
        return r;
    // The level comes from the parent's record, since the child gave no usable line to take it
    // from.
    r.level = child.level;
    if (WIFSIGNALED(status))
        r.fault = std::string("crashed: ") + strsignal(WTERMSIG(status));
    else
        r.fault = "ended without a result (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    return r;
}

std::string Table(const std::vector<LevelResult>& results, uint32_t seed) {
    std::ostringstream out;
    const long won =
        std::count_if(results.begin(), results.end(), [](const LevelResult& r) { return r.won; });
    out << "# Levels played by tools/levelplay\n\n"
        << "Every level played headless with the game's own code, no continue and no booster"
        << ", seed " << seed << " (tools/levels/README.md says how). " << won << " of "
        << results.size() << " won.\n\n"
        << "| level | goal | result | shots used / given | score | stars |\n"
        << "|---:|---|---|---:|---:|---:|\n";
    for (const LevelResult& r : results) {
        // A fault takes the place of won or lost in the result column.
        std::string result = r.won ? "won" : "lost";
        if (!r.fault.empty())
            result = "fault: " + r.fault;
        out << "| " << r.level << " | " << GoalName(r.goal) << " | " << result << " | "
            << r.shotsUsed << " / " << r.shotsGiven << " | " << r.score << " | " << r.stars
            << " |\n";
    }
    return out.str();
}

// Returns the exit code for bad switches, so main can print the reason and leave in one statement;
// --help ignores it and returns 0.
int Usage(const char* why) {
    std::cerr << "levelplay: " << why << "\n"
              << "usage: levelplay [--levels 1-260|LIST] [--jobs N] [--out FILE] [--content DIR]"
                 " [--frame-time S] [--seed N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    // The default is the full range. A later --levels replaces this list and does not add to it.
    ParseLevels("1-260", levels);
    // hardware_concurrency may give 0 when the count is unknown; with 0 jobs the loop below would
    // never start a child and never end.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    std::string outPath;
    levelplay::PlayOptions options;
    options.contentDir = QL_CONTENT_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help") {
            Usage("plays levels and writes the table of results");
            return 0;
        }
        // Runs before the switch name is looked at, so an unknown switch at the very end is
        // reported as missing its value.
        const char* v = value();
        if (!v)
            return Usage(("missing value of " + arg).c_str());
        if (arg == "--levels") {
            if (!ParseLevels(v, levels))
                return Usage("levels are numbers 1 to 260 and ranges, comma separated");
        } else if (arg == "--jobs") {
            jobs = static_cast<unsigned>(std::atoi(v));
            if (jobs < 1)
                return Usage("--jobs wants a positive number");
        } else if (arg == "--out") {
            outPath = v;
        } else if (arg == "--content") {
            options.contentDir = v;
        } else if (arg == "--seed") {
            options.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        } else if (arg == "--frame-time") {
            options.frameTime = std::atof(v);
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too; text that is no number reads as 0 and is refused as well.
            if (!(options.frameTime > 0 && options.frameTime <= 0.1))
                return Usage("--frame-time wants seconds above 0, at most 0.1");
        } else {
            return Usage(("unknown switch " + arg).c_str());
        }
    }

    const auto start = std::chrono::steady_clock::now();
    std::map<pid_t, Child> running;
    std::vector<LevelResult> results;
    size_t next = 0;
    // Each round fills the free job slots, takes in what the children have written, then reaps
    // those that ended. It finishes when no level is waiting and no child is left.
    while (next < levels.size() || !running.empty()) {
        while (next < levels.size() && running.size() < jobs) {
            int fds[2];
            if (pipe(fds) != 0) {
                std::perror("levelplay: pipe");
                return 1;
            }
            const int level = levels[next++];
            // Unflushed text would be copied into the child by the fork and could be printed
            // twice.
            std::cout.flush();
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("levelplay: fork");
                return 1;
            }
            if (pid == 0) {
                close(fds[0]);
                // Never returns, so the child cannot run on into the parent's loop and fork
                // children of its own.
                RunChild(level, options, fds[1]);
            }
            // The parent must drop its write end before the next fork: while any copy of it stays
            // open, reading this pipe never reaches its end, and the reads after reaping would
            // block.
            close(fds[1]);
            running[pid] = {level, fds[0], {}, std::chrono::steady_clock::now()};
        }
        // Drain every pipe so no child blocks on a full one, then reap.
        std::vector<pollfd> polls;
        for (auto& [pid, child] : running)
            if (child.fd >= 0)
                polls.push_back({child.fd, POLLIN, 0});
        // Waits at most 200 ms, then goes on to reaping even if no pipe had news.
        if (!polls.empty())
            poll(polls.data(), polls.size(), 200);
        for (auto& [pid, child] : running) {
            if (child.fd < 0)
                continue;
            // Any event counts, not just POLLIN: poll also reports a hangup, and the read that
            // then returns 0 is what closes the pipe below.
            const bool ready = std::any_of(polls.begin(), polls.end(), [&](const pollfd& p) {
                return p.fd == child.fd && p.revents;
            });
            if (!ready)
                continue;
            char buffer[4096];
            // One read per round, because only the first is known not to block; longer output is
            // picked up in later rounds.
            const ssize_t n = read(child.fd, buffer, sizeof buffer);
            if (n > 0) {
                child.output.append(buffer, static_cast<size_t>(n));
            } else {
                close(child.fd);
                child.fd = -1;
            }
        }
        int status = 0;
        pid_t done;
        // WNOHANG makes waitpid return 0 while the remaining children still run, and it returns -1
        // when there are none; both end the loop.
        while ((done = waitpid(-1, &status, WNOHANG)) > 0) {
            auto it = running.find(done);
            if (it == running.end())
                continue;
            Child& child = it->second;
            // The child may have written and exited after the drain above. Its last bytes are
            // still in the pipe, so they are read to the end before Collect decodes the output.
            if (child.fd >= 0) {
                char buffer[4096];
                ssize_t n;
                while ((n = read(child.fd, buffer, sizeof buffer)) > 0)
                    child.output.append(buffer, static_cast<size_t>(n));
                close(child.fd);
            }
            const LevelResult r = Collect(child, status);
            std::cout << "level " << r.level << ": "
                      << (r.fault.empty() ? (r.won ? "won" : "lost") : "fault: " + r.fault) << " ("
                      << r.shotsUsed << "/" << r.shotsGiven << " shots, score " << r.score << ", "
                      << r.stars << " stars) in "
                      << std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                       child.start)
                             .count()
                      << " s" << std::endl;
            results.push_back(r);
            // Comes last because `child` refers into this map entry.
            running.erase(it);
        }
    }
    // Children finish in any order; sorting by level keeps the table independent of timing.
    std::sort(results.begin(), results.end(),
              [](const LevelResult& a, const LevelResult& b) { return a.level < b.level; });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string table = Table(results, options.seed);
    // Without --out the table is not shown anywhere; only the progress lines and the closing
    // summary appear.
    if (!outPath.empty()) {
        std::ofstream out(outPath, std::ios::trunc);
        out << table;
        if (!out) {
            std::cerr << "levelplay: cannot write " << outPath << "\n";
            return 1;
        }
    }
    const long won =
        std::count_if(results.begin(), results.end(), [](const LevelResult& r) { return r.won; });
    std::printf("levelplay: %ld of %zu levels won; %.1f s with %u jobs on %u cores\n", won,
                results.size(), seconds, jobs, std::thread::hardware_concurrency());
    return won == static_cast<long>(results.size()) ? 0 : 1;
}
