// Paid goods across a killed program. A child process (this test binary
// started again with QL_SHOP_CHILD set) buys a coin pack through the real
// purchase client and grants it the way the shop does, and is killed with
// SIGKILL after the payment, after the grant or after the consume; then the
// program is started again on the same data folder, twice. Each purchase
// is granted exactly once, the ledger shows it consumed, and the
// preference store's file passes SQLite's integrity check.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "game/common/user_info.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/runtime.h"
#include "gameengine/java/java_bridge.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/testing/testing.h"
#include "platform/iap/in_app_purchasing.h"
#include "screens/shop/purchase_ledger.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using RareDaros::Quillory::Common::UserInfo;
using RareDaros::Quillory::Shop::Goods;
using RareDaros::Quillory::Shop::PurchaseLedger;
using namespace Travik::InAppPurchasing;

constexpr const char* kChildSwitch = "QL_SHOP_CHILD";
constexpr const char* kDataSwitch = "QL_SHOP_DATA";
constexpr int kStepFd = 3;
constexpr const char* kProduct = "com.raredaros.quillory.coin3000";

Goods Pack3000() {
    Goods goods;
    goods.coins = 3000;
    goods.infiniteTicks = 4 * ge::TimeSpan::TicksPerHour;
    goods.removeAds = true;
    return goods;
}

// ---- the child

void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (write(kStepFd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(3);
}

[[noreturn]] void WaitForTheKill() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Receipts from the billing thread, handled on this (the main) thread.
class Inbox {
public:
    void Push(const PurchaseReceipt& r) {
        std::lock_guard lock(mutex_);
        receipts_.push_back(r);
        cv_.notify_all();
    }
    bool Pop(PurchaseReceipt& r, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, wait, [&] { return !receipts_.empty(); }))
            return false;
        r = receipts_.front();
        receipts_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<PurchaseReceipt> receipts_;
};

void RunChild(const std::string& mode, const fs::path& data) {
    ge::RuntimeConfig config;
    config.contentDir = fs::path(QL_CONTENT_DIR);
    config.persistentDataPath = data;
    config.temporaryCachePath = data / "child-cache";
    config.pace = false;
    ge::Runtime runtime(config);
    ge::java::JavaClass store("com.tallgrove.iap.LocalStore");
    PurchaseLedger::Recover();
    Inbox inbox;
    PurchasingAndClient client;
    client.SetUnconsumedPurchaseListener([&](const PurchaseReceipt& r) { inbox.Push(r); });
    client.Create();
    store.CallStatic("flush");
    store.CallStatic("setOutcome", std::string("purchased"));
    store.CallStatic("setDelayMillis", 0);
    auto grant = [&](const PurchaseReceipt& r) {
        PurchaseLedger::Grant(r, Pack3000(), ge::DateTime::Now().Ticks());
    };
    if (mode == "restart") {
        for (PurchaseReceipt r; inbox.Pop(r, std::chrono::milliseconds(500));) {
            grant(r);
            client.Consume(r.productId);
        }
        store.CallStatic("flush");
        auto user = UserInfo::GetInstance();
        Say("profile " + std::to_string(user->coin()) + " " + std::to_string(user->isAdRemove()) +
            " " + std::to_string(user->infiniteLife()) + " consumed " +
            std::to_string(store.CallStatic<int>("consumedCount", std::string(kProduct))) +
            " unconsumed '" +
            store.CallStatic<std::string>("unconsumedOrder", std::string(kProduct)) + "'");
        return;
    }
    Say("start " + std::to_string(UserInfo::GetInstance()->coin()));
    client.Purchase(
        kProduct, [&](const PurchaseReceipt& r) { inbox.Push(r); },
        [](int code) { Say("failed " + std::to_string(code)); });
    PurchaseReceipt paid;
    if (!inbox.Pop(paid, std::chrono::seconds(20)))
        _exit(4);
    if (mode == "pay") {
        Say("step");
        WaitForTheKill();
    }
    grant(paid);
    if (mode == "grant") {
        Say("step");
        WaitForTheKill();
    }
    client.Consume(paid.productId);
    store.CallStatic("flush");
    Say("step");
    WaitForTheKill();
}

class ChildRun : public ::testing::Test {
public:
    explicit ChildRun(std::string mode) : mode_(std::move(mode)) {}
    void TestBody() override { RunChild(mode_, std::getenv(kDataSwitch)); }

private:
    std::string mode_;
};

