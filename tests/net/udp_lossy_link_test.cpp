// The reliable UDP connector over a link that drops a fifth of all UDP
// datagrams: a network namespace of its own whose loopback has an nftables
// rule dropping 20 % at random. Needs root (or CAP_NET_ADMIN and
// CAP_SYS_ADMIN), ip and nft; skipped with the reason otherwise.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "udp_support.h"

// POSIX leaves this declaration to the program; Run passes it on so the spawned tools inherit the
// test's environment, PATH included.
extern char** environ;

namespace {

using namespace PirnEngine;
using namespace nettest;

// Runs a program without a shell; its exit status, or -1 when it cannot start.
int Run(std::vector<std::string> args) {
    // The pointers refer to the strings in args, taken by value so they are writable and live
    // until the child has been started. The list must end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 go to /dev/null, so expected failures of ip and nft do not clutter the
    // test output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal also gives -1, so callers need only compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LossyNamespace {
public:
    // Each step needs the one before it. The first failure leaves its reason in why_ and returns,
    // and the test then skips. The process id in the name keeps concurrent runs apart.
    LossyNamespace() : name_("ql-lossy-" + std::to_string(getpid())) {
        // Clears a namespace left under the same name; the result is ignored because normally
        // there is none.
        Run({"ip", "netns", "del", name_});
        if (Run({"ip", "netns", "add", name_}) != 0) {
            why_ =
                "cannot make a network namespace (ip netns add failed: not root, or "
                "namespaces are not allowed here)";
            return;
        }
        // Set before the later steps, so the destructor deletes the namespace even when one of
        // them fails.
        made_ = true;
        if (Run({"ip", "-n", name_, "link", "set", "lo", "up"}) != 0) {
            why_ = "cannot bring up the namespace's loopback";
            return;
        }
        rules_ = std::filesystem::temp_directory_path() / (name_ + ".nft");
        // The temporary stream closes at the end of this statement, so the rules are on disk
        // before nft reads them. The generator yields 0 to 99, and the 20 values below 20 drop the
        // datagram, in whichever direction it travels.
        std::ofstream(rules_) << "table inet lossy {\n"
                                 "  chain input {\n"
                                 "    type filter hook input priority 0; policy accept;\n"
                                 "    meta l4proto udp numgen random mod 100 < 20 drop\n"
                                 "  }\n"
                                 "}\n";
        if (Run({"ip", "netns", "exec", name_, "nft", "-f", rules_.string()}) != 0) {
            why_ =
                "cannot install the nftables loss rule (nft missing, or nf_tables not "
                "available in this kernel)";
            return;
        }
        fd_ = ::open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            why_ = "cannot open the namespace";
    }
    ~LossyNamespace() {
        if (fd_ >= 0)
            ::close(fd_);
        if (made_)
            Run({"ip", "netns", "del", name_});
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove(rules_, ec);
    }
    // Empty when usable.
    const std::string& why() const { return why_; }

    // Runs `make` with this thread inside the namespace: sockets made there
    // stay in it.
    void Inside(const std::function<void()>& make) {
        // A network namespace belongs to a thread, so the handle for the way back is taken from
        // this thread, not from the process.
        const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::setns(fd_, CLONE_NEWNET), 0);
        make();
        ASSERT_EQ(::setns(home, CLONE_NEWNET), 0);
        ::close(home);
    }

private:
    std::string name_;
    std::string why_;
    std::filesystem::path rules_;
    bool made_ = false;
    int fd_ = -1;
};

// Builds a payload the receiver can rebuild from its number alone: the number first, then bytes
// that depend on number and position, modulo 256. For seq 2 and size 6 the last two bytes are 66
// and 67.
Bytes Numbered(uint32_t seq, size_t size) {
    Bytes b;
    PutInt(b, static_cast<int32_t>(seq));
    for (size_t i = 4; i < size; ++i)
        b.push_back(static_cast<uint8_t>(seq * 31 + i));
    return b;
}

TEST(UdpLossyLinkTest, AThousandReliableMessagesArriveCompleteUnderTwentyPercentLoss) {
    LossyNamespace ns;
    if (!ns.why().empty())
        GTEST_SKIP() << "lossy link not available: " << ns.why();

    constexpr uint32_t kMessages = 1000;
    // The fixed seed gives the same sizes on every run; only the losses vary.
    std::mt19937 rng(7);
    // One entry more than kMessages, for the extra message sent after the main batch.
    std::vector<size_t> sizes(kMessages + 1);
    for (auto& s : sizes) {
        // Mostly small, some of several fragments.
        s = 4 + (rng() % 4 == 0 ? rng() % 14000 : rng() % 600);
    }

    std::mutex m;
    std::set<uint32_t> distinct;
    size_t deliveries = 0, corrupt = 0;
    // Accepts a payload only if it equals the one rebuilt from its own number. A repeat raises
    // deliveries but leaves the set unchanged.
    auto receive = [&](const std::vector<uint8_t>* payload, const UdpEndpoint&, int kind) {
        std::lock_guard lock(m);
        ++deliveries;
        if (!payload || payload->size() < 4 || kind != 33) {
            ++corrupt;
            return;
        }
        const auto seq = static_cast<uint32_t>(GetInt(*payload, 0));
        // The range check must come first because seq indexes sizes; a negative number turns into
        // a large unsigned one and is rejected too.
        if (seq > kMessages || *payload != Numbered(seq, sizes[seq]))
            ++corrupt;
        else
            distinct.insert(seq);
    };
    // Declared after the namespace and the state that receive captures, so the connectors are
    // destroyed before either.
    AUdpConnector sender, receiver;
    ns.Inside([&] {
        receiver.Init(receive, 0);
        sender.Init([](const std::vector<uint8_t>*, const UdpEndpoint&, int) {}, 0);
    });
    const int port = receiver.localPort();
    for (uint32_t seq = 0; seq < kMessages; ++seq) {
        sender.OnSend(Numbered(seq, sizes[seq]), "127.0.0.1", port, 33, true);
        // Pauses after every tenth message, 100 times in all, so the batch is spread over at least
        // half a second.
        if (seq % 10 == 9)
            std::this_thread::sleep_for(5ms);
    }
    auto count = [&] {
        std::lock_guard lock(m);
        return distinct.size();
    };
    // Waits up to about 30 seconds, but stops as soon as every number has been seen.
    for (int i = 0; i < 3000 && count() < kMessages; ++i)
        std::this_thread::sleep_for(10ms);
    // Reception is still going: one more message arrives.
    sender.OnSend(Numbered(kMessages, sizes[kMessages]), "127.0.0.1", port, 33, true);
    for (int i = 0; i < 500 && count() < kMessages + 1; ++i)
        std::this_thread::sleep_for(10ms);

    std::lock_guard lock(m);
    EXPECT_EQ(distinct.size(), kMessages + 1);
    EXPECT_EQ(corrupt, 0u);
    EXPECT_GE(deliveries, distinct.size()) << "duplicates are allowed, losses are not";
}

}  // namespace
