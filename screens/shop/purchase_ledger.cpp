/*
 * Moves paid goods into the profile through two preference keys, the journal and the list of
 * granted orders. Grant settles any leftover journal, checks the list, computes the target values,
 * writes them as a new journal and applies it. Recover applies a leftover journal through the same
 * Apply, so an interrupted grant ends in the same state as an undisturbed one.
 */
#include "screens/shop/purchase_ledger.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/common/user_info.h"
#include "gameengine/core/log.h"
#include "gameengine/prefs/player_prefs.h"

namespace RareDaros::Quillory::Shop {

using Common::UserInfo;
using Travik::InAppPurchasing::PurchaseReceipt;

namespace {

// Parsing runs without exceptions, so broken text gives a value that is not an array and yields an
// empty list, with the text logged. Entries that are not strings are skipped: ["A", 5] reads as
// just A.
std::vector<std::string> GrantedOrders() {
    const std::string text = ge::PlayerPrefs::GetString(PurchaseLedger::kGrantedKey, "[]");
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    std::vector<std::string> orders;
    if (!json.is_array()) {
        ge::Log::Error("Shop: granted orders are not a list: " + text);
        return orders;
    }
    for (const auto& order : json) {
        if (order.is_string())
            orders.push_back(order.get<std::string>());
    }
    return orders;
}

// Sets the profile to the journal's targets and closes the grant.
void Apply(const nlohmann::json& journal) {
    auto user = UserInfo::GetInstance();
    // These are final values, not amounts to add: a journal with coin 150 leaves 150 however often
    // it is applied.
    user->SetCoin(journal.at("coin").get<int>());
    user->SetLife(journal.at("life").get<int>());
    user->SetIsAdRemove(journal.at("isAdRemove").get<bool>());
    user->SetInfiniteTime(journal.at("infiniteTime").get<int64_t>());
    user->SetInfiniteLife(journal.at("infiniteLife").get<bool>());
    const std::string order = journal.at("order").get<std::string>();
    if (!order.empty()) {
        std::vector<std::string> orders = GrantedOrders();
        // A kill after the list was written but before the journal was deleted brings the same
        // order here again; the search keeps it from being listed twice.
        if (std::find(orders.begin(), orders.end(), order) == orders.end()) {
            orders.push_back(order);
            ge::PlayerPrefs::SetString(PurchaseLedger::kGrantedKey, nlohmann::json(orders).dump());
        }
    }
    // Deleted last: if it went before the list was written, a kill in between would forget the
    // order, and a repeated report would be granted again.
    ge::PlayerPrefs::DeleteKey(PurchaseLedger::kJournalKey);
}

}  // namespace

void PurchaseLedger::Recover() {
    if (!ge::PlayerPrefs::HasKey(kJournalKey))
        return;
    const std::string text = ge::PlayerPrefs::GetString(kJournalKey);
    // A failed parse does not throw here, but at() on its result does, so broken text and a
    // missing order both reach the catch below.
    nlohmann::json journal = nlohmann::json::parse(text, nullptr, false);
    try {
        ge::Log::Info("Shop: finishing the grant of order " +
                      journal.at("order").get<std::string>());
        Apply(journal);
    } catch (const nlohmann::json::exception&) {
        ge::Log::Error("Shop: unreadable grant journal dropped: " + text);
        ge::PlayerPrefs::DeleteKey(kJournalKey);
    }
}

bool PurchaseLedger::IsGranted(const std::string& orderId) {
    if (orderId.empty())
        return false;
    const std::vector<std::string> orders = GrantedOrders();
    return std::find(orders.begin(), orders.end(), orderId) != orders.end();
}

bool PurchaseLedger::Grant(const PurchaseReceipt& receipt, const Goods& goods, int64_t nowTicks) {
    // Must come first. The targets below build on the current profile, and the new journal
    // overwrites the key, so an unfinished grant would be lost. If the leftover belongs to this
    // same order, it is finished here and the next check returns false.
    Recover();
    if (IsGranted(receipt.orderId)) {
        ge::Log::Info("Shop: order " + receipt.orderId + " of " + receipt.productId +
                      " was granted before; not again");
        return false;
    }
    if (receipt.orderId.empty())
        ge::Log::Warning("Shop: purchase of " + receipt.productId +
                         " has no order id; granted without a repeat check");
    auto user = UserInfo::GetInstance();
    bool infiniteLife = user->infiniteLife();
    int64_t infiniteTime = user->infiniteTime();
    if (goods.infiniteTicks > 0) {
        // A running infinite life is extended from its stored end, otherwise the time counts from
        // now. With 200 ticks bought at 900, a stored end of 1000 becomes 1200, and a fresh start
        // ends at 1100.
        infiniteTime =
            infiniteLife ? infiniteTime + goods.infiniteTicks : nowTicks + goods.infiniteTicks;
        infiniteLife = true;
    }
    // Fields that the goods do not touch are written with their current values, because Apply sets
    // them all. Ads already removed stay removed.
    const nlohmann::json journal = {
        {"order", receipt.orderId},
        {"product", receipt.productId},
        {"coin", user->coin() + goods.coins},
        {"life", user->life() + goods.lives},
        {"isAdRemove", user->isAdRemove() || goods.removeAds},
        {"infiniteLife", infiniteLife},
        {"infiniteTime", infiniteTime},
    };
    ge::PlayerPrefs::SetString(kJournalKey, journal.dump());
    Apply(journal);
    ge::Log::Info("Shop: granted order " + receipt.orderId + " of " + receipt.productId);
    return true;
}

}  // namespace RareDaros::Quillory::Shop
