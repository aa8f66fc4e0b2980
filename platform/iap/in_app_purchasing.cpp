/*
 * Sells one product at a time through a Java billing object and gives each accepted purchase a
 * single end. Purchase fills pending_; a listener call, the time-out thread or a throwing Java
 * call empties it under mutex_, and whichever empties it decides how the purchase ends. Game
 * callbacks run only after mutex_ is released, so they may call back into the client. Payments
 * that match nothing pending go to the unconsumed-purchase listener or wait in keptReceipts_.
 */
#include "platform/iap/in_app_purchasing.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "gameengine/core/log.h"

namespace Travik::InAppPurchasing {

using ge::java::JavaClass;
using ge::java::JavaObject;

namespace {

// A callback's exception ends that callback only: on the time-out thread it
// would end the program, and on the store's thread it would become a Java
// exception that the store only logs.
template <class F, class... A>
void RunGuarded(const char* what, const F& callback, const A&... args) {
    // Callbacks are optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (!callback)
        return;
    try {
        callback(args...);
    } catch (const std::exception& e) {
        ge::Log::Error(std::string("iap: ") + what + " threw: " + e.what());
    } catch (...) {
        ge::Log::Error(std::string("iap: ") + what + " threw");
    }
}

}  // namespace

PurchasingAndClient::PurchasingAndClient() : JavaProxy(ListenerInterfaceName) {
    // Bound before Java can see the proxy: a call may come at once. Text
    // arguments are taken by value: the bridge unboxes into the parameter type.
    On("onProductPurchasedCallback", [this] { onProductPurchasedCallback(); });
    On("onPurchaseHistoryRestoredCallback", [this] { onPurchaseHistoryRestoredCallback(); });
    On("onBillingErrorCallback", [this](int code) { onBillingErrorCallback(code); });
    On("onPurchaseCompleted", [this](std::string productId, std::string orderId) {
        onPurchaseCompleted(productId, orderId);
    });
    On("onPurchaseFailed",
       [this](std::string productId, int code) { onPurchaseFailed(productId, code); });
    On("onUnconsumedPurchase", [this](std::string productId, std::string orderId) {
        onUnconsumedPurchase(productId, orderId);
    });
    JavaObject activity = JavaClass(PlayerClassName).GetStatic<JavaObject>("currentActivity");
    m_inAppPurchasing = JavaObject(PruchasingClassName, activity, object());
    // Started last: if a Java call above throws, no running thread is left behind, and destroying
    // a joinable std::thread would end the program.
    watchdog_ = std::thread([this] { WatchTimeouts(); });
}

PurchasingAndClient::~PurchasingAndClient() {
    {
        // The flag is set under the lock so that the time-out thread cannot read it as false and
        // then miss the notification before it starts to wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Waits for a failure callback still running on that thread, because the thread uses this
    // object's members. A thread cannot join itself, so such a callback must not destroy the
    // client.
    watchdog_.join();
}

void PurchasingAndClient::Create(const std::string& licenseKey) {
    m_inAppPurchasing.Call("create", licenseKey);
}

void PurchasingAndClient::Create() {
    m_inAppPurchasing.Call("create", std::string());
}

void PurchasingAndClient::Purchase(const std::string& productId,
                                   PurchaseCallback onProductPurchased) {
    PurchasedCallback onPurchased;
    // An empty callback has to stay empty: wrapped in the lambda it would look set, and RunGuarded
    // would call it and log an exception.
    if (onProductPurchased)
        onPurchased = [cb = std::move(onProductPurchased)](const PurchaseReceipt&) { cb(); };
    Purchase(productId, std::move(onPurchased), nullptr);
}

void PurchasingAndClient::Purchase(const std::string& productId, PurchasedCallback onPurchased,
                                   PurchaseFailedCallback onFailed) {
    // Zero means refused, since nextSerial_ starts at 1 and no accepted purchase gets 0.
    uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        if (!pending_) {
            serial = nextSerial_++;
            // Stored before the Java call, because an answer given inside that call must already
            // find its purchase. The deadline is fixed here: with 60000 ms, a purchase begun at
            // second 10 expires at second 70 even if timeout_ changes meanwhile.
            pending_ = Pending{productId, std::move(onPurchased), onFailed,
                               std::chrono::steady_clock::now() + timeout_, serial};
        }
    }
    if (serial == 0) {
        // The purchased notification of the old store names no product, so
        // a second pending purchase could take the first one's payment.
        ge::Log::Warning("iap: purchase of " + productId +
                         " refused: another purchase is still pending");
        RunGuarded("failure callback", onFailed, BillingCode::CODE_ANOTHER_PURCHASE_PENDING);
        return;
    }
    // With nothing pending the time-out thread sleeps without a deadline, so it must be woken to
    // take up this one.
    wake_.notify_all();
    try {
        m_inAppPurchasing.Call<bool>("purchase", productId);
    } catch (...) {
        std::lock_guard lock(mutex_);
        // Unless it already ended (a store may answer inside the call).
        if (pending_ && pending_->serial == serial)
            pending_.reset();
        throw;
    }
}

bool PurchasingAndClient::IsPurchased(const std::string& productId) {
    // The Java method is found by this string, which the compiler cannot check, so its spelling
    // must stay as it is.
    return m_inAppPurchasing.Call<bool>("isPurchaseed", productId);
}

void PurchasingAndClient::Consume(const std::string& productId) {
    m_inAppPurchasing.Call<bool>("consume", productId);
}

void PurchasingAndClient::SetUnconsumedPurchaseListener(UnconsumedPurchaseListener listener) {
    std::vector<PurchaseReceipt> kept;
    {
        // Setting the listener and taking the kept receipts under one lock means that a receipt
        // arriving meanwhile is either in this batch or sees the new listener, never neither. The
        // receipts are then handed over in order of arrival, without the lock.
        std::lock_guard lock(mutex_);
        unconsumedListener_ = listener;
        if (listener)
            kept.swap(keptReceipts_);
    }
    for (const auto& receipt : kept)
        RunGuarded("unconsumed-purchase listener", listener, receipt);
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

void PurchasingAndClient::SetPurchaseTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    timeout_ = timeout;
}

// The one place where a store's answer claims the purchase. The swap under the lock lets only one
// of several racing answers get a value, and the others get an empty optional. With "gems"
// pending, a call naming "coins" takes nothing.
std::optional<PurchasingAndClient::Pending> PurchasingAndClient::TakePending(
    const std::string* productId) {
    std::optional<Pending> taken;
    {
        std::lock_guard lock(mutex_);
        if (pending_ && (!productId || pending_->productId == *productId))
            taken.swap(pending_);
    }
    if (taken)
        wake_.notify_all();
    return taken;
}

// The caller must have taken the purchase out of pending_ and released mutex_: the callback may
// start the next purchase, which locks the same non-recursive mutex.
void PurchasingAndClient::Fail(Pending pending, int code) {
    ge::Log::Info("iap: purchase of " + pending.productId + " failed with billing code " +
                  std::to_string(code));
    RunGuarded("failure callback", pending.onFailed, code);
}

void PurchasingAndClient::ReportUnconsumed(PurchaseReceipt receipt) {
    UnconsumedPurchaseListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = unconsumedListener_;
        // Checked under the same lock as the push, so that a listener set at this moment cannot
        // miss the receipt.
        if (!listener) {
            ge::Log::Info("iap: unconsumed purchase of " + receipt.productId + " (order " +
                          receipt.orderId + ") kept until a listener is set");
            keptReceipts_.push_back(std::move(receipt));
            return;
        }
    }
    RunGuarded("unconsumed-purchase listener", listener, receipt);
}

