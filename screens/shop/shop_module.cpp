/*
 * Runs the shop's five pages and turns their taps into purchases. A wake-up event names the page
 * to open; taps on it either spend coins of the profile at once or start a store payment. Payment
 * answers are posted to the main thread, where the receipt's product is looked up in
 * paidProducts_, granted through the ledger and then consumed. Video and countdown events reach
 * the coin page only between Hook at wake-up and Unhook at sleep or unload, while the store
 * listener stays from Onload to OnUnload. Callbacks brought by a wake-up are kept until OnSleep
 * runs them.
 */
#include "screens/shop/shop_module.h"

#include <any>

#include "framework/events/event_message.h"
#include "game/common/ad_merger.h"
#include "game/common/net_timer.h"
#include "game/common/reward_gates.h"
#include "game/common/user_info.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/log.h"
#include "gameengine/core/routine.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Shop {

GE_REGISTER(ShopModule, "RareDaros.Quillory.Shop.ShopModule").Implements("PirnEngine.IModule");

using Common::ShopVideoTimeCounter;
using Common::UserInfo;
using PirnEngine::EventMessage;
using PirnEngine::WidgetAnimationType;
using Travik::InAppPurchasing::BillingCode;
using Travik::InAppPurchasing::PurchaseReceipt;

namespace {

constexpr const char* kLifeWidget = "LifeShopView";
constexpr const char* kCoinWidget = "CoinShopView";
constexpr const char* kRainbowWidget = "ColorBubbleShopView";
constexpr const char* kLightningWidget = "LightningBubbleShopView";
constexpr const char* kFireWidget = "FireBubbleShopView";
constexpr const char* kWidgets[] = {kLifeWidget, kCoinWidget, kRainbowWidget, kLightningWidget,
                                    kFireWidget};
constexpr int64_t kHour = ge::TimeSpan::TicksPerHour;
constexpr int kPackCounts[] = {1, 3, 9};

int64_t NowTicks() {
    return ge::DateTime::Now().Ticks();
}

std::shared_ptr<Common::AdsVideo> GiftVideo() {
    return Common::AdMerger::Instance().GetAdsVideo("gift");
}

// A "callback" entry that is an action; anything else counts as none.
ge::Action<> CallbackOf(const PirnEngine::EventMessagePtr& evt) {
    if (evt && evt->Check("callback")) {
        // The pointer form of any_cast gives null for an entry of another type instead of
        // throwing, so such an entry ends in the empty return below.
        if (const auto* callback = std::any_cast<ge::Action<>>(&evt->current()))
            return *callback;
    }
    return nullptr;
}

// The slot is emptied before the call, so a callback that comes back to the same slot finds it
// empty and can't run a second time; one it stores there meanwhile is kept.
void RunOnce(ge::Action<>& callback) {
    ge::Action<> taken = std::move(callback);
    callback = nullptr;
    if (taken)
        taken();
}

std::string BillingText(int code) {
    switch (code) {
        case BillingCode::CODE_USER_CANCELED:
            return "cancelled";
        case BillingCode::CODE_ANOTHER_PURCHASE_PENDING:
            return "refused: another purchase is still pending";
        case BillingCode::CODE_TIMED_OUT:
            return "not answered by the store";
        case BillingCode::CODE_ITEM_ALREADY_OWNED:
            return "refused: already owned, it will be granted when the store lists it";
        default:
            return "failed (billing code " + std::to_string(code) + ")";
    }
}

}  // namespace

// The order is that of the buttons, not of price: button 0 is the 3000 pack and button 1 the 200
// pack. The last field is infinite life in ticks, 0 for none, so the 3000 pack brings 4 hours and
// the 600 pack none.
const std::array<ShopModule::CoinPack, 5> ShopModule::kCoinPacks = {{
    {"product_id_coin_3000_and", 3000, 19.99f, 4 * kHour},
    {"product_id_coin_200_and", 200, 1.99f, 0},
    {"product_id_coin_600_and", 600, 4.99f, 0},
    {"product_id_coin_1500_and", 1500, 9.99f, 2 * kHour},
    {"product_id_coin_7500_and", 7500, 39.99f, 7 * kHour},
}};

