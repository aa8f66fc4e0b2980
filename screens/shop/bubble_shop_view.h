#pragma once
// The three booster pages, packs of 1, 3 and 9 bubbles for coins: fire
// ("FireBubbleShopView"), lightning ("LightningBubbleShopView") and
// rainbow ("ColorBubbleShopView"). They differ only in widget and in the
// name of their purchase event. The close button sleeps the shop.

#include <array>
#include <optional>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/delegate.h"
#include "screens/shop/shop_items.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Shop {

class BubbleShopView : public PirnEngine::HotFixedView {
public:
    static constexpr int kPackCount = 3;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    void SetCost(const std::array<int, kPackCount>& costs);

protected:
    virtual void RaisePurchase(int index) = 0;

private:
    std::array<ge::Handle<ge::Button>, kPackCount> m_btnPurchases;
    std::array<std::optional<PropItem>, kPackCount> m_propItems;
    std::array<ge::Handle<ge::Text>, kPackCount> m_textCosts;
};

class FireBubbleShopView : public BubbleShopView {
public:
    ge::Action<int> OnPurchaseFlreBubbleClick;

protected:
    void RaisePurchase(int index) override {
        if (OnPurchaseFlreBubbleClick)
            OnPurchaseFlreBubbleClick(index);
    }
};

class LightningBubbleShopView : public BubbleShopView {
public:
    ge::Action<int> OnPurchaseLightningBubbleClick;

protected:
    void RaisePurchase(int index) override {
        if (OnPurchaseLightningBubbleClick)
            OnPurchaseLightningBubbleClick(index);
    }
};

class RainbowBubbleShopView : public BubbleShopView {
public:
    ge::Action<int> OnPurchaseColourBubbleClick;

protected:
    void RaisePurchase(int index) override {
        if (OnPurchaseColourBubbleClick)
            OnPurchaseColourBubbleClick(index);
    }
};

}  // namespace RareDaros::Quillory::Shop
