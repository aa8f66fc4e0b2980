package com.tallgrove.iap;

/**
 * How the billing library reports to its host; called on the store's thread.
 *
 * <p>The first three carry no product and are kept for hosts that track one
 * purchase at a time. This store reports through the named forms below
 * instead, so that a host can tell an answer for the purchase it waits for
 * from a late answer for one it gave up on, and can grant a purchase once
 * by its order id.
 */
public interface PurchasingListener {
    void onProductPurchasedCallback();

    void onPurchaseHistoryRestoredCallback();

    void onBillingErrorCallback(int code);

    /** The product was paid for; orderId names this purchase for good. */
    void onPurchaseCompleted(String productId, String orderId);

    /** The purchase of the product ended unpaid, with a billing code (1, 6, 7). */
    void onPurchaseFailed(String productId, int code);

    /**
     * The product is owned and not consumed: paid for, and perhaps never
     * granted. Sent once after the first "create" of a purchasing object and
     * on every "loadOwnerPurchasesFromGoogle".
     */
    void onUnconsumedPurchase(String productId, String orderId);
}
