package com.tallgrove.iap;

import com.pirn.engine.bridge.Host;

/**
 * The desktop billing library: the method names its phone counterpart
 * offers, over {@link LocalStore}. Results reach the listener on the store's
 * thread, never on the caller's.
 */
public final class InAppPurchasing {
    private final Object activity;
    private final PurchasingListener listener;
    private String licenseKey = "";

    public InAppPurchasing(Object activity, PurchasingListener listener) {
        this.activity = activity;
        this.listener = listener;
    }

    public void create(String licenseKey) {
        this.licenseKey = licenseKey == null ? "" : licenseKey;
        Host.info("billing: create (" + (this.licenseKey.isEmpty() ? "no key" : "key set")
                + ") for " + activity);
    }

    public String licenseKey() {
        return licenseKey;
    }

    public boolean purchase(String productId) {
        if (LocalStore.isOwned(productId)) {
            LocalStore.later(() -> listener.onBillingErrorCallback(LocalStore.CODE_ITEM_ALREADY_OWNED));
            return false;
        }
        String outcome = LocalStore.currentOutcome();
        Host.info("billing: purchase " + productId + " -> " + outcome);
        switch (outcome) {
            case "purchased":
                LocalStore.later(() -> {
                    LocalStore.setOwned(productId);
                    listener.onProductPurchasedCallback();
                });
                return true;
            case "none":
                // A store that never answers, as when the app is killed mid-purchase.
                return true;
            case "cancelled":
                LocalStore.later(() -> listener.onBillingErrorCallback(LocalStore.CODE_USER_CANCELED));
                return true;
            default:
                LocalStore.later(() -> listener.onBillingErrorCallback(LocalStore.CODE_ERROR));
                return true;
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
        LocalStore.later(listener::onPurchaseHistoryRestoredCallback);
    }
}
