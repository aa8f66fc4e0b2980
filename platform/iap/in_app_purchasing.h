#pragma once
// Store purchases for consumable products.
//
//   auto& iap = Travik::InAppPurchasing::InAppPurchasing::Instance();
//   iap.Create(licenseKey);
//   iap.Purchase(productId, [=] {          // on the billing thread
//       runtime.Post([=] { iap.Consume(productId); GrantGoods(); });
//   });
//
// Threads: the operations may be called from any thread (they are Java
// calls). A purchase callback runs on the thread of the billing library's
// listener call, which on this build is the store's own thread, never the
// main thread: the callback must post its scene and profile work to the
// main thread.
//
// One purchase at a time: a Purchase while another is pending is refused
// and logged, and its callback never runs, since the purchased notification
// names no product and would otherwise grant the later product's goods for
// the earlier payment. A billing error (cancel, failure, already owned)
// drops the pending callback without running it.
//
// Errors of the Java side (missing class or method, a Java exception) reach
// the caller as ge::java::JavaException.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "gameengine/java/java_bridge.h"

namespace Travik::InAppPurchasing {

using PurchaseCallback = std::function<void()>;

class IPurchasingClient {
public:
    virtual ~IPurchasingClient() = default;
    virtual void Create(const std::string& licenseKey) = 0;
    virtual void Create() = 0;
    virtual void Purchase(const std::string& productId, PurchaseCallback onProductPurchased) = 0;
    virtual bool IsPurchased(const std::string& productId) = 0;
    virtual void Consume(const std::string& productId) = 0;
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
// the constructor, and this proxy as its listener.
class PurchasingAndClient : public ge::java::JavaProxy, public IPurchasingClient {
public:
    static constexpr const char* PlayerClassName = "com.pirn.player.GamePlayer";
    static constexpr const char* PruchasingClassName = "com.tallgrove.iap.InAppPurchasing";
    static constexpr const char* ListenerInterfaceName = "com.tallgrove.iap.PurchasingListener";

    PurchasingAndClient();

    void Create(const std::string& licenseKey) override;
    void Create() override;
    void Purchase(const std::string& productId, PurchaseCallback onProductPurchased) override;
    bool IsPurchased(const std::string& productId) override;
    void Consume(const std::string& productId) override;
    void Subscribe(const std::string& subscriptionId);
    bool IsSubscribed(const std::string& subscriptionId);
    std::string GetProductListingDetails(const std::string& productId);
    std::string GetSubscriptionListingDetails(const std::string& subscriptionId);
    void LoadOwnerPurchasesFromGoogle();

    // The listener, as the Java side calls it (any thread).
    void onProductPurchasedCallback();
    void onPurchaseHistoryRestoredCallback();
    void onBillingErrorCallback(int code);

    bool HasPending() const;

private:
    mutable std::mutex mutex_;
    PurchaseCallback m_onProductPurchased;
    ge::java::JavaObject m_inAppPurchasing;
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
    bool IsPurchased(const std::string&) override { return true; }
    void Consume(const std::string&) override {}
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
    void Consume(const std::string& productId) { m_purchasingClient->Consume(productId); }
    IPurchasingClient& client() { return *m_purchasingClient; }

private:
    InAppPurchasing();
    std::unique_ptr<IPurchasingClient> m_purchasingClient;
};

}  // namespace Travik::InAppPurchasing