[[maybe_unused]] const bool childRegistered = [] {
    const char* mode = std::getenv(kChildSwitch);
    if (!mode || !std::getenv(kDataSwitch))
        return false;
    ::testing::RegisterTest(
        "ShopChild", "Run", nullptr, nullptr, __FILE__, __LINE__,
        [m = std::string(mode)]() -> ::testing::Test* { return new ChildRun(m); });
    return true;
}();

// ---- the parent

class Child {
public:
    Child(const std::string& mode, const fs::path& data) {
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
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "QL_SHOP_", 8) != 0 && std::strncmp(*e, "LSAN_OPTIONS=", 13) != 0)
                env.emplace_back(*e);
        }
        env.push_back(std::string(kChildSwitch) + "=" + mode);
        env.push_back(std::string(kDataSwitch) + "=" + data.string());
        // Killed, or never ending on its own: its leaks are no finding.
        env.push_back("LSAN_OPTIONS=detect_leaks=0");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=ShopChild.Run";
        char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
        const int rc = posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(writeEnd);
        if (rc != 0)
            throw std::runtime_error("cannot start the child: " + std::string(strerror(rc)));
    }
    ~Child() {
        if (pid_ > 0)
            Kill();
        close(read_);
    }

    // The next line starting with `prefix`, or empty text when the child
    // ends or stays silent for 60 s.
    std::string AwaitLine(const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
    void Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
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

std::string IntegrityCheck(const fs::path& file) {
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

TEST(ShopRestart, APurchaseKilledAtAnyStepIsGrantedExactlyOnce) {
    for (const char* step : {"pay", "grant", "consume"}) {
        SCOPED_TRACE(step);
        ge::testing::TempFolder data;
        int startCoin = -1;
        {
            Child buyer(step, data.path());
            const std::string start = buyer.AwaitLine("start ");
            ASSERT_FALSE(start.empty()) << "the child did not start; see " << data.path();
            startCoin = std::stoi(start.substr(6));
            ASSERT_EQ(buyer.AwaitLine("step"), "step");
            buyer.Kill();
        }
        const std::string granted =
            "profile " + std::to_string(startCoin + 3000) + " 1 1 consumed 1 unconsumed ''";
        for (int restart = 0; restart < 2; ++restart) {
            SCOPED_TRACE(restart);
            Child again("restart", data.path());
            EXPECT_EQ(again.AwaitLine("profile "), granted);
            EXPECT_EQ(again.Wait(), 0);
        }
        EXPECT_EQ(IntegrityCheck(data.path() / "prefs.sqlite3"), "ok");
    }
}

// A kill inside a grant, after its journal was written: the next start
// finishes that grant, once, and the store's later report of the same
// order grants nothing more.
TEST(ShopRestart, AGrantCutShortIsFinishedFromItsJournal) {
    ge::testing::World world;
    UserInfo::ResetInstance();
    auto user = UserInfo::GetInstance();
    user->SetCoin(10);
    user->SetIsAdRemove(false);
    ge::PlayerPrefs::SetString(
        PurchaseLedger::kJournalKey,
        R"({"order":"order-7","product":"p","coin":3010,"life":5,"isAdRemove":true,)"
        R"("infiniteLife":false,"infiniteTime":0})");
    UserInfo::ResetInstance();
    PurchaseLedger::Recover();
    EXPECT_EQ(UserInfo::GetInstance()->coin(), 3010);
    EXPECT_TRUE(UserInfo::GetInstance()->isAdRemove());
    EXPECT_FALSE(ge::PlayerPrefs::HasKey(PurchaseLedger::kJournalKey));
    EXPECT_FALSE(PurchaseLedger::Grant({"p", "order-7"}, Pack3000(), 0));
    EXPECT_EQ(UserInfo::GetInstance()->coin(), 3010);
    // A journal that never got whole counts as nothing.
    ge::PlayerPrefs::SetString(PurchaseLedger::kJournalKey, R"({"order":"order-8","co)");
    PurchaseLedger::Recover();
    EXPECT_EQ(UserInfo::GetInstance()->coin(), 3010);
    EXPECT_FALSE(PurchaseLedger::IsGranted("order-8"));
    EXPECT_TRUE(PurchaseLedger::Grant({"p", "order-8"}, Pack3000(), 0));
    EXPECT_EQ(UserInfo::GetInstance()->coin(), 6010);
    UserInfo::ResetInstance();
}

}  // namespace