// Builds the lookup OnPaid uses, from the store ids in the app meta to what each one grants. Two
// keys with the same id would share one entry, with the later goods replacing the earlier.
std::map<std::string, Goods> ShopModule::PaidProducts() {
    std::map<std::string, Goods> products;
    for (const CoinPack& pack : kCoinPacks) {
        Goods goods;
        goods.coins = pack.coins;
        goods.infiniteTicks = pack.infiniteTicks;
        goods.removeAds = true;
        goods.price = pack.price;
        products[GetMetaValue(pack.productKey)] = goods;
    }
    Goods lives5;
    lives5.lives = 5;
    lives5.price = 1;
    products[GetMetaValue(kLives5Key)] = lives5;
    Goods twoHours;
    twoHours.infiniteTicks = 2 * kHour;
    twoHours.price = 2;
    products[GetMetaValue(kLives2HourKey)] = twoHours;
    // Keys whose meta value is empty all land on the empty id; dropping it keeps a receipt with no
    // product id from matching any goods.
    products.erase(std::string());
    return products;
}

ge::Routine ShopModule::Onload(const PirnEngine::EventMessagePtr&) {
    // The table and the ledger's recovery come before the listener is set, because a receipt
    // listed right after connecting is looked up in the one and passed to the other.
    paidProducts_ = PaidProducts();
    PurchaseLedger::Recover();
    m_payPlugin = &Travik::InAppPurchasing::InAppPurchasing::Instance();
    // Before "create": the store lists what is paid and not consumed once
    // it connects, on its own thread.
    ge::Handle<ShopModule> self(this);
    // The listener holds a handle, not a plain pointer, and tests it on the main thread just
    // before use, since the module may be gone by the time the posted action runs.
    m_payPlugin->SetUnconsumedPurchaseListener([self](const PurchaseReceipt& receipt) {
        Post(ge::Action<>([self, receipt] {
            if (ShopModule* shop = self.get())
                shop->OnPaid(receipt);
            else
                ge::Log::Warning("Shop: unconsumed purchase of " + receipt.productId +
                                 " left for the next start");
        }));
    });
    m_payPlugin->Create(GetMetaValue("iab_v3_liscense_key"));
    m_umengAppPlugin = std::dynamic_pointer_cast<PirnEngine::Native::UMengAppPlugin>(
        GetNativeComponent("UMengAppPlugin"));
    for (const char* widget : kWidgets)
        LoadWidget(widget);
    // OnPaid writes to the coin page, so the pages are made ahead of the co_await below, the first
    // point where this routine gives the main thread back to posted actions.
    m_coinShopView = PirnEngine::HotFixedBaseView::Create<CoinShopView>(LoadWidget(kCoinWidget));
    m_lifeShopView = PirnEngine::HotFixedBaseView::Create<LifeShopView>(LoadWidget(kLifeWidget));
    m_rainbowBubbleShopView =
        PirnEngine::HotFixedBaseView::Create<RainbowBubbleShopView>(LoadWidget(kRainbowWidget));
    m_fireBubbleShopView =
        PirnEngine::HotFixedBaseView::Create<FireBubbleShopView>(LoadWidget(kFireWidget));
    m_lightningBubbleShopView =
        PirnEngine::HotFixedBaseView::Create<LightningBubbleShopView>(LoadWidget(kLightningWidget));
    m_coinShopView->OnPurchaseCoinClick = ge::Bind(this, &ShopModule::OnPurchaseCoinClick);
    m_coinShopView->OnSeeAdClick = ge::Bind(this, &ShopModule::OnSeeAdClick);
    m_lifeShopView->OnPurchaseLifeClick = ge::Bind(this, &ShopModule::OnPurchaseLifeClick);
    m_rainbowBubbleShopView->OnPurchaseColourBubbleClick =
        ge::Bind(this, &ShopModule::OnPurchaseRainbowBubbleClick);
    m_fireBubbleShopView->OnPurchaseFlreBubbleClick =
        ge::Bind(this, &ShopModule::OnPurchaseFireBubbleClick);
    m_lightningBubbleShopView->OnPurchaseLightningBubbleClick =
        ge::Bind(this, &ShopModule::OnPurchaseLightningBubbleClick);
    co_await ge::NextFrame{};
    // These are the arrays BuyBubbles charges from, so the price on the page and the price taken
    // stay the same.
    m_rainbowBubbleShopView->SetCost(m_rainbowBubbleCosts);
    m_fireBubbleShopView->SetCost(m_fireBubbleCosts);
    m_lightningBubbleShopView->SetCost(m_lightningBubbleCosts);
}

void ShopModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    // Events are cut off first: the video, countdown and receipt handlers use the pages that are
    // reset next.
    Unhook();
    if (m_payPlugin)
        m_payPlugin->SetUnconsumedPurchaseListener(nullptr);
    m_coinShopView.reset();
    m_lifeShopView.reset();
    m_rainbowBubbleShopView.reset();
    m_fireBubbleShopView.reset();
    m_lightningBubbleShopView.reset();
    for (const char* widget : kWidgets)
        UnloadWidget(widget);
}

void ShopModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

// The flag keeps two wake-ups without a sleep between them from subscribing every handler twice.
void ShopModule::Hook() {
    if (hooked_)
        return;
    hooked_ = true;
    auto video = GiftVideo();
    video->OnAdLoaded += ge::Bind(this, &ShopModule::OnAdLoaded);
    video->OnAdFailedToLoad += ge::Bind(this, &ShopModule::OnAdFailedToLoad);
    video->OnAdClosedWithReward += ge::Bind(this, &ShopModule::OnAdClosedWithReward);
    video->OnAdClosedWithoutReward += ge::Bind(this, &ShopModule::OnAdClosedWithoutReward);
    auto& counter = ShopVideoTimeCounter::instance();
    counter.OnCountDownOver += ge::Bind(this, &ShopModule::OnShopVideoCountDownOver);
    counter.OnCountDown += ge::Bind(this, &ShopModule::OnShopVideoCountDown);
}

// Has to mirror Hook. Each handler is removed by binding it again, which relies on two binds of
// the same object and method comparing equal. OnUnload after OnSleep finds the flag cleared and
// does nothing.
void ShopModule::Unhook() {
    if (!hooked_)
        return;
    hooked_ = false;
    auto video = GiftVideo();
    video->OnAdLoaded -= ge::Bind(this, &ShopModule::OnAdLoaded);
    video->OnAdFailedToLoad -= ge::Bind(this, &ShopModule::OnAdFailedToLoad);
    video->OnAdClosedWithReward -= ge::Bind(this, &ShopModule::OnAdClosedWithReward);
    video->OnAdClosedWithoutReward -= ge::Bind(this, &ShopModule::OnAdClosedWithoutReward);
    auto& counter = ShopVideoTimeCounter::instance();
    counter.OnCountDownOver -= ge::Bind(this, &ShopModule::OnShopVideoCountDownOver);
    counter.OnCountDown -= ge::Bind(this, &ShopModule::OnShopVideoCountDown);
}

void ShopModule::Analytics(const std::string& eventId) {
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent(eventId);
}

