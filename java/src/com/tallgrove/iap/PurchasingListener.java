package com.tallgrove.iap;

/** How the billing library reports to its host; called on the store's thread. */
public interface PurchasingListener {
    void onProductPurchasedCallback();

    void onPurchaseHistoryRestoredCallback();

    void onBillingErrorCallback(int code);
}
