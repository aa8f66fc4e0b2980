#pragma once
// The life page (widget "LifeShopView"): the refill for 100 coins, five
// lives and two hours of infinite life for real money. Its close button
// sleeps the shop.

#include <array>
#include <optional>

#include "gameengine/canvas/button.h"
#include "gameengine/core/delegate.h"
#include "screens/shop/shop_items.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Shop {

class LifeShopView : public PirnEngine::HotFixedView {
public:
    static constexpr int kItemCount = 3;

    ge::Action<int> OnPurchaseLifeClick;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    void SetItemEnable(int index, bool enable);
    bool itemEnabled(int index) const;

private:
    std::array<ge::Handle<ge::Button>, kItemCount> m_btnPurchases;
    std::array<std::optional<LifeItem>, kItemCount> m_lifeItems;
};

}  // namespace RareDaros::Quillory::Shop
