#pragma once
// Store purchases for consumable products.
//
//   auto& iap = Travik::InAppPurchasing::InAppPurchasing::Instance();
//   iap.SetUnconsumedPurchaseListener([=](const PurchaseReceipt& r) {   // billing thread
//       runtime.Post([=] { GrantOnce(r); iap.Consume(r.productId); });
//   });
//   iap.Create(licenseKey);
//   iap.Purchase(productId,
//       [=](const PurchaseReceipt& r) {                               // billing thread
//           runtime.Post([=] { GrantOnce(r); iap.Consume(r.productId); });
//       },
//       [=](int code) { runtime.Post([=] { ShowFailure(code); }); });
//
// Threads: the operations may be called from any thread (they are Java
// calls). Callbacks run on the thread of the billing library's listener
// call, which on this build is the store's own thread, or on the client's
// time-out thread; never on the main thread: they must post their scene and
// profile work to the main thread. (A refused purchase's failure callback
// and kept receipts handed to a new listener run on the caller's thread.)
//
// One purchase at a time: a Purchase while another is pending is refused,
// logged and its failure callback hears CODE_ANOTHER_PURCHASE_PENDING inside
// the call (its purchased callback never runs). A pending purchase ends
// exactly once: paid (its purchased callback), or unpaid on a billing error,
// a cancel, an owned product or the time-out (60 s unless set otherwise; its
// failure callback with the code). Then the next purchase is accepted. The
// form with a callback without arguments hears no failure.
//
// Nothing paid is lost: a payment that no pending purchase waits for any
// more (it came after the time-out), and every product that the store holds
// as owned and not consumed when the client first connects ("create"), goes
// to the unconsumed-purchase listener as a receipt, or is kept for it until
// one is set. A refusal because the product is owned has the store list its
// unconsumed purchases again. A receipt's order id names the payment for
// good: the game grants by order id, so a purchase reported again (after a
// kill between its grant and its consume) is granted once; it consumes the
// product after the grant is durable. A consumed product is never reported
// again.
//
// Errors of the Java side (missing class or method, a Java exception) reach
// the caller as ge::java::JavaException; a purchase whose Java call fails
// that way is not pending and its callbacks never run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gameengine/java/java_bridge.h"

