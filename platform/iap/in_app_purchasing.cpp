#include "platform/iap/in_app_purchasing.h"

#include <cstdlib>
#include <cstring>

#include "gameengine/core/log.h"

namespace Travik::InAppPurchasing {

using ge::java::JavaClass;
using ge::java::JavaObject;

PurchasingAndClient::PurchasingAndClient() : JavaProxy(ListenerInterfaceName) {
    // Bound before Java can see the proxy: a call may come at once.
    On("onProductPurchasedCallback", [this] { onProductPurchasedCallback(); });
    On("onPurchaseHistoryRestoredCallback", [this] { onPurchaseHistoryRestoredCallback(); });
    On("onBillingErrorCallback", [this](int code) { onBillingErrorCallback(code); });
    JavaObject activity = JavaClass(PlayerClassName).GetStatic<JavaObject>("currentActivity");
    m_inAppPurchasing = JavaObject(PruchasingClassName, activity, object());
}

void PurchasingAndClient::Create(const std::string& licenseKey) {
    m_inAppPurchasing.Call("create", licenseKey);
}

void PurchasingAndClient::Create() {
    m_inAppPurchasing.Call("create", std::string());
}

void PurchasingAndClient::Purchase(const std::string& productId,
                                   PurchaseCallback onProductPurchased) {
    {
        std::lock_guard lock(mutex_);
        if (m_onProductPurchased) {
            ge::Log::Warning("iap: purchase of " + productId +
                             " refused: another purchase is still pending");
            return;
        }
        m_onProductPurchased = onProductPurchased ? std::move(onProductPurchased) : [] {};
    }
    try {
        m_inAppPurchasing.Call<bool>("purchase", productId);
    } catch (...) {
        std::lock_guard lock(mutex_);
        m_onProductPurchased = nullptr;
        throw;
    }
}

bool PurchasingAndClient::IsPurchased(const std::string& productId) {
    return m_inAppPurchasing.Call<bool>("isPurchaseed", productId);
}

void PurchasingAndClient::Consume(const std::string& productId) {
    m_inAppPurchasing.Call<bool>("consume", productId);
}

void PurchasingAndClient::Subscribe(const std::string& subscriptionId) {
    m_inAppPurchasing.Call<bool>("subscribe", subscriptionId);
}

bool PurchasingAndClient::IsSubscribed(const std::string& subscriptionId) {
    return m_inAppPurchasing.Call<bool>("isSubscribed", subscriptionId);
}

std::string PurchasingAndClient::GetProductListingDetails(const std::string& productId) {
    return m_inAppPurchasing.Call<std::string>("getProductListingDetails", productId);
}

std::string PurchasingAndClient::GetSubscriptionListingDetails(const std::string& id) {
    return m_inAppPurchasing.Call<std::string>("getSubscriptionListingDetails", id);
}

void PurchasingAndClient::LoadOwnerPurchasesFromGoogle() {
    m_inAppPurchasing.Call("loadOwnerPurchasesFromGoogle");
}

void PurchasingAndClient::onProductPurchasedCallback() {
    PurchaseCallback cb;
    {
        std::lock_guard lock(mutex_);
        cb = std::move(m_onProductPurchased);
        m_onProductPurchased = nullptr;
    }
    // Outside the lock: the callback may start the next purchase.
    if (cb)
        cb();
}

void PurchasingAndClient::onPurchaseHistoryRestoredCallback() {}

void PurchasingAndClient::onBillingErrorCallback(int code) {
    std::lock_guard lock(mutex_);
    if (m_onProductPurchased)
        ge::Log::Info("iap: purchase ended by billing code " + std::to_string(code));
    m_onProductPurchased = nullptr;
}

bool PurchasingAndClient::HasPending() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(m_onProductPurchased);
}

bool InAppPurchasing::DevelopmentClientChosen() {
    const char* v = std::getenv("QL_DEV_FREE_PURCHASES");
    return v && std::strcmp(v, "1") == 0;
}

InAppPurchasing::InAppPurchasing() {
    if (DevelopmentClientChosen()) {
        ge::Log::Warning("iap: development switch on: every purchase is granted free");
        m_purchasingClient = std::make_unique<PurchasingWinClient>();
    } else {
        m_purchasingClient = std::make_unique<PurchasingAndClient>();
    }
}

InAppPurchasing& InAppPurchasing::Instance() {
    static InAppPurchasing instance;
    return instance;
}

}  // namespace Travik::InAppPurchasing
