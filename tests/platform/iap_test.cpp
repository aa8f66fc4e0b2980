// Purchases through the billing library's Java side and its local store:
// outcomes, the ledger, the one-pending rule, how a pending purchase ends
// (time-out included), late answers and the listener's threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gameengine/java/java_bridge.h"
#include "gameengine/testing/testing.h"
#include "platform/iap/in_app_purchasing.h"

namespace {

using namespace Travik::InAppPurchasing;
using ge::java::JavaClass;
using namespace std::chrono_literals;

// Polls for what another thread (the store's, the time-out's) brings about.
bool WaitFor(const std::function<bool()>& pred) {
    // The steady clock keeps a wall-clock change from stretching or cutting the wait. The 5 s only
    // bound a hang: a condition that comes true ends the loop after about one more sleep.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!pred() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Asked once more after the loop, so a condition that came true during the last sleep still
    // counts.
    return pred();
}

// What a purchase's two callbacks heard, from any thread.
struct Heard {
    // Guards both lists: the callbacks may run on another thread while the test polls Ends().
    std::mutex mutex;
    std::vector<PurchaseReceipt> paid;
    std::vector<int> failed;

    // The callback captures this object, so a Heard has to stay alive until its purchase has
    // ended.
    PurchasedCallback OnPaid() {
        return [this](const PurchaseReceipt& r) {
            std::lock_guard lock(mutex);
            paid.push_back(r);
        };
    }
    PurchaseFailedCallback OnFailed() {
        return [this](int code) {
            std::lock_guard lock(mutex);
            failed.push_back(code);
        };
    }
    // Adds both lists, so a wait ends on either kind of answer, and a total above 1 would mean
    // that one purchase ended twice.
    size_t Ends() {
        std::lock_guard lock(mutex);
        return paid.size() + failed.size();
    }
};

class IapTest : public ::testing::Test {
protected:
    // The store is driven through static Java methods and a process has one JVM, so what one test
    // sets would reach the next if it were not put back here.
    IapTest() : store_("com.tallgrove.iap.LocalStore") {
        store_.CallStatic("reset");
        store_.CallStatic("setDelayMillis", 0);
    }
    // Members are destroyed after this body, so answers still under way are delivered while the
    // client, the log and the runtime exist.
    ~IapTest() override {
        try {
            Flush();
        } catch (const std::exception& e) {
            // A destructor is noexcept by default: an exception leaving it would end the whole
            // test process, so a Java failure is turned into a failure of this test.
            ADD_FAILURE() << e.what();
        }
    }

