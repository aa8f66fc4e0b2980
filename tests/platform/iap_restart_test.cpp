// Purchases across a killed program. A child process (this test binary,
// started again with QL_IAP_CHILD set) buys through the real client and its
// own JVM and is killed with SIGKILL at a chosen step; the test then plays the
// restarted program on the same data folder. The child grants the way the
// game does: by order id into a journal made durable before the consume.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../app/kill_restart.h"
#include "gameengine/core/runtime.h"
#include "gameengine/java/java_bridge.h"
#include "gameengine/testing/testing.h"
#include "platform/iap/in_app_purchasing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace Travik::InAppPurchasing;
using ge::java::JavaClass;

constexpr const char* kChildSwitch = "QL_IAP_CHILD";  // what the child does
constexpr const char* kProduct = "coin_200";
const char* const kLoopProducts[] = {"coin_200", "lives_5"};

void StoreCall(const char* method) {
    JavaClass("com.tallgrove.iap.LocalStore").CallStatic(method);
}

// Granted goods, one line "order product" per purchase, forced to disk
// before the grant counts: a grant survives any kill after Grant returns.
class GrantJournal {
public:
    explicit GrantJournal(fs::path file) : file_(std::move(file)) {
        for (const auto& [order, product] : Read(file_))
            granted_.insert(order);
    }

    // False when the order was granted before: the goods are given once.
    bool Grant(const PurchaseReceipt& receipt) {
        std::lock_guard lock(mutex_);
        if (!granted_.insert(receipt.orderId).second)
            return false;
        const std::string line = receipt.orderId + " " + receipt.productId + "\n";
        const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            fsync(fd) != 0)
            throw std::runtime_error("grant journal not written");
        close(fd);
        return true;
    }

    // Every complete line, in order, as (order, product).
    static std::vector<std::pair<std::string, std::string>> Read(const fs::path& file) {
        std::vector<std::pair<std::string, std::string>> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (in.eof())
                break;  // no newline: never finished, never counted
            std::istringstream fields(line);
            std::string order, product;
            fields >> order >> product;
            lines.emplace_back(order, product);
        }
        return lines;
    }

private:
    fs::path file_;
    std::mutex mutex_;
    std::set<std::string> granted_;
};

// What the game does with a reported purchase: grant it once, then consume.
UnconsumedPurchaseListener GrantOnceThenConsume(GrantJournal& journal,
                                                PurchasingAndClient& client) {
    return [&journal, &client](const PurchaseReceipt& receipt) {
        journal.Grant(receipt);
        client.Consume(receipt.productId);
    };
}

// ---- the child

using apptest::WaitForTheKill;

void Say(const std::string& line) {
    apptest::SayToParent(line);
}

