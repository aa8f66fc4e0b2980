#pragma once
// The module "Shop": five pages woken by name ("coin", "life",
// "fireBubble", "lightningBubble", "rainbowBubble"), each with an optional
// "callback" action that runs once at the shop's sleep, bought or not.
//
// Paid products go through the purchase wrapper one at a time: a second
// purchase while one is pending is refused by the wrapper and logged, and
// what a payment grants is looked up from the product its receipt names,
// never from the last tap. Grants are by order id through PurchaseLedger,
// durable before the product is consumed; payments the store still holds
// unconsumed (a kill between payment and consume) are granted once when
// the shop loads. Cancelled and failed purchases grant nothing and log why.
//
// The free coin video: its 10 coins are granted the moment the video
// reports its reward, together with the reset of the video's hour; the
// reward popup only announces them, so coins are neither lost when the
// popup is already up (its wake-up is then dropped) nor given twice.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "framework/modules/module.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"
#include "platform/iap/in_app_purchasing.h"
#include "platform/native/umeng_app_plugin.h"
#include "screens/shop/bubble_shop_view.h"
#include "screens/shop/coin_shop_view.h"
#include "screens/shop/life_shop_view.h"
#include "screens/shop/purchase_ledger.h"

namespace RareDaros::Quillory::Shop {

class ShopModule : public ge::Object,
                   public PirnEngine::NetHotfixedObject,
                   public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "Shop";
    static constexpr int kRefillCost = 100;
    static constexpr int kVideoCoins = 10;

    // The coin packs by button index (the last also for any other index).
    struct CoinPack {
        const char* productKey;
        int coins;
        float price;
        int64_t infiniteTicks;
    };
    static const std::array<CoinPack, 5> kCoinPacks;
    static constexpr const char* kLives5Key = "product_id_lives_5_and";
    static constexpr const char* kLives2HourKey = "product_id_lives_2hour_and";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    // The goods of each paid product id of the app meta.
    static std::map<std::string, Goods> PaidProducts();

private:
    void OnPurchaseCoinClick(int index);
    void OnPurchaseLifeClick(int index);
    void OnPurchaseRainbowBubbleClick(int index);
    void OnPurchaseFireBubbleClick(int index);
    void OnPurchaseLightningBubbleClick(int index);
    void OnSeeAdClick();
    void OnShopAdCallback(bool rewarded);
    void OnAdLoaded();
    void OnAdFailedToLoad();
    void OnAdClosedWithReward();
    void OnAdClosedWithoutReward();
    void OnShopVideoCountDown(const std::string& time);
    void OnShopVideoCountDownOver();

    void BuyPaid(const std::string& productId);
    // On the main thread: grants a paid receipt once, then consumes it.
    void OnPaid(const Travik::InAppPurchasing::PurchaseReceipt& receipt);
    void OnPayFailed(const std::string& productId, int code);
    enum class Bubble { Fire, Lightning, Rainbow };
    void BuyBubbles(Bubble kind, int index);
    void ShowCoinPageOver(bool withShopEvents);
    void Hook();
    void Unhook();
    void Analytics(const std::string& eventId);

    std::unique_ptr<LifeShopView> m_lifeShopView;
    std::unique_ptr<CoinShopView> m_coinShopView;
    std::unique_ptr<RainbowBubbleShopView> m_rainbowBubbleShopView;
    std::unique_ptr<FireBubbleShopView> m_fireBubbleShopView;
    std::unique_ptr<LightningBubbleShopView> m_lightningBubbleShopView;
    ge::Action<> m_coinBuySuccessCallback;
    ge::Action<> m_lifeBuySuccessCallback;
    ge::Action<> m_rainbowBubbleBuySuccessCallback;
    ge::Action<> m_fireBubbleBuySuccessCallback;
    ge::Action<> m_lightningBubbleBuySuccessCallback;
    Travik::InAppPurchasing::InAppPurchasing* m_payPlugin = nullptr;
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
    std::array<int, 3> m_fireBubbleCosts{90, 240, 640};
    std::array<int, 3> m_lightningBubbleCosts{80, 210, 560};
    std::array<int, 3> m_rainbowBubbleCosts{70, 180, 500};
    ge::Action<bool> m_videoCallback;
    std::map<std::string, Goods> paidProducts_;
    bool hooked_ = false;
};

}  // namespace RareDaros::Quillory::Shop
