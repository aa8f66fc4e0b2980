#pragma once
// The coin page (widget "CoinShopView"): five coin packs for real money and
// the free coin video. Its close button runs the close callback of the last
// Show once; the page never sleeps the shop by itself.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/delegate.h"
#include "screens/shop/shop_items.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Shop {

class CoinShopView : public PirnEngine::HotFixedView {
public:
    static constexpr int kPackCount = 5;

    ge::Action<int> OnPurchaseCoinClick;
    ge::Action<> OnSeeAdClick;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    using HotFixedView::Show;
    void Show(ge::Action<> closeCallback);
    void SetCoinCount(int coin);
    void SetAdEnable(bool enable);
    void SetVideoReady(bool ready);
    void SetVideoCountDown(const std::string& time);
    void SetItemEnable(int index, bool enable);

private:
    ge::Action<> m_closeCallback;
    std::array<ge::Handle<ge::Button>, kPackCount> m_btnPurchases;
    std::array<std::optional<CoinItem>, kPackCount> m_coinItems;
    std::optional<AdItem> m_adItem;
    ge::Handle<ge::Text> m_textCoin;
};

}  // namespace RareDaros::Quillory::Shop