    // The outcome stays in force until it is set again; the consume test sets it once for all its
    // purchases.
    void Outcome(const std::string& o) { store_.CallStatic("setOutcome", o); }
    void Delay(int ms) { store_.CallStatic("setDelayMillis", ms); }
    void Flush() { store_.CallStatic("flush"); }
    int Consumed(const std::string& id) { return store_.CallStatic<int>("consumedCount", id); }
    std::string UnconsumedOrder(const std::string& id) {
        return store_.CallStatic<std::string>("unconsumedOrder", id);
    }
    // Reads the file anew on each call. A missing file gives empty text rather than an error, so a
    // search in it fails and the test prints what it found.
    std::string Ledger() {
        std::ifstream in(world.runtime().persistentDataPath() / "billing-ledger.properties");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Order matters: the world is built before the client and destroyed after it.
    ge::testing::World world;
    PurchasingAndClient client;

private:
    JavaClass store_;
};

TEST_F(IapTest, OutcomesOfTheStoreReachOnlyThePurchasedCallback) {
    struct Case {
        const char* outcome;
        bool granted;
    } cases[] = {{"purchased", true}, {"cancelled", false}, {"error", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Each case buys its own product, since a paid one stays owned and would be refused next
        // time.
        const std::string product = std::string("coin_") + c.outcome;
        Outcome(c.outcome);
        // Atomic, because the callback runs on the store's thread while this thread reads the
        // count.
        std::atomic<int> runs = 0;
        client.Purchase(product, [&] { ++runs; });
        Flush();
        EXPECT_EQ(runs, c.granted ? 1 : 0);
        // Holds for all three outcomes: a cancelled or failed purchase has to free the pending
        // slot just as a paid one does.
        EXPECT_FALSE(client.HasPending());
        EXPECT_EQ(client.IsPurchased(product), c.granted);
    }
}

TEST_F(IapTest, ConsumeFreesTheProductAndTheLedgerKeepsTheCount) {
    Outcome("purchased");
    int runs = 0;
    // The second round is paid only if the first round's Consume freed the product. Consume is
    // called from inside the purchased callback, so the client has to accept a call while it is
    // still delivering an answer.
    for (int round = 0; round < 2; ++round) {
        client.Purchase("lives_5", [&] {
            ++runs;
            client.Consume("lives_5");
        });
        Flush();
    }
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(client.IsPurchased("lives_5"));
    EXPECT_EQ(Consumed("lives_5"), 2);
    // The ledger holds a running total per product, not one entry per purchase: two rounds leave
    // the single value 2.
    EXPECT_NE(Ledger().find("consumed.lives_5=2"), std::string::npos) << Ledger();

    // Bought and not consumed: the store refuses a second purchase.
    client.Purchase("pack", [] {});
    Flush();
    ASSERT_TRUE(client.IsPurchased("pack"));
    bool again = false;
    // The outcome is still "purchased", so it is ownership alone that keeps this callback from
    // running.
    client.Purchase("pack", [&] { again = true; });
    Flush();
    EXPECT_FALSE(again);
    EXPECT_FALSE(client.HasPending());
}

TEST_F(IapTest, SecondPurchaseWhilePendingIsRefusedAndCannotTakeTheFirstPayment) {
    Outcome("purchased");
    // Keeps coin_200 pending while the next two purchases are tried; with no delay its answer
    // could come first and free the slot.
    Delay(100);
    std::vector<std::string> granted;
    std::mutex m;
    client.Purchase("coin_200", [&] {
        std::lock_guard l(m);
        granted.push_back("coin_200");
    });
    client.Purchase("timelimit", [&] {
        std::lock_guard l(m);
        granted.push_back("timelimit");
    });
    EXPECT_TRUE(world.log().Contains("iap: purchase of timelimit refused"));
    // A refusal is heard inside the call, so a shop can free its button.
    Heard refused;
    client.Purchase("lives_5", refused.OnPaid(), refused.OnFailed());
    // Read without a flush or the lock, because the refusal runs on this thread before Purchase
    // returns.
    EXPECT_EQ(refused.failed, std::vector<int>{BillingCode::CODE_ANOTHER_PURCHASE_PENDING});
    Flush();
    // Comparing the whole list shows both that coin_200 was granted once and that its payment did
    // not run the callback of timelimit.
    EXPECT_EQ(granted, std::vector<std::string>{"coin_200"});
    EXPECT_FALSE(client.IsPurchased("timelimit"));
    EXPECT_TRUE(refused.paid.empty());
}

// Every unpaid end of a pending purchase: its failure callback hears why,
// once, and the next purchase is accepted.
TEST_F(IapTest, EveryUnpaidEndIsHeardOnceAndFreesTheNextPurchase) {
    struct Case {
        const char* outcome;
        bool ownedBefore;  // paid earlier and never consumed
        int code;
    } cases[] = {
        {"none", false, BillingCode::CODE_TIMED_OUT},  // the store never answers
        {"cancelled", false, BillingCode::CODE_USER_CANCELED},
        {"error", false, BillingCode::CODE_ERROR},
        {"purchased", true, BillingCode::CODE_ITEM_ALREADY_OWNED},
    };
    std::mutex m;
    std::vector<PurchaseReceipt> listed;
    client.SetUnconsumedPurchaseListener([&](const PurchaseReceipt& r) {
        std::lock_guard lock(m);
        listed.push_back(r);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        const std::string product = std::string("pack_") + c.outcome;
        if (c.ownedBefore) {
            Outcome("purchased");
            // Leaves the product paid but not consumed, so the purchase below is refused as
            // already owned although the outcome is "purchased". A null callback is accepted.
            client.Purchase(product, nullptr);
            Flush();
        }
        // Only the silent store gets a short time-out. The others get 60 s, so that the time-out
        // cannot overtake the store's answer and change the code.
        client.SetPurchaseTimeout(c.code == BillingCode::CODE_TIMED_OUT ? 50ms : 60s);
        Outcome(c.outcome);
        Heard heard;
        client.Purchase(product, heard.OnPaid(), heard.OnFailed());
        // In the "none" case the end comes from the time-out and not from the store, so the test
        // polls for it instead of relying on Flush.
        ASSERT_TRUE(WaitFor([&] { return heard.Ends() > 0; }));
        Flush();
        Flush();  // and the listing that an owned product asks for
        EXPECT_EQ(heard.failed, std::vector<int>{c.code});
        EXPECT_TRUE(heard.paid.empty());
        EXPECT_FALSE(client.HasPending());
        {
            // An owned product reaches the listener, so the game can grant and
            // consume it instead of being refused for good.
            std::lock_guard lock(m);
            // Only the owned case expects a receipt: pack_purchased with the order number the
            // store itself holds. Comparing whole lists also catches a receipt delivered twice.
            const auto expected =
                c.ownedBefore ? std::vector<PurchaseReceipt>{{product, UnconsumedOrder(product)}}
                              : std::vector<PurchaseReceipt>{};
            EXPECT_EQ(listed, expected);
            listed.clear();
        }

        Outcome("purchased");
        client.SetPurchaseTimeout(60s);
        Heard next;
        // A different product, because pack_purchased is still owned at this point and would be
        // refused again.
        client.Purchase(product + "_next", next.OnPaid(), next.OnFailed());
        Flush();
        ASSERT_EQ(next.paid.size(), 1u);
        EXPECT_EQ(next.paid[0].productId, product + "_next");
        EXPECT_EQ(next.paid[0].orderId, UnconsumedOrder(product + "_next"));
        EXPECT_FALSE(next.paid[0].orderId.empty());
        // Consumed so that it does not turn up as unconsumed in the listing of a later case, which
        // expects exactly one receipt.
        client.Consume(product + "_next");
    }
}

TEST_F(IapTest, PaymentAfterTheTimeOutRunsNoOldCallbackAndIsKeptForTheListener) {
    Outcome("purchased");
    // The answer takes 200 ms and the time-out 50 ms, so the purchase fails first and its payment
    // arrives about 150 ms later.
    Delay(200);
    client.SetPurchaseTimeout(50ms);
    Heard first;
    client.Purchase("coin_200", first.OnPaid(), first.OnFailed());
    ASSERT_TRUE(WaitFor([&] { return first.Ends() > 0; }));
    EXPECT_EQ(first.failed, std::vector<int>{BillingCode::CODE_TIMED_OUT});

    // Accepted while the late answer is still on its way, and not taken by it.
    client.SetPurchaseTimeout(60s);
    Heard second;
    client.Purchase("lives_5", second.OnPaid(), second.OnFailed());
    EXPECT_TRUE(client.HasPending());
    Flush();
    // Still one end in total: the late payment ran neither callback of the purchase that had timed
    // out.
    EXPECT_EQ(first.failed.size() + first.paid.size(), 1u);
    ASSERT_EQ(second.paid.size(), 1u);
    EXPECT_EQ(second.paid[0].productId, "lives_5");
    EXPECT_TRUE(world.log().Contains("iap: late payment for coin_200"));

    // No listener was set when it came: handed over as soon as one is.
    std::vector<PurchaseReceipt> listed;
    client.SetUnconsumedPurchaseListener([&](const PurchaseReceipt& r) { listed.push_back(r); });
    // Checked without a flush: the kept receipt is handed over inside the call that sets the
    // listener.
    EXPECT_EQ(listed, (std::vector<PurchaseReceipt>{{"coin_200", UnconsumedOrder("coin_200")}}));
    // Handing over a receipt does not consume it; the product stays owned until Consume is called.
    EXPECT_TRUE(client.IsPurchased("coin_200"));
}

// The listener as the Java side speaks it, by name through the proxy.
TEST_F(IapTest, ListenerScriptsRunAtMostThePendingCallbackOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> calls;
        int runs;
    } cases[] = {
        {"purchased", {"purchase", "purchased"}, 1},
        {"purchased twice", {"purchase", "purchased", "purchased"}, 1},
        {"error then purchased", {"purchase", "error", "purchased"}, 0},
        {"nothing pending", {"purchased"}, 0},
        {"history restored", {"purchase", "restored"}, 0},
    };
    Outcome("none");  // the store never answers: the script is the only voice
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        // "purchase" is the game's call; the other words are answers from the Java side. In "error
        // then purchased" the error ends the purchase, so the payment finds nothing pending and
        // the count stays 0.
        for (const auto& call : c.calls) {
            if (call == "purchase") {
                client.Purchase("p", [&] { ++runs; });
            } else if (call == "purchased") {
                // The call names no product, so the client can only match it to the purchase that
                // is pending.
                client.object().Call("onProductPurchasedCallback");
            } else if (call == "restored") {
                client.object().Call("onPurchaseHistoryRestoredCallback");
            } else {
                client.object().Call("onBillingErrorCallback", 6);
            }
        }
        EXPECT_EQ(runs, c.runs);
        client.object().Call("onBillingErrorCallback", 1);  // clear for the next case
    }
}

TEST_F(IapTest, CallbackRunsOnTheListenersThreadAndThePostLandsOnTheMain) {
    Outcome("purchased");
    std::thread::id ranOn;
    std::thread::id grantedOn;
    client.Purchase("coin_200", [&] {
        ranOn = std::this_thread::get_id();
        // Post only queues the work; it runs in world.Step() below, on the thread that calls Step.
        world.runtime().Post([&] { grantedOn = std::this_thread::get_id(); });
    });
    Flush();
    // A default thread id stands for no thread, so this proves that the callback ran at all before
    // its thread is compared.
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    world.Step();
    EXPECT_EQ(grantedOn, std::this_thread::get_id());

    // And a listener call from a thread of our own.
    bool ran = false;
    Outcome("none");
    client.Purchase("coin_500", [&] { ran = true; });
    // The callback runs inside the Java call, so after the join the flag can be read without a
    // flush.
    std::thread([&] { client.object().Call("onProductPurchasedCallback"); }).join();
    EXPECT_TRUE(ran);
}

TEST_F(IapTest, CreateSendsTheKeyOrEmptyText) {
    client.Create();
    // The log tells only whether a key was given and does not show the key.
    EXPECT_TRUE(world.log().Contains("billing: create (no key)"));
    client.Create("MIIB-public-key");
    EXPECT_TRUE(world.log().Contains("billing: create (key set)"));
}

TEST_F(IapTest, FacadeUsesTheBridgeClientUnlessTheDevelopmentSwitchIsOn) {
    ASSERT_FALSE(InAppPurchasing::DevelopmentClientChosen());
    auto& iap = InAppPurchasing::Instance();
    EXPECT_EQ(&iap, &InAppPurchasing::Instance());
    // The cast proves which client was chosen and gives access to HasPending. The facade's client
    // is not the fixture's, so its pending state has to be asked of this one.
    auto* bridged = dynamic_cast<PurchasingAndClient*>(&iap.client());
    ASSERT_NE(bridged, nullptr);
    Outcome("cancelled");
    bool granted = false;
    iap.Purchase("coin_200", [&] { granted = true; });
    Flush();
    EXPECT_FALSE(granted);
    EXPECT_FALSE(bridged->HasPending());
}

TEST(IapDesktopClient, GrantsAtOnceForFree) {
    PurchasingWinClient win;
    int runs = 0;
    win.Purchase("anything", [&] { ++runs; });
    // A null callback is accepted, and the count below stays at 1.
    win.Purchase("no callback", nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(win.IsPurchased("never bought"));
}

}  // namespace
