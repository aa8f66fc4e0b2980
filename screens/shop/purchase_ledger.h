#pragma once
// Paid goods granted exactly once per store order.
//
// A paid product is granted by order id, and its goods are in the profile
// and durable before the product is consumed. A grant of several goods
// (coins, remove-ads, infinite life) cannot be one preference write, so it
// goes through a one-entry journal: the goods' target values (what the
// profile fields will hold) and the order are written as one key first;
// that write is the moment the order counts as granted. The fields are set
// from it, then the order joins the list of granted orders and the journal
// is cleared. A kill anywhere in between leaves either no journal (nothing
// granted, the store still holds the purchase unconsumed and reports it
// again) or a whole journal that Recover applies again: setting a field to
// its target twice changes nothing. An order already in the list is never
// granted again, however often the store reports it.
//
// Main thread only (the profile's rule).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/iap/in_app_purchasing.h"

namespace RareDaros::Quillory::Shop {

// What one paid product gives. infiniteTicks extends a running infinite
// life or starts one at now.
struct Goods {
    int coins = 0;
    int lives = 0;
    int64_t infiniteTicks = 0;
    bool removeAds = false;
    // The analytics price; the player pays the store's.
    float price = 0;
};

class PurchaseLedger {
public:
    // The JSON array of granted order ids.
    static constexpr std::string_view kGrantedKey = "KEY_SHOP_GRANTED_ORDERS";
    // The grant under way: {"order", "product", "coin", "life", "isAdRemove",
    // "infiniteLife", "infiniteTime"}.
    static constexpr std::string_view kJournalKey = "KEY_SHOP_GRANT_JOURNAL";

    // Finishes a grant that a kill interrupted; a journal that does not
    // parse is logged and dropped (it was never whole, so nothing counted).
    static void Recover();
    static bool IsGranted(const std::string& orderId);
    // Grants the goods for the receipt unless its order was granted before;
    // true when it granted. Durable when it returns. A receipt without an
    // order id cannot be told from a repeat and is granted (logged).
    static bool Grant(const Travik::InAppPurchasing::PurchaseReceipt& receipt, const Goods& goods,
                      int64_t nowTicks);
};

}  // namespace RareDaros::Quillory::Shop