void PurchasingAndClient::onProductPurchasedCallback() {
    // Outside the lock: the callback may start the next purchase.
    if (auto pending = TakePending(nullptr))
        RunGuarded("purchased callback", pending->onPurchased,
                   PurchaseReceipt{pending->productId, {}});
    else
        ge::Log::Warning("iap: purchased notification with no purchase pending");
}

void PurchasingAndClient::onPurchaseHistoryRestoredCallback() {}

// With nothing pending, for example after a time-out, the code is dropped.
void PurchasingAndClient::onBillingErrorCallback(int code) {
    if (auto pending = TakePending(nullptr))
        Fail(std::move(*pending), code);
}

void PurchasingAndClient::onPurchaseCompleted(const std::string& productId,
                                              const std::string& orderId) {
    // The product must match: if "gems" timed out and "coins" is now pending, a late payment for
    // "gems" leaves "coins" alone and goes on as unconsumed.
    if (auto pending = TakePending(&productId)) {
        RunGuarded("purchased callback", pending->onPurchased, PurchaseReceipt{productId, orderId});
        return;
    }
    // Paid after its purchase ended (time-out): the old callbacks have had
    // their answer, but the payment must still reach the game.
    ge::Log::Warning("iap: late payment for " + productId + " (order " + orderId +
                     ") after its purchase ended; reported as unconsumed");
    ReportUnconsumed({productId, orderId});
}

void PurchasingAndClient::onPurchaseFailed(const std::string& productId, int code) {
    if (auto pending = TakePending(&productId)) {
        const bool owned = code == BillingCode::CODE_ITEM_ALREADY_OWNED;
        Fail(std::move(*pending), code);
        // Owned means paid and never consumed: have the store list it so the
        // game can grant and consume it instead of being refused for good.
        if (owned) {
            // The purchase has already ended and its callback has run, so a failure to list is
            // only logged rather than thrown into the listener call.
            try {
                LoadOwnerPurchasesFromGoogle();
            } catch (const std::exception& e) {
                ge::Log::Warning(std::string("iap: owned purchases not listed: ") + e.what());
            }
        }
        return;
    }
    ge::Log::Info("iap: late failure of " + productId + " (billing code " + std::to_string(code) +
                  ") after its purchase ended; ignored");
}

void PurchasingAndClient::onUnconsumedPurchase(const std::string& productId,
                                               const std::string& orderId) {
    ReportUnconsumed({productId, orderId});
}

bool PurchasingAndClient::HasPending() const {
    // The answer is a snapshot: another thread may end or start a purchase as soon as the lock is
    // released.
    std::lock_guard lock(mutex_);
    return pending_.has_value();
}

// Runs on watchdog_ and holds mutex_ except while waiting or reporting. Each wake-up, spurious
// ones included, goes back to the top and checks stopping_, pending_ and the deadline afresh.
void PurchasingAndClient::WatchTimeouts() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!pending_) {
            wake_.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < pending_->deadline) {
            wake_.wait_until(lock, pending_->deadline);
            continue;
        }
        // Emptied before the lock is released, so a store answer from here on finds nothing
        // pending and counts as late.
        Pending expired = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        ge::Log::Warning("iap: purchase of " + expired.productId +
                         " timed out: the store did not answer");
        Fail(std::move(expired), BillingCode::CODE_TIMED_OUT);
        // The loop condition and the waits need the lock held again.
        lock.lock();
    }
}

bool InAppPurchasing::DevelopmentClientChosen() {
    const char* v = std::getenv("QL_DEV_FREE_PURCHASES");
    // Only the exact text "1" counts; an unset variable, "true" or "01" selects the Java client.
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
    // The client is chosen once, at the first call. If its constructor throws, the static stays
    // unbuilt and the next call tries again.
    static InAppPurchasing instance;
    return instance;
}

}  // namespace Travik::InAppPurchasing
