/*
 * Sends clicks on the packs and the video offer to the owner's actions, and writes the state the
 * owner hands back into the same widgets. BindWidget has to come first, because the setters use
 * the text and the video item it fills. What closing means is left to the callback given to Show.
 */
#include "screens/shop/coin_shop_view.h"

#include "gameengine/core/format.h"

namespace RareDaros::Quillory::Shop {

void CoinShopView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    for (int i = 0; i < kPackCount; ++i) {
        m_btnPurchases[i] = SetButtonListener(
            ge::Format("Content/ItemGroup/Content/Item{0}/Button", i), ge::Action<>([this, i] {
                if (OnPurchaseCoinClick)
                    OnPurchaseCoinClick(i);
            }));
        m_coinItems[i].emplace(
            transform()->Find("Content/ItemGroup/Content/Item" + std::to_string(i)));
    }
    // The packs occupy Item0 to Item4, so the video offer is the next node and is not counted in
    // kPackCount.
    m_adItem.emplace(transform()->Find("Content/ItemGroup/Content/Item5"));
    m_adItem->btnAd()->onClick().AddListener(ge::Action<>([this] {
        if (OnSeeAdClick)
            OnSeeAdClick();
    }));
    m_textCoin = FindText("Content/Title/Coin/Value");
    SetButtonListener("Content/Close", ge::Action<>([this] {
                          // The callback is taken out and the member cleared before the call. A
                          // second click then finds nothing to run, and a callback that calls Show
                          // with a new one does not have it wiped afterwards.
                          ge::Action<> callback = std::move(m_closeCallback);
                          m_closeCallback = nullptr;
                          if (callback)
                              callback();
                      }));
}

void CoinShopView::Show(ge::Action<> closeCallback) {
    Show();
    m_closeCallback = std::move(closeCallback);
}

void CoinShopView::SetCoinCount(int coin) {
    m_textCoin->SetText(std::to_string(coin));
}

void CoinShopView::SetAdEnable(bool enable) {
    m_adItem->SetEnable(enable);
}

void CoinShopView::SetVideoReady(bool ready) {
    m_adItem->SetHasAd(ready);
}

void CoinShopView::SetVideoCountDown(const std::string& time) {
    m_adItem->SetTime(time);
}

// An index outside 0 to 4 or an empty button handle is ignored.
void CoinShopView::SetItemEnable(int index, bool enable) {
    if (index >= 0 && index < kPackCount && m_btnPurchases[index])
        m_btnPurchases[index]->SetInteractable(enable);
}

}  // namespace RareDaros::Quillory::Shop