// Settles the video button first, then closes all pages and opens the named one. A name that
// matches no page leaves all of them closed.
void ShopModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    Hook();
    auto& counter = ShopVideoTimeCounter::instance();
    if (counter.CheckCount()) {
        if (!counter.IsCounting())
            counter.StartCountDown();
        m_coinShopView->SetAdEnable(false);
    } else {
        OnShopVideoCountDownOver();
    }
    m_coinShopView->Close();
    m_rainbowBubbleShopView->Close();
    m_fireBubbleShopView->Close();
    m_lightningBubbleShopView->Close();
    m_lifeShopView->Close();
    auto user = UserInfo::GetInstance();
    // Set whichever page opens, because ShowCoinPageOver can bring up the coin page from the life
    // and booster pages without another wake-up.
    m_coinShopView->SetCoinCount(user->coin());
    const std::string page = evt ? evt->stringValue : std::string();
    if (page == "coin") {
        Analytics("openview_shop_coin");
        m_coinShopView->Show(ge::Action<>([] { Post(CreateModuleSleepEvent(kModuleName)); }));
        Post(EventMessage::Get("coinshop.show"));
        // A wake-up without a callback doesn't clear the slot: one stored earlier stays until
        // OnSleep.
        if (auto callback = CallbackOf(evt))
            m_coinBuySuccessCallback = callback;
    } else if (page == "life") {
        Analytics("openview_shop_life");
        m_lifeShopView->Show();
        if (auto callback = CallbackOf(evt))
            m_lifeBuySuccessCallback = callback;
        // Item 0 is the refill to 5 lives: with 4 lives it is enabled, with 5 or with infinite
        // life it is not.
        m_lifeShopView->SetItemEnable(0, !user->infiniteLife() && user->life() <= 4);
    } else if (page == "rainbowBubble" || page == "fireBubble" || page == "lightningBubble") {
        ge::Action<> callback = CallbackOf(evt);
        if (page == "rainbowBubble") {
            Analytics("openview_shop_rainbow");
            m_rainbowBubbleShopView->Show();
            if (callback)
                m_rainbowBubbleBuySuccessCallback = callback;
        } else if (page == "fireBubble") {
            Analytics("openview_shop_fire");
            m_fireBubbleShopView->Show();
            if (callback)
                m_fireBubbleBuySuccessCallback = callback;
        } else {
            Analytics("openview_shop_lightning");
            m_lightningBubbleShopView->Show();
            if (callback)
                m_lightningBubbleBuySuccessCallback = callback;
        }
        Post(CreateModuleWakeUpEvent("User", "showUser"));
    }
}

void ShopModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    Unhook();
    // Asked before the pages close, as the answer decides whether a hide event is owed for a coin
    // page still open.
    if (IsWidgetActive(kCoinWidget))
        Post(EventMessage::Get("coinshop.hide"));
    const std::string anim = WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER;
    m_coinShopView->Close(anim, 0.4f, nullptr, 26, 0.0f);
    m_rainbowBubbleShopView->Close(anim, 0.4f, nullptr, 26, 0.0f);
    m_fireBubbleShopView->Close(anim, 0.4f, nullptr, 26, 0.0f);
    m_lightningBubbleShopView->Close(anim, 0.4f, nullptr, 26, 0.0f);
    m_lifeShopView->Close(anim, 0.4f, nullptr, 26, 0.0f);
    RunOnce(m_coinBuySuccessCallback);
    RunOnce(m_lifeBuySuccessCallback);
    for (ge::Action<>* booster :
         {&m_rainbowBubbleBuySuccessCallback, &m_fireBubbleBuySuccessCallback,
          &m_lightningBubbleBuySuccessCallback}) {
        if (!*booster)
            continue;
        RunOnce(*booster);
        Post(CreateModuleSleepEvent("User"));
    }
}

// ---- paid products

void ShopModule::BuyPaid(const std::string& productId) {
    if (productId.empty())
        return;
    ge::Handle<ShopModule> self(this);
    // Both answers come on the billing thread; the profile and the pages
    // are main-thread work.
    m_payPlugin->Purchase(
        productId,
        [self](const PurchaseReceipt& receipt) {
            Post(ge::Action<>([self, receipt] {
                if (ShopModule* shop = self.get())
                    shop->OnPaid(receipt);
                else
                    ge::Log::Warning("Shop: payment for " + receipt.productId +
                                     " arrived after the shop closed; granted at the next start");
            }));
        },
        [self, productId](int code) {
            Post(ge::Action<>([self, productId, code] {
                if (ShopModule* shop = self.get())
                    shop->OnPayFailed(productId, code);
            }));
        });
}