namespace Travik::InAppPurchasing {

using PurchaseCallback = std::function<void()>;

// One paid purchase: the product and the store's order id for it (empty
// when a billing library reports a purchase without naming it).
struct PurchaseReceipt {
    std::string productId;
    std::string orderId;
    friend bool operator==(const PurchaseReceipt&, const PurchaseReceipt&) = default;
    // "productId/orderId", for logs and test failures.
    friend std::ostream& operator<<(std::ostream& out, const PurchaseReceipt& r) {
        return out << r.productId << '/' << r.orderId;
    }
};

using PurchasedCallback = std::function<void(const PurchaseReceipt&)>;
// Hears a BillingCode.
using PurchaseFailedCallback = std::function<void(int code)>;
using UnconsumedPurchaseListener = std::function<void(const PurchaseReceipt&)>;

// Why a purchase failed: the billing library's codes, and the client's own
// (negative, never sent by a store).
struct BillingCode {
    static constexpr int CODE_USER_CANCELED = 1;
    static constexpr int CODE_ERROR = 6;
    static constexpr int CODE_ITEM_ALREADY_OWNED = 7;
    // The store did not answer within the client's time-out.
    static constexpr int CODE_TIMED_OUT = -1;
    // Refused at once: another purchase is still pending.
    static constexpr int CODE_ANOTHER_PURCHASE_PENDING = -2;
};

class IPurchasingClient {
public:
    virtual ~IPurchasingClient() = default;
    virtual void Create(const std::string& licenseKey) = 0;
    virtual void Create() = 0;
    // The callback runs when this purchase is paid; it hears no failure.
    virtual void Purchase(const std::string& productId, PurchaseCallback onProductPurchased) = 0;
    virtual bool IsPurchased(const std::string& productId) = 0;
    virtual void Consume(const std::string& productId) = 0;
    // Exactly one of the two callbacks runs, once (either may be empty).
    virtual void Purchase(const std::string& productId, PurchasedCallback onPurchased,
                          PurchaseFailedCallback onFailed) = 0;
    // Replaces the listener; receipts kept for want of one are handed to it
    // at once, on the caller's thread. An empty listener keeps them again.
    virtual void SetUnconsumedPurchaseListener(UnconsumedPurchaseListener listener) = 0;
};

// The status codes of the native purchase layer.
struct ErrorCode {
    static constexpr int CODE_NOTALLOWEDPURCHASE = 101;
    static constexpr int CODE_GETTINGPRODUCTINFO = 102;
    static constexpr int CODE_GETPRODUCTINFOSUCCESS = 103;
    static constexpr int CODE_PRODUCTNOTEXISTS = 104;
    static constexpr int CODE_PURCHASESUCCESS = 105;
    static constexpr int CODE_PURCHASEFAILURE = 106;
    static constexpr int CODE_PURCHASING = 107;
    static constexpr int CODE_PURCHASERESTORED = 108;
    static constexpr int CODE_PURCHASEDEFERRED = 109;
};

// The client over the Java billing library: one purchasing object built in
// the constructor, and this proxy as its listener. Its time-out thread
// lives as long as the client.
class PurchasingAndClient : public ge::java::JavaProxy, public IPurchasingClient {
public:
    static constexpr const char* PlayerClassName = "com.pirn.player.GamePlayer";
    static constexpr const char* PruchasingClassName = "com.tallgrove.iap.InAppPurchasing";
    static constexpr const char* ListenerInterfaceName = "com.tallgrove.iap.PurchasingListener";
    // A store that has not answered in this time is taken to have failed;
    // a phone's billing sheet is long closed by then.
    static constexpr std::chrono::milliseconds DefaultPurchaseTimeout{60'000};

    PurchasingAndClient();
    ~PurchasingAndClient() override;

    void Create(const std::string& licenseKey) override;
    void Create() override;
    void Purchase(const std::string& productId, PurchaseCallback onProductPurchased) override;
    void Purchase(const std::string& productId, PurchasedCallback onPurchased,
                  PurchaseFailedCallback onFailed) override;
    bool IsPurchased(const std::string& productId) override;
    void Consume(const std::string& productId) override;
    void SetUnconsumedPurchaseListener(UnconsumedPurchaseListener listener) override;
    void Subscribe(const std::string& subscriptionId);
    bool IsSubscribed(const std::string& subscriptionId);
    std::string GetProductListingDetails(const std::string& productId);
    std::string GetSubscriptionListingDetails(const std::string& subscriptionId);
    void LoadOwnerPurchasesFromGoogle();

    // For purchases started afterwards.
    void SetPurchaseTimeout(std::chrono::milliseconds timeout);

    // The listener, as the Java side calls it (any thread). The first three
    // name no product and apply to whatever purchase is pending.
    void onProductPurchasedCallback();
    void onPurchaseHistoryRestoredCallback();
    void onBillingErrorCallback(int code);
    void onPurchaseCompleted(const std::string& productId, const std::string& orderId);
    void onPurchaseFailed(const std::string& productId, int code);
    void onUnconsumedPurchase(const std::string& productId, const std::string& orderId);

    bool HasPending() const;

private:
    struct Pending {
        std::string productId;
        PurchasedCallback onPurchased;
        PurchaseFailedCallback onFailed;
        std::chrono::steady_clock::time_point deadline;
        uint64_t serial = 0;
    };

    // Takes the pending purchase if it is for the product (any product when
    // productId is null).
    std::optional<Pending> TakePending(const std::string* productId);
    void Fail(Pending pending, int code);
    void ReportUnconsumed(PurchaseReceipt receipt);
    void WatchTimeouts();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Pending> pending_;
    uint64_t nextSerial_ = 1;
    std::chrono::milliseconds timeout_ = DefaultPurchaseTimeout;
    UnconsumedPurchaseListener unconsumedListener_;
    std::vector<PurchaseReceipt> keptReceipts_;
    bool stopping_ = false;
    ge::java::JavaObject m_inAppPurchasing;
    std::thread watchdog_;
};

// Desktop development client: everything succeeds at once for free. Only the
// development switch (QL_DEV_FREE_PURCHASES=1) chooses it.
class PurchasingWinClient : public IPurchasingClient {
public:
    void Create(const std::string&) override {}
    void Create() override {}
    void Purchase(const std::string&, PurchaseCallback onProductPurchased) override {
        if (onProductPurchased)
            onProductPurchased();
    }
    void Purchase(const std::string& productId, PurchasedCallback onPurchased,
                  PurchaseFailedCallback) override {
        if (onPurchased)
            onPurchased({productId, "free-" + std::to_string(++freeOrders_)});
    }
    bool IsPurchased(const std::string&) override { return true; }
    void Consume(const std::string&) override {}
    // Nothing is ever paid, so nothing is left unconsumed.
    void SetUnconsumedPurchaseListener(UnconsumedPurchaseListener) override {}

private:
    int freeOrders_ = 0;
};

class InAppPurchasing {
public:
    // Made on first use with the client of this build.
    static InAppPurchasing& Instance();
    // Whether the development switch selects the free desktop client.
    static bool DevelopmentClientChosen();

    void Create(const std::string& licenseKey) { m_purchasingClient->Create(licenseKey); }
    void Create() { m_purchasingClient->Create(); }
    void Purchase(const std::string& productId, PurchaseCallback onProductPurchased) {
        m_purchasingClient->Purchase(productId, std::move(onProductPurchased));
    }
    void Purchase(const std::string& productId, PurchasedCallback onPurchased,
                  PurchaseFailedCallback onFailed) {
        m_purchasingClient->Purchase(productId, std::move(onPurchased), std::move(onFailed));
    }
    void Consume(const std::string& productId) { m_purchasingClient->Consume(productId); }
    void SetUnconsumedPurchaseListener(UnconsumedPurchaseListener listener) {
        m_purchasingClient->SetUnconsumedPurchaseListener(std::move(listener));
    }
    IPurchasingClient& client() { return *m_purchasingClient; }

private:
    InAppPurchasing();
    std::unique_ptr<IPurchasingClient> m_purchasingClient;
};

}  // namespace Travik::InAppPurchasing
