// Paid goods across a killed program. A child process (this test binary
// started again with QL_SHOP_CHILD set) buys a coin pack through the real
// purchase client and grants it the way the shop does, and is killed with
// SIGKILL after the payment, after the grant or after the consume; then the
// program is started again on the same data folder, twice. Each purchase
// is granted exactly once, the ledger shows it consumed, and the
// preference store's file passes SQLite's integrity check.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "../app/kill_restart.h"
#include "game/common/user_info.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/runtime.h"
#include "gameengine/java/java_bridge.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/testing/testing.h"
#include "platform/iap/in_app_purchasing.h"
#include "screens/shop/purchase_ledger.h"

namespace {

namespace fs = std::filesystem;
using RareDaros::Quillory::Common::UserInfo;
using RareDaros::Quillory::Shop::Goods;
using RareDaros::Quillory::Shop::PurchaseLedger;
using namespace Travik::InAppPurchasing;

using apptest::SayToParent;
using apptest::WaitForTheKill;
constexpr const char* kChildSuite = "ShopChild";
constexpr const char* kChildSwitch = "QL_SHOP_CHILD";
constexpr const char* kProduct = "com.raredaros.quillory.coin3000";

Goods Pack3000() {
    Goods goods;
    goods.coins = 3000;
    goods.infiniteTicks = 4 * ge::TimeSpan::TicksPerHour;
    goods.removeAds = true;
    return goods;
}

// ---- the child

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
        SayToParent("profile " + std::to_string(user->coin()) + " " +
                    std::to_string(user->isAdRemove()) + " " +
                    std::to_string(user->infiniteLife()) + " consumed " +
                    std::to_string(store.CallStatic<int>("consumedCount", std::string(kProduct))) +
                    " unconsumed '" +
                    store.CallStatic<std::string>("unconsumedOrder", std::string(kProduct)) + "'");
        return;
    }
    SayToParent("start " + std::to_string(UserInfo::GetInstance()->coin()));
    client.Purchase(
        kProduct, [&](const PurchaseReceipt& r) { inbox.Push(r); },
        [](int code) { SayToParent("failed " + std::to_string(code)); });
    PurchaseReceipt paid;
    if (!inbox.Pop(paid, std::chrono::seconds(20)))
        _exit(4);
    if (mode == "pay") {
        SayToParent("step");
        WaitForTheKill();
    }
    grant(paid);
    if (mode == "grant") {
        SayToParent("step");
        WaitForTheKill();
    }
    client.Consume(paid.productId);
    store.CallStatic("flush");
    SayToParent("step");
    WaitForTheKill();
}

[[maybe_unused]] const bool childRegistered =
    apptest::RegisterChildMode(kChildSuite, kChildSwitch, RunChild);

// ---- the parent

TEST(ShopRestart, APurchaseKilledAtAnyStepIsGrantedExactlyOnce) {
    for (const char* step : {"pay", "grant", "consume"}) {
        SCOPED_TRACE(step);
        ge::testing::TempFolder data;
        int startCoin = -1;
        {
            apptest::KillableChild buyer(kChildSuite, kChildSwitch, step, data.path());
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
            apptest::KillableChild again(kChildSuite, kChildSwitch, "restart", data.path());
            EXPECT_EQ(again.AwaitLine("profile "), granted);
            EXPECT_EQ(again.Wait(), 0);
        }
        EXPECT_EQ(apptest::IntegrityCheck(data.path() / "prefs.sqlite3"), "ok");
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