// Serves both payments just made and those the store lists as unconsumed at load, so it goes by
// the receipt alone and assumes nothing about the page that is open.
void ShopModule::OnPaid(const PurchaseReceipt& receipt) {
    auto found = paidProducts_.find(receipt.productId);
    if (found == paidProducts_.end()) {
        // Another screen's product: left unconsumed for it.
        ge::Log::Warning("Shop: paid product " + receipt.productId + " is not sold here");
        return;
    }
    const Goods& goods = found->second;
    // False stands for an order granted earlier: it is neither reported nor announced again, yet
    // the consume below still runs so that the store stops listing it.
    if (PurchaseLedger::Grant(receipt, goods, NowTicks())) {
        if (m_umengAppPlugin) {
            if (goods.coins > 0)
                m_umengAppPlugin->Pay(goods.price, goods.coins, 1);
            m_umengAppPlugin->Pay(goods.price, receipt.productId, 1, goods.price, 1);
        }
        auto user = UserInfo::GetInstance();
        if (goods.coins > 0) {
            m_coinShopView->SetCoinCount(user->coin());
            user->NotifyCoinChange();
        }
        if (goods.lives > 0)
            user->NotifyLifeChange();
        if (goods.infiniteTicks > 0)
            user->NotifyInfiniteLifeChange();
    }
    // Granted now or before: either way the goods are on disk.
    m_payPlugin->Consume(receipt.productId);
}

void ShopModule::OnPayFailed(const std::string& productId, int code) {
    ge::Log::Warning("Shop: the purchase of " + productId + " was " + BillingText(code) +
                     "; nothing granted");
}

void ShopModule::OnPurchaseCoinClick(int index) {
    // Index 4, -1 or 9 all end at the last pack, 7500 coins, so no index reads outside the array.
    const CoinPack& pack =
        kCoinPacks[(index >= 0 && index < 4) ? index : static_cast<int>(kCoinPacks.size()) - 1];
    BuyPaid(GetMetaValue(pack.productKey));
}

// Opens the coin page on top of the page that was short of coins. Its close action shuts just this
// page, so the player returns to the one below; the close action given in OnWakeUp puts the whole
// module to sleep instead.
void ShopModule::ShowCoinPageOver(bool withShopEvents) {
    Analytics("openview_shop_coin");
    if (withShopEvents)
        Post(EventMessage::Get("coinshop.show"));
    m_coinShopView->Show(ge::Action<>([this, withShopEvents] {
        m_coinShopView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr, 26,
                              0.0f);
        if (withShopEvents)
            Post(EventMessage::Get("coinshop.hide"));
    }));
}

void ShopModule::OnPurchaseLifeClick(int index) {
    auto user = UserInfo::GetInstance();
    if (index == 0) {
        if (user->life() > 4)
            return;
        // The price is flat and the count is set to 5, not raised by 5: 100 coins take 1 life or 4
        // lives alike to 5, and exactly 100 coins is enough.
        if (user->coin() >= kRefillCost) {
            user->SetCoin(user->coin() - kRefillCost);
            user->NotifyCoinChange();
            user->SetLife(5);
            user->NotifyLifeChange();
            m_lifeShopView->SetItemEnable(0, false);
        } else {
            ShowCoinPageOver(true);
        }
        return;
    }
    if (index == 1) {
        BuyPaid(GetMetaValue(kLives5Key));
        return;
    }
    // The two-hour product isn't requested from the store until a network time is cached; without
    // one the tap does nothing. Every index other than 0 and 1 comes here.
    if (!FindCachedData(Common::NetTimer::kNetTimeKey).has_value())
        return;
    BuyPaid(GetMetaValue(kLives2HourKey));
}

// Spends coins on boosters. Fire pack 1 gives 3 for 240: from 250 coins 10 are left, while 239
// coins buy nothing and open the coin page.
void ShopModule::BuyBubbles(Bubble kind, int index) {
    if (index < 0 || index > 2)
        return;
    const std::array<int, 3>& costs = kind == Bubble::Fire        ? m_fireBubbleCosts
                                      : kind == Bubble::Lightning ? m_lightningBubbleCosts
                                                                  : m_rainbowBubbleCosts;
    const char* item = kind == Bubble::Fire        ? "item_firebubble"
                       : kind == Bubble::Lightning ? "item_lightningbubble"
                                                   : "item_rainbowbubble";
    const int count = kPackCounts[index];
    const int cost = costs[index];
    auto user = UserInfo::GetInstance();
    if (user->coin() < cost) {
        ShowCoinPageOver(false);
        return;
    }
    if (m_umengAppPlugin)
        m_umengAppPlugin->Buy(item, count, cost);
    user->SetCoin(user->coin() - cost);
    switch (kind) {
        case Bubble::Fire:
            user->SetFireBubbleCount(user->fireBubbleCount() + count);
            break;
        case Bubble::Lightning:
            user->SetLightningBubbleCount(user->lightningBubbleCount() + count);
            break;
        case Bubble::Rainbow:
            user->SetRainbowBubbleCount(user->rainbowBubbleCount() + count);
            break;
    }
    // The notifications wait until coins and boosters are both written, so a listener that reads
    // the profile sees the finished purchase.
    user->NotifyCoinChange();
    switch (kind) {
        case Bubble::Fire:
            user->NotifyFireBubbleCountChange();
            break;
        case Bubble::Lightning:
            user->NotifyLightningBubbleCountChange();
            break;
        case Bubble::Rainbow:
            user->NotifyRainbowBubbleCountChange();
            break;
    }
    // A purchase ends the visit: the sleep event leads to OnSleep, which runs the callback the
    // page was opened with.
    Post(CreateModuleSleepEvent(kModuleName));
}