void RunChild(const std::string& mode, const fs::path& data) {
    ge::RuntimeConfig config;
    config.contentDir = data;
    config.persistentDataPath = data;
    config.temporaryCachePath = data / "child-cache";
    config.pace = false;
    ge::Runtime runtime(config);
    GrantJournal journal(data / "grants.journal");
    PurchasingAndClient client;
    client.SetUnconsumedPurchaseListener(GrantOnceThenConsume(journal, client));
    client.Create();
    StoreCall("flush");
    JavaClass store("com.tallgrove.iap.LocalStore");
    store.CallStatic("setOutcome", std::string("purchased"));
    store.CallStatic("setDelayMillis", 0);

    if (mode == "loop") {
        std::mutex m;
        std::condition_variable cv;
        bool ended = false;
        auto end = [&] {
            std::lock_guard lock(m);
            ended = true;
            cv.notify_all();
        };
        for (int i = 0;; ++i) {
            // After the first purchase: the slow first calls are over, and
            // every kill lands among purchases.
            if (i == 1)
                Say("ready");
            {
                std::lock_guard lock(m);
                ended = false;
            }
            client.Purchase(
                kLoopProducts[i % 2],
                [&](const PurchaseReceipt& r) {
                    journal.Grant(r);
                    client.Consume(r.productId);
                    end();
                },
                [&](int) { end(); });
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return ended; });
        }
    }
    // The steps of one purchase, each announced before the child waits to
    // be killed there; the "...ing" steps stop halfway through a ledger write.
    if (mode == "answer")
        store.CallStatic("setDelayMillis", 10'000);
    if (mode == "paying")
        store.CallStatic("setWritePauseMillis", 10'000);
    auto paid = [&](const PurchaseReceipt& r) {
        if (mode == "pay") {
            Say("paid " + r.orderId);
            WaitForTheKill();
        }
        journal.Grant(r);
        if (mode == "grant") {
            Say("granted " + r.orderId);
            WaitForTheKill();
        }
        if (mode == "consuming") {
            store.CallStatic("setWritePauseMillis", 10'000);
            Say("consuming " + r.orderId);
        }
        client.Consume(r.productId);
        Say("consumed " + r.orderId);
        WaitForTheKill();
    };
    client.Purchase(kProduct, paid, [](int code) { Say("failed " + std::to_string(code)); });
    Say("pending");
    WaitForTheKill();
}

// Only a child sees this test; a normal run and the test listing never do.
[[maybe_unused]] const bool childRegistered = apptest::RegisterChildMode(
    "IapChild", kChildSwitch,
    [](const std::string& mode, const fs::path& data) { RunChild(mode, data); });

// ---- the parent

// The ledger file as it lies on disk.
struct Ledger {
    bool exists = false;
    bool complete = false;  // ends with the store's end line
    std::string text;
    std::map<std::string, std::string> entries;

    static Ledger Read(const fs::path& file) {
        Ledger ledger;
        ledger.exists = fs::exists(file);
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        ledger.text = s;
        ledger.complete = s.size() >= 5 && s.compare(s.size() - 5, 5, "#end\n") == 0;
        std::istringstream lines(s);
        for (std::string line; std::getline(lines, line);) {
            const auto eq = line.find('=');
            if (!line.empty() && line[0] != '#' && eq != std::string::npos)
                ledger.entries[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return ledger;
    }
    int Count(const std::string& key) const {
        auto it = entries.find(key);
        return it == entries.end() ? 0 : std::stoi(it->second);
    }
    std::string Unconsumed(const std::string& product) const {
        auto it = entries.find("unconsumed." + product);
        return it == entries.end() ? std::string() : it->second;
    }
};

class IapRestartTest : public ::testing::Test {
protected:
    IapRestartTest() {
        StoreCall("reset");
        JavaClass("com.tallgrove.iap.LocalStore").CallStatic("setDelayMillis", 0);
    }

    fs::path Data() { return world.runtime().persistentDataPath(); }
    fs::path Journal() { return Data() / "grants.journal"; }
    Ledger OnDisk() { return Ledger::Read(Data() / "billing-ledger.properties"); }
    std::unique_ptr<apptest::KillableChild> Start(const std::string& mode) {
        return std::make_unique<apptest::KillableChild>("IapChild", kChildSwitch, mode, Data());
    }
    std::string ChildLog() {
        std::ifstream in(Data() / "child.log");
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
    }

    // The program started again on the same data folder: what its listener
    // heard, after it granted each report once and consumed it.
    std::vector<PurchaseReceipt> Restart() {
        std::vector<PurchaseReceipt> heard;
        std::mutex m;
        GrantJournal journal(Journal());
        PurchasingAndClient restarted;
        auto grant = GrantOnceThenConsume(journal, restarted);
        restarted.SetUnconsumedPurchaseListener([&](const PurchaseReceipt& r) {
            {
                std::lock_guard lock(m);
                heard.push_back(r);
            }
            grant(r);
        });
        restarted.Create();
        restarted.Create();  // the map and the shop both connect
        StoreCall("flush");
        return heard;
    }

    ge::testing::World world;
};

TEST_F(IapRestartTest, KilledAtEachStepOfAPurchaseGrantsItExactlyOnceAfterRestart) {
    struct Case {
        const char* mode;  // where the child is killed
        const char* line;  // the step line it writes there
        bool midWrite;     // inside a ledger write
        bool paid;         // the ledger holds the payment
        bool reported;     // the restart hears of the purchase
    } cases[] = {
        {"answer", "pending", false, false, false},  // before the store's answer
        {"paying", "pending", true, false, false},   // writing the payment
        {"pay", "paid", false, true, true},          // paid, not granted
        {"grant", "granted", false, true, true},     // granted, not consumed
        {"consuming", "consuming", true, true, true}, {"consume", "consumed", false, true, false},
    };
    const fs::path tmp = Data() / "billing-ledger.properties.tmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        StoreCall("reset");
        fs::remove(Journal());
        {
            // An earlier purchase, so that a cut write has a ledger to spoil.
            PurchasingAndClient earlier;
            earlier.Purchase(
                "lives_5", [&](const PurchaseReceipt& r) { earlier.Consume(r.productId); },
                nullptr);
            StoreCall("flush");
        }
        auto child = Start(c.mode);
        const std::string line = child->AwaitLine(c.line);
        ASSERT_FALSE(line.empty()) << ChildLog();
        const Ledger before = OnDisk();
        if (c.midWrite) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!(fs::exists(tmp) && fs::file_size(tmp) > 0) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(fs::exists(tmp)) << "the child never began the write";
        }
        ASSERT_TRUE(child->Kill()) << ChildLog();
        const Ledger after = OnDisk();
        EXPECT_TRUE(after.complete) << after.text;
        EXPECT_EQ(after.text, before.text) << "the kill changed the ledger";
        const std::string order =
            line.find(' ') == std::string::npos ? std::string() : line.substr(line.find(' ') + 1);

        const auto heard = Restart();
        if (c.reported) {
            EXPECT_EQ(heard, (std::vector<PurchaseReceipt>{{kProduct, order}}));
        } else {
            EXPECT_TRUE(heard.empty());
        }
        EXPECT_TRUE(Restart().empty()) << "a consumed purchase was reported again";

        const auto granted = GrantJournal::Read(Journal());
        const Ledger ledger = OnDisk();
        const int bought = ledger.Count(std::string("bought.") + kProduct);
        EXPECT_EQ(bought, c.paid ? 1 : 0);
        EXPECT_EQ(ledger.Count(std::string("consumed.") + kProduct), bought);
        ASSERT_EQ(granted.size(), static_cast<size_t>(bought)) << "granted not exactly once";
        if (bought)
            EXPECT_EQ(granted[0].first, order);

        // Nothing is stuck: the product sells again.
        PurchasingAndClient client;
        std::atomic<int> paid = 0, failed = 0;
        client.Purchase(
            kProduct, [&](const PurchaseReceipt&) { ++paid; }, [&](int) { ++failed; });
        StoreCall("flush");
        EXPECT_EQ(paid, 1);
        EXPECT_EQ(failed, 0);
        EXPECT_TRUE(OnDisk().complete);
    }
}

TEST_F(IapRestartTest, KillsAtRandomMomentsOfAPurchaseLoopLoseNoPurchaseAndGrantNoneTwice) {
    std::mt19937 rng(20260101);
    int leftUnconsumed = 0;
    std::map<std::string, int> boughtBefore;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto child = Start("loop");
        ASSERT_FALSE(child->AwaitLine("ready").empty()) << ChildLog();
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60'000)(rng)));
        ASSERT_TRUE(child->Kill()) << ChildLog();

        const Ledger ledger = OnDisk();
        if (!ledger.exists)
            continue;
        ASSERT_TRUE(ledger.complete) << "the kill left half a ledger";
        std::map<std::string, int> granted;
        for (const auto& [order, product] : GrantJournal::Read(Journal()))
            ++granted[product];
        for (const char* product : kLoopProducts) {
            SCOPED_TRACE(product);
            const int bought = ledger.Count(std::string("bought.") + product);
            const int consumed = ledger.Count(std::string("consumed.") + product);
            const bool unconsumed = !ledger.Unconsumed(product).empty();
            EXPECT_EQ(bought - consumed, unconsumed ? 1 : 0);
            // Granted before consumed, and only what was paid.
            EXPECT_LE(consumed, granted[product]);
            EXPECT_LE(granted[product], bought);
            EXPECT_GE(bought, boughtBefore[product]);
            boughtBefore[product] = bought;
            leftUnconsumed += unconsumed ? 1 : 0;
        }
    }

    Restart();
    const Ledger ledger = OnDisk();
    const auto journal = GrantJournal::Read(Journal());
    std::set<std::string> orders;
    std::map<std::string, int> granted;
    for (const auto& [order, product] : journal) {
        EXPECT_TRUE(orders.insert(order).second) << order << " granted twice";
        ++granted[product];
    }
    int total = 0;
    for (const char* product : kLoopProducts) {
        SCOPED_TRACE(product);
        const int bought = ledger.Count(std::string("bought.") + product);
        EXPECT_EQ(granted[product], bought);
        EXPECT_EQ(ledger.Count(std::string("consumed.") + product), bought);
        total += bought;
    }
    EXPECT_GT(total, 0) << "no kill came while purchases ran";
    std::cout << "[ info ] " << total << " purchases; " << leftUnconsumed
              << " kills left a purchase paid and not consumed\n";
}

}  // namespace
