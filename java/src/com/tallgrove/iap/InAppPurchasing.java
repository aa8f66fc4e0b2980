package com.tallgrove.iap;

import com.pirn.engine.bridge.Host;
import java.io.IOException;
import java.util.Map;

/**
 * The desktop billing library: the method names its phone counterpart
 * offers, over {@link LocalStore}. Results reach the listener on the store's
 * thread, never on the caller's.
 */
public final class InAppPurchasing {
    private final Object activity;
    private final PurchasingListener listener;
    private String licenseKey = "";
    private boolean unconsumedReported;

    public InAppPurchasing(Object activity, PurchasingListener listener) {
        this.activity = activity;
        this.listener = listener;
    }

    /**
     * The first call also reports what the ledger holds as owned and not
     * consumed: a program killed between a payment and its consume hears of
     * the purchase again when it next connects, as a phone's billing service
     * lists pending purchases on connection.
     */
    public void create(String licenseKey) {
        boolean first;
        synchronized (this) {
            this.licenseKey = licenseKey == null ? "" : licenseKey;
            first = !unconsumedReported;
            unconsumedReported = true;
        }
        Host.info("billing: create (" + (this.licenseKey.isEmpty() ? "no key" : "key set")
                + ") for " + activity);
        if (first) {
            LocalStore.later(this::reportUnconsumed);
        }
    }

    public synchronized String licenseKey() {
        return licenseKey;
    }

    public boolean purchase(String productId) {
        if (LocalStore.isOwned(productId)) {
            Host.info("billing: purchase " + productId + " refused: owned and not consumed");
            LocalStore.later(() -> listener.onPurchaseFailed(productId, LocalStore.CODE_ITEM_ALREADY_OWNED));
            return false;
        }
        String outcome = LocalStore.currentOutcome();
        Host.info("billing: purchase " + productId + " -> " + outcome);
        switch (outcome) {
            case "purchased":
                LocalStore.later(() -> complete(productId));
                return true;
            case "none":
                // A store that never answers, as when the app is killed mid-purchase.
                return true;
            case "cancelled":
                LocalStore.later(() -> listener.onPurchaseFailed(productId, LocalStore.CODE_USER_CANCELED));
                return true;
            default:
                LocalStore.later(() -> listener.onPurchaseFailed(productId, LocalStore.CODE_ERROR));
                return true;
        }
    }

    // The payment is on disk before anyone hears of it: a kill after this
    // point leaves an unconsumed purchase that the next start reports.
    private void complete(String productId) {
        String orderId;
        try {
            orderId = LocalStore.recordPurchase(productId);
        } catch (IOException e) {
            Host.warning("billing: purchase " + productId + " failed: the ledger cannot be written: "
                    + e.getMessage());
            listener.onPurchaseFailed(productId, LocalStore.CODE_ERROR);
            return;
        }
        if (orderId == null) {
            // Two purchases of one product were asked for before either ended.
            listener.onPurchaseFailed(productId, LocalStore.CODE_ITEM_ALREADY_OWNED);
            return;
        }
        Host.info("billing: " + productId + " bought, order " + orderId);
        listener.onPurchaseCompleted(productId, orderId);
    }

    private void reportUnconsumed() {
        for (Map.Entry<String, String> e : LocalStore.unconsumed().entrySet()) {
            // One refusing listener call must not hide the other products.
            try {
                listener.onUnconsumedPurchase(e.getKey(), e.getValue());
            } catch (RuntimeException failure) {
                Host.warning("billing: listener failed on " + e.getKey() + ": " + failure);
            }
        }
    }

    public boolean isPurchaseed(String productId) {
        return LocalStore.isOwned(productId);
    }

    public boolean consume(String productId) {
        return LocalStore.consume(productId);
    }

    public boolean subscribe(String subscriptionId) {
        return purchase(subscriptionId);
    }

    public boolean isSubscribed(String subscriptionId) {
        return LocalStore.isOwned(subscriptionId);
    }

    public String getProductListingDetails(String productId) {
        String id = productId == null ? "" : productId.replaceAll("[\"\\\\]", "");
        return "{\"productId\":\"" + id + "\",\"price\":\"0.00\"}";
    }

    public String getSubscriptionListingDetails(String subscriptionId) {
        return getProductListingDetails(subscriptionId);
    }

    public void loadOwnerPurchasesFromGoogle() {
        LocalStore.later(() -> {
            reportUnconsumed();
            listener.onPurchaseHistoryRestoredCallback();
        });
    }
}