void ShopModule::OnPurchaseRainbowBubbleClick(int index) {
    BuyBubbles(Bubble::Rainbow, index);
}

void ShopModule::OnPurchaseFireBubbleClick(int index) {
    BuyBubbles(Bubble::Fire, index);
}

void ShopModule::OnPurchaseLightningBubbleClick(int index) {
    BuyBubbles(Bubble::Lightning, index);
}

// ---- the free coin video

void ShopModule::OnSeeAdClick() {
    auto video = GiftVideo();
    if (video->IsLoad()) {
        // Stored just before the show, so the closing handlers act only on a video that was
        // started here.
        m_videoCallback = ge::Bind(this, &ShopModule::OnShopAdCallback);
        video->Show();
    } else {
        m_coinShopView->SetVideoReady(false);
        video->Load();
    }
}

void ShopModule::OnAdClosedWithReward() {
    // Taken out before it is called, so one show gives at most one reward; a closing with nothing
    // stored is ignored.
    ge::Action<bool> callback = std::move(m_videoCallback);
    m_videoCallback = nullptr;
    if (callback)
        callback(true);
}

void ShopModule::OnAdClosedWithoutReward() {
    ge::Action<bool> callback = std::move(m_videoCallback);
    m_videoCallback = nullptr;
    if (callback)
        callback(false);
}

void ShopModule::OnShopAdCallback(bool rewarded) {
    if (!rewarded) {
        GiftVideo()->Load();
        return;
    }
    auto user = UserInfo::GetInstance();
    // The coins first: the hour starts again only once they are the player's.
    user->SetCoin(user->coin() + kVideoCoins);
    user->SetShopVideoTime(NowTicks());
    user->NotifyCoinChange();
    m_coinShopView->SetCoinCount(user->coin());
    m_coinShopView->SetVideoReady(false);
    m_coinShopView->SetAdEnable(false);
    ShopVideoTimeCounter::instance().StartCountDown();
    user->NotifyShopVideoTimeChange();
    auto wake = CreateModuleWakeUpEvent("Reward", "coin");
    wake->intValue = kVideoCoins;
    (*wake)["closeCallback"] = ge::Action<>([] { Post(CreateModuleSleepEvent("Reward")); });
    Post(wake);
}

void ShopModule::OnAdLoaded() {
    // A video that finishes loading during the wait must not light the button;
    // OnShopVideoCountDownOver asks IsLoad again when the wait ends.
    if (!ShopVideoTimeCounter::instance().CheckCount())
        m_coinShopView->SetVideoReady(true);
}

void ShopModule::OnAdFailedToLoad() {}

void ShopModule::OnShopVideoCountDown(const std::string& time) {
    m_coinShopView->SetVideoCountDown(time);
}

// Called by the counter at the end of the wait and directly by OnWakeUp when no wait is running,
// so it works from the video's current state: ready if loaded, otherwise a load is started and
// OnAdLoaded lights the button later.
void ShopModule::OnShopVideoCountDownOver() {
    m_coinShopView->SetAdEnable(true);
    auto video = GiftVideo();
    if (video->IsLoad()) {
        m_coinShopView->SetVideoReady(true);
    } else {
        m_coinShopView->SetVideoReady(false);
        video->Load();
    }
}

}  // namespace RareDaros::Quillory::Shop
